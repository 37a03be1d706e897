/*
 * Shows a static three by three board and ends on the first key. run prepares the screen with
 * title, menu and banner, draws the nine squares, then passes the key's character code to
 * exit_program. The menu is only drawn: no key is matched against its items.
 */
#include "tris.hpp"

#include "textscreen/course_pieces.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/drawing.hpp"
#include "textscreen/textscreen.hpp"

namespace tris {

namespace {
using textscreen::cp437;

constexpr auto title_line =
    cp437<78>("            Giochi e passatempi  ---   TRIS   ---     by Vantorlux            ");
constexpr auto about_item = cp437<9>(" [A]bout ");
constexpr auto start_item = cp437<9>(" [S]tart ");
// Covers columns 21 to 69, exactly between the frame's blanks at 20 and 70.
constexpr auto menu_filler = textscreen::repeated<49>(' ');
constexpr auto quit_item = cp437<8>(" [Q]uit ");
// The frame's blanks at columns 10, 20 and 70 of row 22 keep the blocks apart.
constexpr textscreen::MenuItem menu_items[] = {
    {1, about_item.c_str()},
    {11, start_item.c_str()},
    {21, menu_filler.c_str()},
    {71, quit_item.c_str()},
};

constexpr auto square_top = cp437<10>("┌────────┐");
constexpr auto square_middle = cp437<10>("│        │");
constexpr auto square_bottom = cp437<10>("└────────┘");

constexpr std::uint8_t square_attribute = 0x0F;  // bright white on black

// Squares are 5 rows tall with no gap between board rows, 11 columns apart (one blank column).
constexpr std::uint8_t board_rows[] = {4, 9, 14};
// The last square ends at column 55, so 24 columns stay free on either side of the 80.
constexpr std::uint8_t board_columns[] = {24, 35, 46};

using textscreen::draw_text;
}  // namespace

void draw_tris_screen() {
    textscreen::set_text_mode();
    textscreen::cursor_hidden();
    textscreen::draw_boxed_title_and_menu(title_line, menu_items);
    textscreen::draw_course_banner();
}

void draw_square(std::uint8_t row, std::uint8_t column) {
    draw_text(row, column, square_attribute, square_top.c_str());
    // With three middle rows, a square at row 4 has its bottom edge on row 8, and the next can
    // start at 9.
    for (int i = 1; i <= 3; ++i) {
        draw_text(static_cast<std::uint8_t>(row + i), column, square_attribute,
                  square_middle.c_str());
    }
    draw_text(static_cast<std::uint8_t>(row + 4), column, square_attribute, square_bottom.c_str());
}

void draw_board() {
    for (std::uint8_t row : board_rows) {
        for (std::uint8_t column : board_columns)
            draw_square(row, column);
    }
}

void run() {
    draw_tris_screen();
    draw_board();
    // An extended key has character code 0, so F1 ends with 0 and Esc with 27.
    textscreen::KeyCode key = textscreen::read_key();
    textscreen::exit_program(textscreen::character_code(key));
}

}  // namespace tris
