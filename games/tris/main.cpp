#include "terminal/terminal_firmware.hpp"
#include "tris.hpp"

int main() {
    textscreen::terminal::run_on_terminal("tris", tris::run);
}
