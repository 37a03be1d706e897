// Pieces of the screen that several programs of the course draw the same way: the blue bars, the
// course banner, and the wide frame with the boxed title and menu line drawn in it.
#pragma once

#include <cstdint>
#include <span>

#include "textscreen/cp437.hpp"
#include "textscreen/source_location.hpp"
#include "textscreen/textscreen.hpp"

namespace textscreen {

// Rows 0 and 23 filled with blanks in 0x1F, right after the start (the cursor at (0, 0), where
// set_text_mode left it). The cursor is then at (24, 0).
void draw_blue_bars(SourceLocation where = SourceLocation::current());

// The course banner: 78 characters, shown at (24, 1) in 0x04 by most programs.
inline constexpr char course_banner[] =
    " Corso di programmazione a basso livello del PC - esempi svolti in modo testo ";
static_assert(sizeof(course_banner) - 1 == 78, "the course banner covers columns 1 to 78");

// The course banner at (24, 1) in 0x04; the cursor is then at (24, 79).
void draw_course_banner(SourceLocation where = SourceLocation::current());

// A box three rows high and as wide as the screen in one text of 240 characters with no line
// break: written from column 0, the wrap of write_cell stacks its three rows of 80.
inline constexpr int wide_frame_length = 3 * screen_columns;
inline constexpr Cp437Text<wide_frame_length> wide_frame = [] {
    Cp437Text<wide_frame_length> text;
    for (int i = 0; i < wide_frame_length; ++i) {
        int row = i / screen_columns, column = i % screen_columns;
        bool left = column == 0, right = column == screen_columns - 1;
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

// One item of a boxed menu line: its text and the column of row 22 where it starts.
struct MenuItem {
    std::uint8_t column;
    const char* text;
};

// The boxed title and the boxed menu line, each text by the drawing step: the wide frame at
// (0, 0) in 0x04, the title over its inside at (1, 1) in 0x1F, the wide frame at (21, 0) in
// 0x04, then the items in the order given on row 22 in 0x1F. The frame's own blanks between the
// items keep them apart. The cursor is left just behind the last item.
void draw_boxed_title_and_menu(const Cp437Text<78>& title, std::span<const MenuItem> items,
                               SourceLocation where = SourceLocation::current());

}  // namespace textscreen
