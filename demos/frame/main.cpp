/*
 * Passes frame::run to the terminal runner under the name "frame".
 */
#include "frame.hpp"
#include "terminal/run_on_terminal.hpp"

int main() {
    textscreen::terminal::run_on_terminal("frame", frame::run);
}
