#include "terminal/renderer.hpp"

#include <array>
#include <string_view>

#include "textscreen/attribute.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/vga_palette.hpp"

namespace textscreen::terminal {

namespace {

// DOS colour index (blue, green, red bit order) to ANSI colour index (red, green, blue).
constexpr std::array<int, 8> ansi_of_dos = {0, 4, 2, 6, 1, 5, 3, 7};

std::string rgb(int colour) {
    const Rgb& c = vga_palette[colour];
    return std::to_string(c.red) + ";" + std::to_string(c.green) + ";" + std::to_string(c.blue);
}

std::string foreground(int colour, ColourMode mode) {
    if (mode == ColourMode::truecolor) return "38;2;" + rgb(colour);
    int base = colour < 8 ? 30 : 90;
    return std::to_string(base + ansi_of_dos[colour & 7]);
}

std::string background(int colour, ColourMode mode) {
    if (mode == ColourMode::truecolor) return "48;2;" + rgb(colour);
    return std::to_string(40 + ansi_of_dos[colour]);
}

std::size_t glyph_length(std::uint8_t character) {
    char32_t c = cp437_glyphs[character];
    return c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
}

std::string csi(std::string_view body) {
    return "\x1b[" + std::string(body);
}

}  // namespace

std::string sgr_parameters(std::uint8_t attribute, ColourMode mode) {
    std::string p = foreground(foreground_of(attribute), mode) + ";" +
                    background(background_of(attribute), mode);
    if (blinks(attribute)) p += ";5";
    return p;
}

void Renderer::set_attribute(std::uint8_t attribute, std::string& out) {
    if (attribute_ == attribute) return;
    std::string p;
    if (attribute_ < 0) {
        p = "0;" + sgr_parameters(attribute, mode_);
    } else {
        auto add = [&p](const std::string& s) { p += p.empty() ? s : ";" + s; };
        auto shown = static_cast<std::uint8_t>(attribute_);
        if (foreground_of(shown) != foreground_of(attribute)) {
            add(foreground(foreground_of(attribute), mode_));
        }
        if (background_of(shown) != background_of(attribute)) {
            add(background(background_of(attribute), mode_));
        }
        if (blinks(shown) != blinks(attribute)) add(blinks(attribute) ? "5" : "25");
    }
    out += csi(p + "m");
    attribute_ = attribute;
}

void Renderer::move_to(int row, int column, std::string& out) {
    if (row_ == row && column_ == column) return;
    // Only absolute moves: a glyph that a terminal draws wider than one cell cannot then
    // shift the rest of the picture.
    std::string move;
    if (row_ == row && column_ >= 0) {
        move = column == 0 ? "\r" : csi(std::to_string(column + 1) + "G");
    } else if (column == 0) {
        move = row == 0 ? csi("H") : csi(std::to_string(row + 1) + "H");
    } else {
        move = csi(std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H");
    }
    out += move;
    row_ = row;
    column_ = column;
}

void Renderer::put_cell(int row, int column, const Cell& cell, std::string& out) {
    move_to(row, column, out);
    set_attribute(cell.attribute, out);
    append_utf8(out, cp437_glyphs[cell.character]);
    record_shown(row, column, cell);
    // Past the last column the terminal holds a pending wrap: its position is not to be trusted.
    if (++column_ == screen_columns) row_ = column_ = -1;
}

void Renderer::clear(std::string& out) {
    // The terminal is cleared with the terminal's default colours beyond the 80x25 area; the area
    // itself is then light grey on black with explicit colours, by erasing in those colours where
    // the terminal erases in the current background, else by writing every cell.
    bool exact_size = rows_ == screen_rows && columns_ == screen_columns;
    if (erase_in_background_ && exact_size) {
        out += csi("0;" + sgr_parameters(0x07, mode_) + "m") + csi("2J");
        attribute_ = 0x07;
    } else {
        out += csi("0m") + csi("2J");
        attribute_ = -1;
    }
    row_ = column_ = -1;
    cursor_visible_ = -1;
    // After a hand-back (a stop) the terminal shows its own style again.
    pc_shape_shown_ = false;
    // Where the terminal erases in its default colours, no cell is known: every one is written.
    Cell blank{' ', 0x07};
    for (auto& row : known_)
        row.fill(false);
    if (erase_in_background_) {
        if (!exact_size) set_attribute(0x07, out);
        for (int r = 0; r < screen_rows; ++r) {
            if (!exact_size) {
                move_to(r, 0, out);
                out += csi(std::to_string(screen_columns) + "X");
            }
            for (int c = 0; c < screen_columns; ++c)
                record_shown(r, c, blank);
        }
    }
}

void Renderer::record_shown(int row, int column, const Cell& cell) {
    shown_[row][column] = cell;
    known_[row][column] = true;
}

bool Renderer::already_shown(int row, int column, const Cell& cell) const {
    return known_[row][column] && shown_[row][column] == cell;
}

// Writes the cells of row `r` that differ from what the terminal shows.
void Renderer::update_row(int r, const std::array<Cell, screen_columns>& want, std::string& out) {
    for (int c = 0; c < screen_columns; ++c) {
        if (already_shown(r, c, want[c])) continue;
        // A run of blanks in one colour (without blink) is erased in that colour where that is
        // cheaper than writing its changed cells: ECH, which leaves the cursor where it stands,
        // or EL to the end of the row where the terminal is exactly 80 columns wide (in a wider
        // one EL would colour the cells beyond column 80).
        if (erase_in_background_ && want[c].character == ' ' && !blinks(want[c].attribute)) {
            int end = c, changed = 0;
            while (end < screen_columns && want[end] == want[c]) {
                changed += already_shown(r, end, want[end]) ? 0 : 1;
                ++end;
            }
            int length = end - c;
            bool to_line_end = end == screen_columns && columns_ == screen_columns;
            std::size_t cost = to_line_end ? 3 : 3 + std::to_string(length).size() + 5;
            if (static_cast<std::size_t>(changed) > cost) {
                move_to(r, c, out);
                set_attribute(want[c].attribute, out);
                out += to_line_end ? csi("K") : csi(std::to_string(length) + "X");
                for (int k = c; k < end; ++k)
                    record_shown(r, k, want[k]);
                c = end - 1;
                continue;
            }
        }
        // A short run of unchanged cells in the attribute in force is cheaper to write again
        // than to jump over.
        if (row_ == r && column_ >= 0 && column_ < c) {
            std::size_t gap_bytes = 0;
            bool same = true;
            for (int k = column_; k < c && same; ++k) {
                same = want[k].attribute == attribute_;
                gap_bytes += glyph_length(want[k].character);
            }
            if (same && gap_bytes <= std::to_string(c + 1).size() + 3) {
                for (int k = column_; k < c; ++k)
                    put_cell(r, k, want[k], out);
            }
        }
        put_cell(r, c, want[c], out);
    }
}

void Renderer::set_reported_style(unsigned style) {
    if (style <= 99) reported_style_ = style;
}

void Renderer::frame(const VideoMemory& video, std::string& out) {
    draw(video, out, true);
}

void Renderer::last_frame(const VideoMemory& video, std::string& out) {
    draw(video, out, false);
}

void Renderer::draw(const VideoMemory& video, std::string& out, bool may_set_style) {
    if (!valid_) {
        clear(out);
        valid_ = true;
    }
    for (int r = 0; r < screen_rows; ++r)
        update_row(r, video.cells[r], out);
    // The terminal cursor stands where the program's cursor stands, hidden or not (as near as
    // the 80x25 area allows).
    bool visible = video.shape.visible();
    move_to(video.cursor.row < screen_rows ? video.cursor.row : screen_rows - 1,
            video.cursor.column < screen_columns ? video.cursor.column : screen_columns - 1, out);
    if (cursor_visible_ != static_cast<int>(visible)) {
        out += visible ? csi("?25h") : csi("?25l");
        cursor_visible_ = visible;
    }
    // The PC's cursor is a blinking underline: DECSCUSR 3, set while the cursor shows and left
    // as it is while it is hidden.
    if (visible && may_set_style && reported_style_ && !pc_shape_shown_) {
        out += csi("3 q");
        pc_shape_shown_ = true;
        style_set_ = true;
    }
}

std::string Renderer::restore_sequence(CursorPosition cursor) const {
    int row = cursor.row < screen_rows ? cursor.row : screen_rows - 1;
    int column = cursor.column < screen_columns ? cursor.column : screen_columns - 1;
    std::string out = csi("0m") +
                      csi(std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H") +
                      csi("?25h");
    // A reported 1 is put back as 0: kitty reports 1 for its own configured style (and 0 for a
    // blinking block that a program set), and in xterm 0 and 1 are the same blinking block.
    if (style_set_) out += csi(std::to_string(*reported_style_ == 1 ? 0 : *reported_style_) + " q");
    return out;
}

}  // namespace textscreen::terminal
