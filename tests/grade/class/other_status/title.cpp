// Ends with status 3 instead of Esc's 27.
#include "textscreen/drawing.hpp"
#include "textscreen/keys.hpp"
#include "textscreen/textscreen.hpp"

namespace title {
void run() {
    using namespace textscreen;
    set_text_mode();
    cursor_hidden();
    draw_text(0, 36, 0x1E, " Title ");
    KeyCode key = read_key();
    while (key != keys::esc) {
        draw_text(12, 30, 0x07, "                    ");
        draw_text(12, 30, 0x07, key == keys::enter ? "Enter" : "a key");
        key = read_key();
    }
    exit_program(3);
}
}  // namespace title
