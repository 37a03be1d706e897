/*
 * Entry point that runs the keytest keyboard tester through the terminal launcher.
 */
#include "keytest.hpp"
#include "terminal/terminal_firmware.hpp"

int main() {
    textscreen::terminal::run_on_terminal("keytest", keytest::run);
}
