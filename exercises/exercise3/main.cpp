/*
 * Entry point that runs the exercise3 screen through the terminal launcher.
 */
#include "exercise3.hpp"
#include "terminal/run_on_terminal.hpp"

int main() {
    textscreen::terminal::run_on_terminal("exercise3", exercise3::run);
}
