#include "exercise2.hpp"

#include "textscreen/cp437.hpp"
#include "textscreen/program_frame.hpp"
#include "textscreen/textscreen.hpp"

namespace exercise2 {

namespace {
using textscreen::cp437;

constexpr auto title =
    cp437<78>("                PROGRAMMA  DI  COLLAUDO  DELL'ESERCIZIO  N°2                  ");
constexpr auto about_item = cp437<9>(" [A]bout ");
constexpr auto start_item = cp437<9>(" [S]tart ");
constexpr auto increase_item = cp437<14>(" [I]ncrementa ");
constexpr auto decrease_item = cp437<14>(" [D]ecrementa ");
constexpr auto menu_filler = textscreen::repeated<19>(' ');
constexpr auto quit_item = cp437<8>(" [Q]uit ");

constexpr std::uint8_t frame_attribute = 0x04;  // red on black
constexpr std::uint8_t block_attribute = 0x1F;  // white on blue

using textscreen::draw_text;
}  // namespace

void run() {
    using textscreen::wide_frame;
    textscreen::set_text_mode();
    textscreen::cursor_hidden();

    // One text draws each box: the wrap at column 79 stacks its three rows.
    draw_text(0, 0, frame_attribute, wide_frame.c_str());
    draw_text(1, 1, block_attribute, title.c_str());
    draw_text(21, 0, frame_attribute, wide_frame.c_str());
    // The box's own blanks at columns 10, 20, 35, 50 and 70 of row 22 keep the items apart.
    draw_text(22, 1, block_attribute, about_item.c_str());
    draw_text(22, 11, block_attribute, start_item.c_str());
    draw_text(22, 21, block_attribute, increase_item.c_str());
    draw_text(22, 36, block_attribute, decrease_item.c_str());
    draw_text(22, 51, block_attribute, menu_filler.c_str());
    draw_text(22, 71, block_attribute, quit_item.c_str());
    textscreen::draw_course_banner();

    textscreen::KeyCode key = textscreen::read_key();
    textscreen::exit_program(textscreen::character_code(key));
}

}  // namespace exercise2
