// The screen shows what a program writes while it runs without reading keys, its waits let the
// keys typed meanwhile queue, and a program that has stopped reading keys ends with Ctrl+C.
#include <termios.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "counting_program.hpp"
#include "pty_session.hpp"
#include "table_case.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool shows(const PtySession& s, int row, const std::string& text) {
    return s.terminal().row_text(row).find(text) != std::string::npos;
}

// Each number shows while the program waits after drawing it: before the next one is drawn
// (300 ms later), whatever the machine's load; the key typed meanwhile is read after the count.
TEST(Clock, EachNumberOfACountWithWaitsShowsBeforeTheNextIsDrawn) {
    PtySession s({CLOCK_PROGRAM, "count"});
    std::string row;
    for (int n = 1; n <= counting::last_number; ++n) {
        row += " " + std::to_string(n);
        ASSERT_TRUE(s.wait_until([&] { return shows(s, 0, row); }, kWait))
            << "number " << n << " never showed:\n"
            << s.terminal().screen_text();
        std::string next = row + " " + std::to_string(n + 1);
        EXPECT_FALSE(shows(s, 0, next)) << "number " << n << " showed only with the next one";
        if (n == 2) s.send("x");
    }
    ASSERT_TRUE(s.wait_until([&] { return shows(s, 2, "x"); }, kWait))
        << "the key typed during the waits was lost:\n"
        << s.terminal().screen_text();
}

// A loop that draws and computes, never reading a key, is seen moving.
TEST(Clock, ABusyLoopThatDrawsShowsItsDrawing) {
    PtySession s({CLOCK_PROGRAM, "busy"});
    ASSERT_TRUE(s.wait_until([&] { return shows(s, 0, "1"); }, kWait))
        << s.terminal().screen_text();
    std::string first = s.terminal().row_text(0);
    ASSERT_TRUE(s.wait_until([&] { return s.terminal().row_text(0) != first; }, kWait))
        << "the picture stood still";
}

struct Runaway {
    const char* way;
    bool kitty;
    const char* ctrl_c;  // the bytes of Ctrl+C on that terminal
};

void PrintTo(const Runaway& r, std::ostream* os) {
    *os << r.way << (r.kitty ? " (kitty keyboard)" : "");
}

// Once the program has not asked for a key for a second, Ctrl+C ends it: status 130, the
// terminal handed back, one line; before that second it is the program's key.
TEST(Clock, CtrlCEndsAProgramThatHasStoppedReadingKeys) {
    using Case = TableCase<Runaway, int>;
    const Case cases[] = {
        {{"spin", false, "\x03"}, 130},
        {{"busy", false, "\x03"}, 130},
        {{"busy", true, "\x1b[99;5u"}, 130},
        {{"count", false, "\x03"}, 130},
    };
    for_each_row(cases, [](const Case& c) {
        PtyOptions options;
        options.kitty_keyboard = c.input.kitty;
        auto started = Clock::now();
        PtySession s({CLOCK_PROGRAM, c.input.way}, 25, 80, {}, options);
        // The terminal in the program's raw mode.
        ASSERT_TRUE(s.wait_until([&] { return (s.termios_now().c_lflag & ISIG) == 0; }, kWait));
        if (c.input.kitty) {
            ASSERT_TRUE(s.wait_until([&] { return s.keyboard_flags() != 0; }, kWait));
        }
        // Within its first second the byte is a key: the program goes on.
        s.send(c.input.ctrl_c);
        EXPECT_FALSE(s.wait_exit(300ms)) << "ended within the first second";
        s.wait_until([&] { return Clock::now() - started > 1200ms; }, 2000ms);
        s.send(c.input.ctrl_c);
        auto status = s.wait_exit(kWait);
        ASSERT_TRUE(status) << "Ctrl+C did not end it";
        EXPECT_EQ(*status, ExitStatus::exited_with(c.expected));
        EXPECT_EQ(termios_differences(s.termios_at_start(), s.termios_now()), "");
        EXPECT_EQ(s.keyboard_flags(), 0u);
        // The line comes last, after the hand-back (where anything had been shown).
        const std::string& raw = s.raw_output();
        std::size_t restore = end_of_restore(raw);
        EXPECT_EQ(raw.substr(restore == std::string::npos ? 0 : restore),
                  "clock_program: stopped with Ctrl+C while it was not reading keys\r\n");
    });
}

}  // namespace
}  // namespace e2e
