/*
 * Renders the text cells as palette indices, combining each cell's attribute, its glyph rows and
 * the blink phases. No state is kept between calls: the same inputs give the same picture.
 */
#include "picture/picture.hpp"

#include "textscreen/attribute.hpp"

namespace textscreen::picture {

void draw_picture(const VideoMemory& video, const BitmapFont& font, BlinkPhases phases,
                  Picture& picture) {
    // No clearing is needed, since the loops write every pixel; a buffer already of this size is
    // reused.
    picture.pixels.resize(static_cast<std::size_t>(picture_width) * picture_height);
    bool cursor_drawn = phases.cursor_shown && video.cursor_shown();
    for (int r = 0; r < screen_rows; ++r) {
        for (int c = 0; c < screen_columns; ++c) {
            const Cell& cell = video.cells[r][c];
            auto fg = static_cast<std::uint8_t>(foreground_of(cell.attribute));
            auto bg = static_cast<std::uint8_t>(background_of(cell.attribute));
            bool glyph_drawn = phases.blinking_cells_shown || !blinks(cell.attribute);
            bool line_drawing = cell.character >= 0xC0 && cell.character <= 0xDF;
            bool cursor_here = cursor_drawn && video.cursor.row == r && video.cursor.column == c;
            for (int y = 0; y < cell_height; ++y) {
                // Nine bits from here on, bit 8 leftmost: the row 81h becomes 102h, or 103h for a
                // line-drawing code.
                unsigned bits = glyph_drawn ? font.glyphs[cell.character][y] : 0;
                // The ninth column: a copy of the eighth for the line-drawing codes only.
                bits = (bits << 1) | (line_drawing ? bits & 1 : 0);
                // Set after the glyph bits, so the cursor shows even on a cell in its hidden
                // phase.
                if (cursor_here && y >= 14) bits = 0x1FF;
                std::uint8_t* row =
                    &picture.pixels[static_cast<std::size_t>(r * cell_height + y) * picture_width +
                                    c * cell_width];
                for (int x = 0; x < cell_width; ++x) {
                    row[x] = bits & (0x100u >> x) ? fg : bg;
                }
            }
        }
    }
}

Picture draw_picture(const VideoMemory& video, const BitmapFont& font, BlinkPhases phases) {
    Picture picture;
    draw_picture(video, font, phases, picture);
    return picture;
}

// Goes by the attribute without looking at the glyph, so a blinking space counts too.
bool anything_blinks(const VideoMemory& video) {
    if (video.cursor_shown()) return true;
    for (const auto& row : video.cells) {
        for (const Cell& cell : row) {
            if (blinks(cell.attribute)) return true;
        }
    }
    return false;
}

}  // namespace textscreen::picture
