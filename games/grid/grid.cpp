#include "grid.hpp"

#include "grid_drawing.hpp"
#include "textscreen/textscreen.hpp"

namespace grid {

void run() {
    using namespace textscreen;
    set_text_mode();
    cursor_hidden();
    // No bars, no title and no banner: the grid alone.
    grid_drawing::draw_labelled_grid(6, 35);
    KeyCode key = read_key();
    exit_program(character_code(key));
}

}  // namespace grid
