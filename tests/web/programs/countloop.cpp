// A program for the page's tests only: it counts for ever without reading a key, writing the
// count at (12, 30) after each step of busy arithmetic. It never ends by itself.
#include <cstdint>

#include "textscreen/drawing.hpp"
#include "textscreen/textscreen.hpp"

namespace countloop {
void run() {
    using namespace textscreen;
    set_text_mode();
    cursor_hidden();
    volatile std::uint32_t mixed = 1;
    for (std::uint32_t count = 0;; ++count) {
        for (int i = 0; i < 1000; ++i)
            mixed = mixed * 1103515245u + 12345u;
        // The count's ten digits, the last first.
        char text[11] = {};
        std::uint32_t rest = count;
        for (int i = 9; i >= 0; --i, rest /= 10)
            text[i] = static_cast<char>('0' + rest % 10);
        draw_text(12, 30, 0x1F, text);
    }
}
}  // namespace countloop
