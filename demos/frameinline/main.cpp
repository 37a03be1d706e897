/*
 * Runs frameinline::run through the terminal runner, named "frameinline" there.
 */
#include "frameinline.hpp"
#include "terminal/run_on_terminal.hpp"

int main() {
    textscreen::terminal::run_on_terminal("frameinline", frameinline::run);
}
