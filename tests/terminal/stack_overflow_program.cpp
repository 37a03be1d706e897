// A test-only program on the terminal firmware: it shows one line, and its first key makes it
// recurse without end until the stack is full, a crash that must still hand the terminal back.
#include <cstddef>
#include <cstdint>

#include "terminal/run_on_terminal.hpp"
#include "textscreen/textscreen.hpp"

namespace {

// Unknown to the compiler, so that the recursion is neither cut short nor made a loop.
std::size_t never_reached = 0;

std::size_t descend(std::size_t depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == never_reached) return 0;
    return descend(depth + 1) + static_cast<std::size_t>(frame[0]);
}

void run() {
    textscreen::set_text_mode();
    textscreen::set_cursor(10, 20);
    textscreen::write_string("Any key fills the stack");
    textscreen::set_cursor(12, 5);
    textscreen::read_key();
    textscreen::set_cursor(static_cast<std::uint8_t>(descend(1)), 0);
}

}  // namespace

int main(int argc, char**) {
    never_reached = static_cast<std::size_t>(0) - static_cast<std::size_t>(argc);
    return textscreen::terminal::run_on_terminal("stack_overflow_program", run);
}
