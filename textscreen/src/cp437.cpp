/*
 * Finds the lowest code above 00 that shows a given character, by linear search; the blank is
 * always 20h.
 */
#include "textscreen/cp437.hpp"

#include <algorithm>

namespace textscreen {

std::optional<std::uint8_t> cp437_code_of(char32_t c) {
    if (c == 0x20) return 0x20;
    auto it = std::find(cp437_glyphs.begin() + 1, cp437_glyphs.end(), c);
    if (it == cp437_glyphs.end()) return std::nullopt;
    return static_cast<std::uint8_t>(it - cp437_glyphs.begin());
}

}  // namespace textscreen
