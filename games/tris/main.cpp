/*
 * Entry point that runs the tris screen through the terminal launcher.
 */
#include "terminal/run_on_terminal.hpp"
#include "tris.hpp"

int main() {
    textscreen::terminal::run_on_terminal("tris", tris::run);
}
