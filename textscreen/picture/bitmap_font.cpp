/*
 * Turns lines of code point and hex digits into a table of 256 glyphs. load_font opens the file
 * and passes the stream to read_font, which finds the codes each code point stands for, has
 * glyph_of decode the digits, and gives the codes left over the hollow box. A line that does not
 * parse is skipped without a report, so only an unreadable file or one with no usable glyph ends
 * in an error.
 */
#include "picture/bitmap_font.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <string_view>

#include "textscreen/cp437.hpp"

namespace textscreen::picture {

namespace {

// Gives -1 for anything but a hex digit; both callers test the sign before the value goes into
// bits.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The 16 rows of a glyph given as 32 (8 wide) or 64 (16 wide) hex digits; nullopt otherwise.
std::optional<std::array<std::uint8_t, 16>> glyph_of(std::string_view hex, bool& squeezed) {
    if (hex.size() != 32 && hex.size() != 64) return std::nullopt;
    std::size_t digits_per_row = hex.size() / 16;
    std::array<std::uint8_t, 16> rows{};
    for (std::size_t r = 0; r < 16; ++r) {
        unsigned bits = 0;
        for (std::size_t k = 0; k < digits_per_row; ++k) {
            int d = hex_digit(hex[r * digits_per_row + k]);
            if (d < 0) return std::nullopt;
            bits = (bits << 4) | static_cast<unsigned>(d);
        }
        // Pair 0 tests bits 15 and 14 and sets 80h, pair 7 tests bits 1 and 0 and sets 01h: the
        // row C001h becomes 81h.
        if (digits_per_row == 4) {
            unsigned narrow = 0;
            for (int pair = 0; pair < 8; ++pair) {
                if (bits & (3u << (14 - 2 * pair))) narrow |= 0x80u >> pair;
            }
            bits = narrow;
        }
        rows[r] = static_cast<std::uint8_t>(bits);
    }
    squeezed = digits_per_row == 4;
    return rows;
}

constexpr std::array<std::uint8_t, 16> hollow_box = {
    0x00, 0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00, 0x00, 0x00};

}  // namespace

Result<BitmapFont> read_font(std::istream& in, const std::string& name) {
    // Code 00 and code 20 share the blank, so a character can stand for several codes.
    std::multimap<char32_t, int> codes_of;
    for (int code = 0; code < 256; ++code)
        codes_of.emplace(cp437_glyphs[code], code);

    BitmapFont font;
    std::array<bool, 256> found{};
    int found_count = 0;
    for (std::string line; std::getline(in, line);) {
        std::size_t colon = line.find(':');
        // One to six digits, so the code point stays within 24 bits and the shifts below lose
        // nothing.
        if (colon == std::string::npos || colon == 0 || colon > 6) continue;
        char32_t cp = 0;
        bool ok = true;
        for (std::size_t i = 0; i < colon; ++i) {
            int d = hex_digit(line[i]);
            ok = ok && d >= 0;
            cp = (cp << 4) | static_cast<char32_t>(d < 0 ? 0 : d);
        }
        auto [first, last] = codes_of.equal_range(cp);
        if (!ok || first == last) continue;
        std::string_view hex(line);
        hex.remove_prefix(colon + 1);
        // getline keeps the CR of a CRLF line, and one extra character would make glyph_of refuse
        // the length.
        while (!hex.empty() && (hex.back() == '\r' || hex.back() == ' '))
            hex.remove_suffix(1);
        bool squeezed = false;
        auto glyph = glyph_of(hex, squeezed);
        if (!glyph) continue;
        for (auto it = first; it != last; ++it) {
            // The first usable line for a code wins; a later one changes neither glyph nor counts.
            // Counting is by code, so one wide line serving two codes adds 2 to squeezed.
            if (found[it->second]) continue;
            found[it->second] = true;
            ++found_count;
            font.glyphs[it->second] = *glyph;
            if (squeezed) ++font.squeezed;
        }
    }
    if (found_count == 0) {
        return Error{EINVAL,
                     "the font file " + name +
                         " holds no glyph of code page 437 in the .hex form (CODE:HEXDIGITS)"};
    }
    for (int code = 0; code < 256; ++code) {
        if (!found[code]) {
            font.glyphs[code] = hollow_box;
            ++font.missing;
        }
    }
    return font;
}

Result<BitmapFont> load_font(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        return Error{errno, "cannot read the font file " + path + ": " + std::strerror(errno)};
    }
    return read_font(in, path);
}

}  // namespace textscreen::picture
