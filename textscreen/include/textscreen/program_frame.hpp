// Pieces of the screen that several programs draw the same way.
#pragma once

#include "textscreen/cp437.hpp"
#include "textscreen/textscreen.hpp"

namespace textscreen {

// Stores `attribute` into current_attribute and adapts it at once, as every store is.
void store_attribute(std::uint8_t attribute);

// The drawing step of every text: set_cursor to its position, store its attribute, adapt it,
// write_string. The cursor is left just behind the last character, by the wrap of write_cell.
void draw_text(std::uint8_t row, std::uint8_t column, std::uint8_t attribute, const char* text);

// Rows 0 and 23 filled with blanks in 0x1F, right after the start (the cursor at (0, 0), where
// set_text_mode left it). The cursor is then at (24, 0).
void draw_blue_bars();

// The course banner at (24, 1) in 0x04; the cursor is then at (24, 79).
void draw_course_banner();

// A box three rows high and 80 columns wide in one text of 240 characters with no line break:
// written from column 0, the wrap of write_cell stacks its three rows of 80.
inline constexpr Cp437Text<240> wide_frame = [] {
    Cp437Text<240> text;
    for (int i = 0; i < 240; ++i) {
        int row = i / 80, column = i % 80;
        bool left = column == 0, right = column == 79;
        char c;
        if (row == 1) {
            c = left || right ? '\xB3' : ' ';
        } else if (row == 0) {
            c = left ? '\xDA' : right ? '\xBF' : '\xC4';
        } else {
            c = left ? '\xC0' : right ? '\xD9' : '\xC4';
        }
        text.bytes[i] = c;
    }
    return text;
}();

}  // namespace textscreen
