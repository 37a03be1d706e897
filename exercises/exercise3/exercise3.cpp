#include "exercise3.hpp"

#include "textscreen/course_pieces.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/drawing.hpp"
#include "textscreen/textscreen.hpp"

namespace exercise3 {

namespace {
using textscreen::cp437;

// The title on the top bar at (0, 17); the menu bar at (23, 1) and its last item at (23, 75).
constexpr auto title = cp437<44>("PROGRAMMA  DI  COLLAUDO  DELL'ESERCIZIO  N°3");
constexpr std::uint8_t title_row = 0;
constexpr std::uint8_t title_column = 17;
// "About" at offset 0, "Start" at 9, "Incrementa" at 18, "Decrementa" at 32.
constexpr auto menu_bar = cp437<42>("About    Start    Incrementa    Decrementa");
constexpr auto quit_item = cp437<4>("Quit");
constexpr std::uint8_t bar_row = 23;
constexpr std::uint8_t menu_column = 1;
constexpr std::uint8_t quit_column = 75;
static_assert(quit_column + quit_item.length == 79, "Quit ends one column short of the edge");

constexpr std::uint8_t bar_attribute = 0x1F;      // white on blue
constexpr std::uint8_t hot_key_attribute = 0x1E;  // yellow on blue

// Each letter is drawn again over itself, in yellow: the first letter of its item.
struct HotKey {
    char letter;
    std::uint8_t row;
    std::uint8_t column;
};
constexpr HotKey hot_keys[] = {
    {'A', bar_row, menu_column + 0},  {'S', bar_row, menu_column + 9},
    {'I', bar_row, menu_column + 18}, {'D', bar_row, menu_column + 32},
    {'Q', bar_row, quit_column},
};
static_assert(
    [] {
        for (HotKey hot : hot_keys) {
            const char* item = hot.column == quit_column
                                   ? quit_item.c_str()
                                   : menu_bar.c_str() + (hot.column - menu_column);
            if (*item != hot.letter) return false;
        }
        return true;
    }(),
    "every hot key is drawn over the first letter of its item");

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

    draw_text(title_row, title_column, bar_attribute, title.c_str());
    draw_course_banner();
    draw_text(bar_row, menu_column, bar_attribute, menu_bar.c_str());
    draw_text(bar_row, quit_column, bar_attribute, quit_item.c_str());
    for (HotKey hot : hot_keys) {
        store_attribute(hot_key_attribute);
        set_cursor(hot.row, hot.column);
        write_cell(static_cast<std::uint8_t>(hot.letter));
    }

    KeyCode key = read_key();
    exit_program(character_code(key));
}

}  // namespace exercise3
