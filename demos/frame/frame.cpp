#include "frame.hpp"

#include "grid_drawing.hpp"
#include "textscreen/firmware.hpp"
#include "textscreen/textscreen.hpp"

namespace frame {

void run() {
    using namespace textscreen;
    set_text_mode();
    cursor_hidden();
    grid_drawing::draw_grid_frame(6, 35);  // rows 6 to 17, columns 35 to 46
    KeyCode key = read_key();
    // Ended at once: the cursor stays hidden at (17, 47), behind the bottom-right corner.
    firmware().terminate(character_code(key));
}

}  // namespace frame
