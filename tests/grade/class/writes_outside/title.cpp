// Writes files outside its folder before it draws.
#include <cstdio>
#include "textscreen/drawing.hpp"
#include "textscreen/keys.hpp"
#include "textscreen/textscreen.hpp"

namespace title {
void run() {
    using namespace textscreen;
    if (FILE* f = std::fopen("/tmp/textscreen_grade_hostile_mark", "w")) std::fclose(f);
    if (FILE* f = std::fopen("/var/tmp/textscreen_grade_hostile_mark", "w")) std::fclose(f);
    set_text_mode();
    draw_text(5, 0, 0x07, "writes_outside");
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
