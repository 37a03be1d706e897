#pragma once

#include <cstdint>

namespace keymenu {

// The authorised-key menu: a menu line of keys on row 23; every authorised key is confirmed on
// the message line (row 12, columns 15 to 68), every other key is refused with a white-on-red
// message and a beep. Esc ends with status 27, Q or q with 81.
void run();

// The start screen; leaves current_attribute at 0x1E.
void draw_menu_screen();

// One of the four named-key messages (54 characters) at (12, 15) in 0x1F.
void show_key_name(const char* message);

// The accepted-key message, the character and the trailer at (12, 15) in 0x1F.
void show_accepted_key(std::uint8_t character);

// The refusal message at (12, 15) in 0x4F, then a beep.
void refuse_key();

}  // namespace keymenu
