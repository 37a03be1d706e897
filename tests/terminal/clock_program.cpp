// A test-only program on the terminal firmware for the clock and the way out of a runaway loop:
//   count   the counting program (tests/harness/support/counting_program.hpp)
//   busy    writes a rising number at (0, 0) and computes a few milliseconds, for ever, never
//           reading a key
//   spin    writes "spinning" at (0, 0), then loops for ever without a firmware call
#include <cstdint>
#include <string>

#include "counting_program.hpp"
#include "terminal/run_on_terminal.hpp"
#include "textscreen/textscreen.hpp"

namespace {

std::string way;
volatile std::uint64_t sink = 0;

void compute(std::uint64_t rounds) {
    for (std::uint64_t i = 0; i < rounds; ++i)
        sink = sink + i;
}

void run() {
    using namespace textscreen;
    if (way == "count") counting::run();
    set_text_mode();
    if (way == "busy") {
        for (std::uint32_t n = 0;; ++n) {
            set_cursor(0, 0);
            write_string(std::to_string(n).c_str());
            compute(2'000'000);
        }
    }
    write_string("spinning");
    for (;;)
        compute(1'000'000);
}

}  // namespace

int main(int argc, char** argv) {
    way = argc > 1 ? argv[1] : "count";
    return textscreen::terminal::run_on_terminal("clock_program", run);
}
