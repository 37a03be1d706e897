// UTF-8, the encoding of the source texts, the screen files, the key lists and the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace textscreen {

// One character read from UTF-8: its code point and its length in bytes.
struct Utf8Character {
    char32_t code_point = 0;
    std::size_t length = 0;  // 0: the bytes there are not a well-formed character
};

// The character that starts at text[at]. A lone continuation byte, a character cut off by the
// end of `text`, an overlong form, a surrogate or a value past U+10FFFF has length 0.
constexpr Utf8Character decode_utf8(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || at + length > text.size()) return {};
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return {};
        c = (c << 6) | (byte(at + k) & 0x3F);
    }
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return {};
    return {c, length};
}

void append_utf8(std::string& out, char32_t c);

}  // namespace textscreen
