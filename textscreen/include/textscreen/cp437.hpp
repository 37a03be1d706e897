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

// Eight codes a row, the code of the first at the row's end. 0x00 and 0x20 are both a blank;
// 0xFF is the no-break space.
// clang-format off
inline constexpr std::array<char32_t, 256> cp437_glyphs = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•',  // 00
    U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',  // 08
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨',  // 10
    U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',  // 18
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'',  // 20
    U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',  // 28
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7',  // 30
    U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',  // 38
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G',  // 40
    U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',  // 48
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W',  // 50
    U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',  // 58
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g',  // 60
    U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',  // 68
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w',  // 70
    U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',  // 78
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',  // 80
    U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',  // 88
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù',  // 90
    U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',  // 98
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º',  // A0
    U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',  // A8
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖',  // B0
    U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',  // B8
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟',  // C0
    U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',  // C8
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫',  // D0
    U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',  // D8
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ',  // E0
    U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',  // E8
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',  // F0
    U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',  // F8
};
// clang-format on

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
