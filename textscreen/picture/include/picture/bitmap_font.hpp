// An 8x16 bitmap font of the 256 code page 437 glyphs, read from a font in the .hex form
// ("0041:0000000018242442427E4242424200 00"), as Debian's unifont ships it.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>

#include "textscreen/result.hpp"

namespace textscreen::picture {

// 256 glyphs of 16 rows of 8 pixels, bit 7 the leftmost.
struct BitmapFont {
    std::array<std::array<std::uint8_t, 16>, 256> glyphs{};
    int squeezed = 0;  // 16 pixels wide in the file, two columns ORed into one
    int missing = 0;   // not in the file, drawn as a hollow box
};

// The font the pictures are drawn with unless another is named: unifont's, made into data when
// the library is built (see make_font.cpp), so that nothing is read at run time.
const BitmapFont& builtin_font();

// For each code the glyph of its Unicode character (textscreen::cp437_glyphs). An 8-wide glyph is
// used as it is; a 16-wide one is squeezed to 8 columns, each the OR of a pair; a character the
// file lacks is drawn as a hollow box. An error, its words the whole reason, when the text holds
// none of the glyphs; `name` names the font in that reason.
Result<BitmapFont> read_font(std::istream& in, const std::string& name);

// The same from a file; an error also when the file cannot be read.
Result<BitmapFont> load_font(const std::string& path);

}  // namespace textscreen::picture
