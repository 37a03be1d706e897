#include "exercise2.hpp"
#include "terminal/terminal_firmware.hpp"

int main() {
    textscreen::terminal::run_on_terminal("exercise2", exercise2::run);
}
