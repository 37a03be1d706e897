#include "rowcol.hpp"

#include "textscreen/cp437.hpp"
#include "textscreen/drawing.hpp"
#include "textscreen/firmware.hpp"
#include "textscreen/textscreen.hpp"

namespace rowcol {

namespace {
// Covers columns 20 to 59 of row 10.
constexpr auto line = textscreen::cp437<40>(" Sto scrivendo sulla riga 10, colonna20 ");
}  // namespace

void run() {
    using namespace textscreen;
    current_attribute = 0x00;  // this program's starting value; never shown

    set_text_mode();
    cursor_hidden();
    draw_text(10, 20, 0x1F, line.c_str());
    KeyCode key = read_key();
    // The smallest programs end at once: the cursor stays hidden at (10, 60).
    firmware().terminate(character_code(key));
}

}  // namespace rowcol
