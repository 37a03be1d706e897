#pragma once

#include <cstdint>

namespace digitfield {

// The digit entry field: a keypad picture that lights the digit accepted last, and an entry
// field of 40 digits in columns 20 to 59 of row 23. C or c clears, Q, q or Esc ends (status 81
// or 27), every other key beeps. A digit key on a full field shows the full message instead.
void run();

// The program's state for the whole run; run() sets each to its starting value first.
extern std::uint8_t digit_count;   // digits in the field, 0 to 40
extern std::uint8_t lit_digit;     // character code of the digit accepted last
extern std::uint8_t field_column;  // column on row 23 of the next digit, 20 to 60

// set_text_mode, cursor_hidden, the title, the course banner and the entry area.
void draw_start_screen();

// The keypad with all ten digits dim, the prompt row (which empties the field), the message rows
// blank, the field reset and the normal cursor at (23, 20).
void draw_entry_area();

// Writes the digit (its character code) at its place on the keypad in current_attribute; the
// cursor is left one column to its right. A code other than '0' to '9' changes nothing.
void show_keypad_digit(std::uint8_t digit);

// One digit key: into the field, or the full message when the field already holds 40 digits.
void accept_digit(std::uint8_t digit);

}  // namespace digitfield
