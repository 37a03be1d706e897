// Allocates without end.
#include <vector>

#include "textscreen/drawing.hpp"
#include "textscreen/keys.hpp"
#include "textscreen/textscreen.hpp"

namespace title {
void run() {
    using namespace textscreen;
    std::vector<char*> kept;
    for (;;) {
        kept.push_back(new char[1 << 20]);
        for (int i = 0; i < (1 << 20); i += 4096)
            kept.back()[i] = 1;
    }
    set_text_mode();
    draw_text(5, 0, 0x07, "allocates");
    cursor_hidden();
    draw_text(0, 36, 0x1E, " Title ");
    KeyCode key = read_key();
    while (key != keys::esc) {
        draw_text(12, 30, 0x07, "                    ");
        draw_text(12, 30, 0x07, key == keys::enter ? "Enter" : "a key");
        key = read_key();
    }
    exit_program(character_code(key));
}
}  // namespace title
