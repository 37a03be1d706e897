#include "frameinline.hpp"

#include "textscreen/cp437.hpp"
#include "textscreen/drawing.hpp"
#include "textscreen/firmware.hpp"
#include "textscreen/textscreen.hpp"

namespace frameinline {

namespace {
using textscreen::cp437;

// This program draws without the grid routines, so it holds the frame's three lines itself.
constexpr auto frame_top = cp437<12>("┌──────────┐");
constexpr auto frame_middle = cp437<12>("│··········│");
constexpr auto frame_bottom = cp437<12>("└──────────┘");
}  // namespace

void run() {
    using namespace textscreen;
    set_text_mode();
    cursor_hidden();

    draw_text(6, 35, 0x0E, frame_top.c_str());
    for (std::uint8_t row = 7; row <= 16; ++row)
        draw_text(row, 35, 0x0E, frame_middle.c_str());
    draw_text(17, 35, 0x0E, frame_bottom.c_str());

    KeyCode key = read_key();
    // Ended at once: the cursor stays hidden at (17, 47), behind the bottom-right corner.
    firmware().terminate(character_code(key));
}

}  // namespace frameinline
