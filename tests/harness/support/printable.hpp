// Bytes as a reader can see them in a failure message: printable ASCII as it is, every other
// byte (and the backslash) as \xNN.
#pragma once

#include <string>
#include <string_view>

inline std::string printable(std::string_view bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}
