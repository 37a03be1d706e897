/*
 * Lets the terminal runner call exercise2::run under the name "exercise2".
 */
#include "exercise2.hpp"
#include "terminal/run_on_terminal.hpp"

int main() {
    textscreen::terminal::run_on_terminal("exercise2", exercise2::run);
}
