// A test-only program on the terminal firmware that ends in the way its argument names, after
// its first key: it shows one line, waits for a key, writes a second line (which only the final
// frame shows), then ends.
//   exit_program N   the library's end, with status N
//   exit N           std::exit(N), past the library
//   quick_exit N     std::quick_exit(N)
//   return           run() returns
//   throw            an exception with control bytes in its message
//   abort            std::abort()
//   raise N          the process raises signal N itself
// With --wait-at-exit first, a handler of the program's own, run after the hand-back as the
// process ends, says "waiting for Ctrl+C" and waits until a SIGINT is pending (or has ended
// the process), so that a Ctrl+C typed then meets the window between the hand-back and the end.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "terminal/run_on_terminal.hpp"
#include "textscreen/textscreen.hpp"

namespace {

std::string way;
int number = 0;

void wait_for_ctrl_c() {
    constexpr char line[] = "waiting for Ctrl+C\n";
    [[maybe_unused]] ssize_t n = write(STDERR_FILENO, line, sizeof line - 1);
    // Some ten seconds at most, past any test's own wait.
    for (int i = 0; i < 10'000; ++i) {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGINT)) return;
        timespec pause{0, 1'000'000};
        nanosleep(&pause, nullptr);
    }
}

void run() {
    using namespace textscreen;
    set_text_mode();
    set_cursor(10, 20);
    write_string("Any key ends it");
    set_cursor(12, 5);
    read_key();
    write_string("the final frame");
    if (way == "exit_program") exit_program(static_cast<std::uint8_t>(number));
    if (way == "exit") std::exit(number);
    if (way == "quick_exit") std::quick_exit(number);
    if (way == "throw") throw std::runtime_error("boom \x1b]0;PWNED\a\x1b[2J\x1b[?1049h");
    if (way == "abort") std::abort();
    if (way == "raise") raise(number);
}

}  // namespace

int main(int argc, char** argv) {
    int at = 1;
    if (at < argc && std::string(argv[at]) == "--wait-at-exit") {
        std::atexit(wait_for_ctrl_c);
        ++at;
    }
    if (at < argc) way = argv[at++];
    if (at < argc) number = std::atoi(argv[at]);
    return textscreen::terminal::run_on_terminal("ending_program", run);
}
