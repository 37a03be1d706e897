// The screen as the VGA shows it in text mode 3: 720x400 pixels, cells of 9x16 from an 8x16
// bitmap font, the ninth column blank but for the line-drawing codes C0h to DFh, where it repeats
// the eighth so that their lines run on into the next cell. Blinking cells are shown in their
// visible phase; a visible cursor is an underline on the cell's two bottom scan lines (14 and 15)
// in its foreground colour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "textscreen/video_memory.hpp"

namespace snapshot {

inline constexpr char default_font_path[] = "/usr/share/unifont/unifont.hex";

// 256 glyphs of 16 rows of 8 pixels, bit 7 the leftmost.
struct BitmapFont {
    std::array<std::array<std::uint8_t, 16>, 256> glyphs{};
    int squeezed = 0;  // 16 pixels wide in the file, two columns ORed into one
    int missing = 0;   // not in the file, drawn as a hollow box
};

// The code page 437 glyphs from a font in the .hex form ("0041:0000000018242442427E4242424200
// 00"): for each code the glyph of its Unicode character (textscreen::cp437_glyphs). An 8-wide
// glyph is used as it is; a 16-wide one is squeezed to 8 columns, each the OR of a pair; a
// character the file lacks is drawn as a hollow box. nullopt with a reason when the file cannot
// be read or holds none of the glyphs.
std::optional<BitmapFont> load_font(const std::string& path, std::string* error);

inline constexpr int cell_width = 9;
inline constexpr int cell_height = 16;
inline constexpr int picture_width = textscreen::screen_columns * cell_width;  // 720
inline constexpr int picture_height = textscreen::screen_rows * cell_height;   // 400

// One VGA palette index (0 to 15) per pixel, row by row.
struct Picture {
    std::vector<std::uint8_t> pixels;
    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * picture_width + x]; }
};

Picture draw_picture(const textscreen::VideoMemory& video, const BitmapFont& font);

// The picture as a PNG file with the 16 colours as its palette, encoded by libpng.
std::optional<std::string> encode_png(const Picture& picture, std::string* error);

}  // namespace snapshot
