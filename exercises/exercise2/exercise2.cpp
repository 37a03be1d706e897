/*
 * Draws one fixed screen from compile-time text, then ends on the first key read, whichever it is:
 * the bracketed menu letters select nothing.
 */
#include "exercise2.hpp"

#include "textscreen/course_pieces.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/textscreen.hpp"

namespace exercise2 {

namespace {
using textscreen::cp437;

// The width counts characters, not source bytes: ° is one of the 78, which fit columns 1 to 78
// between the box's sides.
constexpr auto title =
    cp437<78>("                PROGRAMMA  DI  COLLAUDO  DELL'ESERCIZIO  N°2                  ");
constexpr auto about_item = cp437<9>(" [A]bout ");
constexpr auto start_item = cp437<9>(" [S]tart ");
constexpr auto increase_item = cp437<14>(" [I]ncrementa ");
constexpr auto decrease_item = cp437<14>(" [D]ecrementa ");
// Spans columns 51 to 69, up to the blank at 70 before Quit.
constexpr auto menu_filler = textscreen::repeated<19>(' ');
constexpr auto quit_item = cp437<8>(" [Q]uit ");

// The box's own blanks at columns 10, 20, 35, 50 and 70 of row 22 keep the items apart.
constexpr textscreen::MenuItem menu_items[] = {
    {1, about_item.c_str()},     {11, start_item.c_str()},  {21, increase_item.c_str()},
    {36, decrease_item.c_str()}, {51, menu_filler.c_str()}, {71, quit_item.c_str()},
};
}  // namespace

void run() {
    textscreen::set_text_mode();
    textscreen::cursor_hidden();
    textscreen::draw_boxed_title_and_menu(title, menu_items);
    textscreen::draw_course_banner();

    textscreen::KeyCode key = textscreen::read_key();
    textscreen::exit_program(textscreen::character_code(key));
}

}  // namespace exercise2
