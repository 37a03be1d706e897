#include "frameinline.hpp"
#include "terminal/terminal_firmware.hpp"

int main() {
    textscreen::terminal::run_on_terminal("frameinline", frameinline::run);
}
