/*
 * Entry point that runs the keymenu key loop through the terminal launcher.
 */
#include "keymenu.hpp"
#include "terminal/terminal_firmware.hpp"

int main() {
    textscreen::terminal::run_on_terminal("keymenu", keymenu::run);
}
