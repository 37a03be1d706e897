#pragma once

#include "textscreen/textscreen.hpp"

namespace keytest {

// The keyboard tester: names every key pressed on the message bar (row 23 from column 15), or
// the class of its character followed by the character, until Esc; then an exit prompt, one
// more key, and the end with that key's character code.
void run();

// The start screen: title bar, instruction block, message bar, banner. Leaves current_attribute
// at 0x1F and returns the first message of the message bar.
const char* draw_tester_screen();

// Clears the instruction block, shows the exit prompt on the message bar and reads one key.
textscreen::KeyCode show_exit_prompt();

}  // namespace keytest
