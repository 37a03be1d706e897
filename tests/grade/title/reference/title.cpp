// The assignment's reference: a title centred on row 0 in 1Eh, the name of each key pressed on
// row 12; Esc ends the program with its status.
#include "textscreen/drawing.hpp"
#include "textscreen/keys.hpp"
#include "textscreen/textscreen.hpp"
#include "title_text.hpp"

namespace title {
void run() {
    using namespace textscreen;
    set_text_mode();
    cursor_hidden();
    draw_text(0, 36, 0x1E, title_text);
    KeyCode key = read_key();
    while (key != keys::esc) {
        draw_text(12, 30, 0x07, "                    ");
        draw_text(12, 30, 0x07, key == keys::enter ? "Enter" : "a key");
        key = read_key();
    }
    exit_program(character_code(key));
}
}  // namespace title
