// Code page 437: the glyph of each of the 256 character codes, as Unicode, and texts written in
// the source as they look on screen, turned into code page 437 bytes at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "textscreen/utf8.hpp"

namespace textscreen {

// The chart of the 256 glyphs, sixteen codes a row, the code of the first at the row's end. 0x00
// and 0x20 are both a blank; 0xFF is the no-break space.
// clang-format off
inline constexpr char32_t cp437_chart[] =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"  // 00
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"  // 10
    U" !\"#$%&'()*+,-./"  // 20
    U"0123456789:;<=>?"  // 30
    U"@ABCDEFGHIJKLMNO"  // 40
    U"PQRSTUVWXYZ[\\]^_"  // 50
    U"`abcdefghijklmno"  // 60
    U"pqrstuvwxyz{|}~⌂"  // 70
    U"ÇüéâäàåçêëèïîìÄÅ"  // 80
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"  // 90
    U"áíóúñÑªº¿⌐¬½¼¡«»"  // A0
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"  // B0
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"  // C0
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"  // D0
    U"αßΓπΣσµτΦΘΩδ∞φε∩"  // E0
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";  // F0
// clang-format on
static_assert(std::size(cp437_chart) == 256 + 1, "the chart holds 256 glyphs and its terminator");

// The glyph of each code.
inline constexpr std::array<char32_t, 256> cp437_glyphs = [] {
    std::array<char32_t, 256> glyphs{};
    for (std::size_t code = 0; code < glyphs.size(); ++code)
        glyphs[code] = cp437_chart[code];
    return glyphs;
}();

// The code whose glyph is `c`, among all 256 (0x20 for a blank, never 0x00).
std::optional<std::uint8_t> cp437_code_of(char32_t c);

// A NUL-terminated code page 437 text of exactly `Length` characters, from a UTF-8 literal that
// shows it as it looks on screen: cp437<12>("┌──────────┐"). A character outside the code page,
// or a text of another length, does not compile.
template <std::size_t Length>
struct Cp437Text {
    std::array<char, Length + 1> bytes{};
    constexpr const char* c_str() const { return bytes.data(); }
    static constexpr std::size_t length = Length;
};

template <std::size_t Length, std::size_t N>
consteval Cp437Text<Length> cp437(const char (&utf8)[N]) {
    Cp437Text<Length> text;
    std::size_t count = 0;
    const std::string_view source(utf8, N - 1);
    for (std::size_t i = 0; i < source.size();) {
        Utf8Character c = decode_utf8(source, i);
        if (c.length == 0) throw "broken UTF-8";
        i += c.length;
        int code = -1;
        for (int v = 1; v < 256 && code < 0; ++v) {
            if (cp437_glyphs[v] == c.code_point) code = v;
        }
        if (code < 0) throw "a character outside code page 437";
        if (count == Length) throw "the text is longer than its width";
        text.bytes[count++] = static_cast<char>(code);
    }
    if (count != Length) throw "the text is shorter than its width";
    return text;
}

// The same character `Count` times, for long runs (blanks, frame edges).
template <std::size_t Count>
consteval Cp437Text<Count> repeated(char character) {
    Cp437Text<Count> text;
    for (std::size_t i = 0; i < Count; ++i)
        text.bytes[i] = character;
    return text;
}

}  // namespace textscreen
