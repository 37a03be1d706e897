/*
 * Gives digitfield::run to the terminal runner, with "digitfield" as name.
 */
#include "digitfield.hpp"
#include "terminal/run_on_terminal.hpp"

int main() {
    textscreen::terminal::run_on_terminal("digitfield", digitfield::run);
}
