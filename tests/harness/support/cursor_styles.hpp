// The cursor styles a program's output sets (DECSCUSR, CSI n SP q), in order, for the tests that
// look at when a style is set and what the hand-back puts back.
#pragma once

#include <regex>
#include <string>
#include <string_view>

inline std::string cursor_styles_set(std::string_view bytes) {
    static const std::regex style("\x1b\\[[0-9]* q");
    std::string found;
    for (std::cregex_iterator it(bytes.data(), bytes.data() + bytes.size(), style), end; it != end;
         ++it)
        found += it->str();
    return found;
}
