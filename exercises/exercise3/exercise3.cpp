#include "exercise3.hpp"

#include "textscreen/course_pieces.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/drawing.hpp"
#include "textscreen/textscreen.hpp"

namespace exercise3 {

namespace {
using textscreen::cp437;

constexpr auto title = cp437<44>("PROGRAMMA  DI  COLLAUDO  DELL'ESERCIZIO  N°3");  // (0, 17)
// "About" at offset 0, "Start" at 9, "Incrementa" at 18, "Decrementa" at 32.
constexpr auto menu_bar = cp437<42>("About    Start    Incrementa    Decrementa");  // (23, 1)
constexpr auto quit_item = cp437<4>("Quit");                                        // (23, 75)

constexpr std::uint8_t bar_attribute = 0x1F;      // white on blue
constexpr std::uint8_t hot_key_attribute = 0x1E;  // yellow on blue

// Each letter is drawn again over itself, in yellow: the first letter of its item.
struct HotKey {
    char letter;
    std::uint8_t row;
    std::uint8_t column;
};
constexpr HotKey hot_keys[] = {
    {'A', 23, 1}, {'S', 23, 10}, {'I', 23, 19}, {'D', 23, 33}, {'Q', 23, 75},
};

using textscreen::draw_text;
}  // namespace

void fill_row() {
    for (int i = 0; i < 80; ++i)
        textscreen::write_cell(' ');
}

void run() {
    using namespace textscreen;
    set_text_mode();
    cursor_hidden();

    // The blue bars, the attribute stored again before the second one.
    set_cursor(0, 0);
    store_attribute(bar_attribute);
    fill_row();
    set_cursor(23, 0);
    store_attribute(bar_attribute);
    fill_row();

    draw_text(0, 17, bar_attribute, title.c_str());
    draw_course_banner();
    draw_text(23, 1, bar_attribute, menu_bar.c_str());
    draw_text(23, 75, bar_attribute, quit_item.c_str());
    for (HotKey hot : hot_keys) {
        store_attribute(hot_key_attribute);
        set_cursor(hot.row, hot.column);
        write_cell(static_cast<std::uint8_t>(hot.letter));
    }

    KeyCode key = read_key();
    exit_program(character_code(key));
}

}  // namespace exercise3
