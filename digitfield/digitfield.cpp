#include "digitfield.hpp"

#include <array>
#include <cstdint>

#include "textscreen/course_pieces.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/drawing.hpp"
#include "textscreen/keys.hpp"
#include "textscreen/textscreen.hpp"

namespace digitfield {

std::uint8_t digit_count = 0;
std::uint8_t lit_digit = '0';
std::uint8_t field_column = 20;

namespace {

using namespace textscreen;

// Row 0, in 0x1F.
constexpr auto title =
    cp437<80>("            PROGRAMMA  PER L'ACQUISIZIONE DI SOLI NUMERI DECIMALI               ");

// The keypad picture, rows 5 to 13 from column 32, in 0x0E.
constexpr auto keypad_top = cp437<13>("┌───┬───┬───┐");
constexpr auto keypad_key_row = cp437<13>("│   │   │   │");
constexpr auto keypad_divider = cp437<13>("├───┼───┼───┤");
constexpr auto keypad_last_divider = cp437<13>("├───┴───┴───┤");
constexpr auto keypad_zero_row = cp437<13>("│           │");
constexpr auto keypad_bottom = cp437<13>("└───────────┘");
constexpr std::array<const char*, 9> keypad_picture{
    keypad_top.c_str(),          keypad_key_row.c_str(),  keypad_divider.c_str(),
    keypad_key_row.c_str(),      keypad_divider.c_str(),  keypad_key_row.c_str(),
    keypad_last_divider.c_str(), keypad_zero_row.c_str(), keypad_bottom.c_str(),
};
constexpr std::uint8_t keypad_row = 5;
constexpr std::uint8_t keypad_column = 32;
constexpr std::uint8_t keypad_attribute = 0x0E;

// The middle cell of each digit's key on the picture, indexed by the digit's value.
struct KeypadPlace {
    std::uint8_t digit;
    std::uint8_t row;
    std::uint8_t column;
};
constexpr std::array<KeypadPlace, 10> keypad_places{{
    {'0', 12, 38},
    {'1', 6, 34},
    {'2', 6, 38},
    {'3', 6, 42},
    {'4', 8, 34},
    {'5', 8, 38},
    {'6', 8, 42},
    {'7', 10, 34},
    {'8', 10, 38},
    {'9', 10, 42},
}};
constexpr std::uint8_t dim_attribute = 0x08;
constexpr std::uint8_t lit_attribute = 0x0F;

// Row 23: the entry field is columns 20 to 59, between the prompt and "[C]ancella".
constexpr auto prompt_row =
    cp437<80>("   Premi un numero:                                          [C]ancella  [Q]uit ");
constexpr std::uint8_t field_row = 23;
constexpr std::uint8_t field_start = 20;
constexpr std::uint8_t field_width = 40;
constexpr std::uint8_t field_attribute = 0x1F;

// The full message: its first line at (16, 20), its second at (18, 29) with the C between the
// tildes at column 36, blinking.
constexpr auto blank_line = repeated<38>(' ');
constexpr auto full_first_line = cp437<38>("Hai completato il campo d'acquisizione");
constexpr auto full_second_line = cp437<20>("Premi ~C~ o esci... ");
constexpr std::uint8_t message_attribute = 0x0F;
constexpr std::uint8_t second_line_attribute = 0x0E;
constexpr std::uint8_t blinking_attribute = 0x8E;

constexpr std::uint8_t esc = character_code(keys::esc);
// Clearing bit 5 turns c and q into C and Q.
constexpr std::uint8_t fold_case(std::uint8_t code) {
    return code & 0xDF;
}

void show_full_message() {
    cursor_hidden();
    draw_text(16, 20, message_attribute, full_first_line.c_str());
    draw_text(18, 29, second_line_attribute, full_second_line.c_str());
    store_attribute(blinking_attribute);
    set_cursor(18, 36);
    write_cell('C');
}

}  // namespace

void draw_start_screen() {
    set_text_mode();
    cursor_hidden();
    draw_text(0, 0, 0x1F, title.c_str());
    draw_course_banner();
    draw_entry_area();
}

void draw_entry_area() {
    for (std::uint8_t i = 0; i < keypad_picture.size(); ++i) {
        draw_text(keypad_row + i, keypad_column, keypad_attribute, keypad_picture[i]);
    }
    store_attribute(dim_attribute);
    for (std::uint8_t digit = '0'; digit <= '9'; ++digit)
        show_keypad_digit(digit);

    draw_text(field_row, 0, field_attribute, prompt_row.c_str());  // empties the field
    field_column = field_start;
    draw_text(16, 20, message_attribute, blank_line.c_str());
    draw_text(18, 29, message_attribute, blank_line.c_str());
    digit_count = 0;
    set_cursor(field_row, field_column);
    cursor_normal();
}

void show_keypad_digit(std::uint8_t digit) {
    if (digit < '0' || digit > '9') return;  // no place on the keypad
    const KeypadPlace& place = keypad_places[digit - '0'];
    set_cursor(place.row, place.column);
    write_cell(place.digit);
}

void accept_digit(std::uint8_t digit) {
    if (digit_count == field_width) {
        show_full_message();  // the digit is not taken and nothing else changes
        return;
    }
    ++digit_count;
    // The old digit goes dim before the new one is lit, so a digit typed twice stays lit.
    store_attribute(dim_attribute);
    show_keypad_digit(lit_digit);
    lit_digit = digit;
    store_attribute(lit_attribute);
    show_keypad_digit(digit);

    set_cursor(field_row, field_column);
    cursor_normal();
    store_attribute(field_attribute);
    write_cell(digit);
    ++field_column;
}

void run() {
    digit_count = 0;
    lit_digit = '0';
    field_column = field_start;

    draw_start_screen();
    for (;;) {
        std::uint8_t code = character_code(read_key());
        if (code == esc) exit_program(27);
        if (code >= '0' && code <= '9') {
            accept_digit(code);
            continue;
        }
        std::uint8_t folded = fold_case(code);
        if (folded == 'Q') exit_program(folded);  // 81 for q and Q alike
        if (folded == 'C') {
            draw_entry_area();
            continue;
        }
        beep();  // also for the keys without a character code
    }
}

}  // namespace digitfield
