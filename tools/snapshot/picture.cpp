/*
 * Loads a bitmap font, paints the text screen with it as palette indices and packs the result into
 * a PNG. load_font gives each of the 256 codes a glyph, so draw_picture can index the table by
 * character code without a check. encode_png hands the indices to libpng together with the 16
 * colours they refer to. The steps share no state; loading and encoding can fail, and then return
 * nullopt and put a reason in error unless it is null.
 */
#include "picture.hpp"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>

#include "textscreen/attribute.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/vga_palette.hpp"

namespace snapshot {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The 16 rows of a glyph given as 32 (8 wide) or 64 (16 wide) hex digits; nullopt otherwise.
std::optional<std::array<std::uint8_t, 16>> glyph_of(std::string_view hex, bool& squeezed) {
    if (hex.size() != 32 && hex.size() != 64) return std::nullopt;
    // Two digits a row for a glyph 8 wide, four for one 16 wide.
    std::size_t digits_per_row = hex.size() / 16;
    std::array<std::uint8_t, 16> rows{};
    for (std::size_t r = 0; r < 16; ++r) {
        unsigned bits = 0;
        for (std::size_t k = 0; k < digits_per_row; ++k) {
            int d = hex_digit(hex[r * digits_per_row + k]);
            if (d < 0) return std::nullopt;
            bits = (bits << 4) | static_cast<unsigned>(d);
        }
        if (digits_per_row == 4) {
            unsigned narrow = 0;
            for (int pair = 0; pair < 8; ++pair) {
                // Pair 0 is bits 15 and 14 and sets 80h, pair 7 is bits 1 and 0 and sets 01h, so a
                // row of C003h becomes 81h.
                if (bits & (3u << (14 - 2 * pair))) narrow |= 0x80u >> pair;
            }
            bits = narrow;
        }
        rows[r] = static_cast<std::uint8_t>(bits);
    }
    // Set only on success; a refused glyph leaves the caller's flag as it was.
    squeezed = digits_per_row == 4;
    return rows;
}

constexpr std::array<std::uint8_t, 16> hollow_box = {
    0x00, 0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00, 0x00, 0x00};

}  // namespace

std::optional<BitmapFont> load_font(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot read the font file " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // Code 00 and code 20 share the blank, so a character can stand for several codes.
    std::multimap<char32_t, int> codes_of;
    for (int code = 0; code < 256; ++code)
        codes_of.emplace(textscreen::cp437_glyphs[code], code);

    BitmapFont font;
    std::array<bool, 256> found{};
    int found_count = 0;
    for (std::string line; std::getline(in, line);) {
        std::size_t colon = line.find(':');
        // Lines without one to six characters before the colon are skipped, not reported. Six hex
        // digits are 24 bits, so cp cannot overflow.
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
        // glyph_of accepts exact lengths only, so a carriage return left by a CRLF file would make
        // it refuse the line.
        while (!hex.empty() && (hex.back() == '\r' || hex.back() == ' '))
            hex.remove_suffix(1);
        bool squeezed = false;
        auto glyph = glyph_of(hex, squeezed);
        if (!glyph) continue;
        for (auto it = first; it != last; ++it) {
            // The first usable line for a code wins. A later duplicate changes neither the glyph
            // nor the counts, and squeezed counts codes rather than lines of the file.
            if (found[it->second]) continue;
            found[it->second] = true;
            ++found_count;
            font.glyphs[it->second] = *glyph;
            if (squeezed) ++font.squeezed;
        }
    }
    if (found_count == 0) {
        if (error) {
            *error = "the font file " + path +
                     " holds no glyph of code page 437 in the .hex form (CODE:HEXDIGITS)";
        }
        return std::nullopt;
    }
    for (int code = 0; code < 256; ++code) {
        if (!found[code]) {
            font.glyphs[code] = hollow_box;
            ++font.missing;
        }
    }
    return font;
}

Picture draw_picture(const textscreen::VideoMemory& video, const BitmapFont& font) {
    Picture picture;
    picture.pixels.assign(static_cast<std::size_t>(picture_width) * picture_height, 0);
    // A cursor that is off the screen or has a hidden shape matches no cell below.
    bool cursor_shown = video.shape.visible() && textscreen::on_screen(video.cursor);
    for (int r = 0; r < textscreen::screen_rows; ++r) {
        for (int c = 0; c < textscreen::screen_columns; ++c) {
            const textscreen::Cell& cell = video.cells[r][c];
            auto fg = static_cast<std::uint8_t>(textscreen::foreground_of(cell.attribute));
            auto bg = static_cast<std::uint8_t>(textscreen::background_of(cell.attribute));
            bool line_drawing = cell.character >= 0xC0 && cell.character <= 0xDF;
            bool cursor_here = cursor_shown && video.cursor.row == r && video.cursor.column == c;
            for (int y = 0; y < cell_height; ++y) {
                unsigned bits = font.glyphs[cell.character][y];
                // The ninth column: a copy of the eighth for the line-drawing codes only.
                bits = (bits << 1) | (line_drawing ? bits & 1 : 0);
                // Comes after the ninth column is added and replaces the glyph's bits, so the
                // underline fills all nine pixels with the foreground colour.
                if (cursor_here && y >= 14) bits = 0x1FF;
                std::uint8_t* row =
                    &picture.pixels[static_cast<std::size_t>(r * cell_height + y) * picture_width +
                                    c * cell_width];
                for (int x = 0; x < cell_width; ++x) {
                    // The row is nine bits wide by now, with 100h the leftmost pixel.
                    row[x] = bits & (0x100u >> x) ? fg : bg;
                }
            }
        }
    }
    return picture;
}

std::optional<std::string> encode_png(const Picture& picture, std::string* error) {
    png_image image;
    // libpng's simplified API wants the structure zeroed, with the version set, before its first
    // use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = picture_width;
    image.height = picture_height;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = textscreen::vga_palette.size();
    std::array<png_byte, 3 * 16> colormap;
    for (std::size_t i = 0; i < textscreen::vga_palette.size(); ++i) {
        colormap[3 * i] = textscreen::vga_palette[i].red;
        colormap[3 * i + 1] = textscreen::vga_palette[i].green;
        colormap[3 * i + 2] = textscreen::vga_palette[i].blue;
    }
    png_alloc_size_t size = 0;
    // This pass only measures: the macro takes image and size by name and stores the number of
    // bytes needed in size.
    if (!png_image_write_get_memory_size(image, size, 0, picture.pixels.data(), picture_width,
                                         colormap.data())) {
        if (error) *error = std::string("libpng: ") + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    std::string out(size, '\0');
    // On entry size is the room in out, on return the bytes written, hence the resize below.
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, picture.pixels.data(),
                                   picture_width, colormap.data())) {
        if (error) *error = std::string("libpng: ") + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

}  // namespace snapshot
