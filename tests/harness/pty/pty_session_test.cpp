// The harness itself, against small shell scripts whose output is known exactly.
#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pty_session.hpp"
#include "table_case.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// The whole script is one argument, so it is parsed once, by the child's shell; a doubled
// backslash in a C++ literal leaves an escape for that shell's printf.
std::vector<std::string> sh(const std::string& script) {
    return {"/bin/sh", "-c", script};
}

// printf with its format as an argument of its own: the bytes reach the terminal as they are.
std::vector<std::string> sh_printf(const std::string& format) {
    // The word after the script becomes $0, which puts the format in $1. It needs no shell
    // quoting, but printf would still expand a % or a backslash in it.
    return {"/bin/sh", "-c", "printf \"$1\"", "sh", format};
}

TEST(PtySessionScreen, ReadsBackGlyphsColoursAndAttributes) {
    PtySession s(sh_printf("\x1b[2J\x1b[H"
                           "\x1b[31;44mR"                      // ANSI red on blue
                           "\x1b[97;100mW"                     // bright white on grey
                           "\x1b[0mD"                          // the terminal's defaults
                           "\x1b[38;2;1;2;3;48;2;255;128;0mT"  // 24-bit
                           "\x1b[38;5;15;48;5;4mX"             // 256-colour set, low 16
                           "\x1b[1;5;7mA\x1b[0m"               // bold, blink, reverse
                           "\x1b[3;5H\u250c\u2500\u2510"       // box drawing, UTF-8
                           "\x1b[5;1H\x1b[44m\x1b[K"),         // erase in the pen's colour
                 25, 80);
    ASSERT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(0)) << s.terminal().screen_text();

    using C = Colour;
    const C dflt = C::terminal_default();
    // The cell at (row, column), and what it holds.
    using Case = TableCase<std::pair<int, int>, Cell>;
    // Positions count from 0 while the escape sequences count from 1, so CSI 3;5H puts the first
    // box glyph at {2, 4}. Codes 97 and 100 are the bright range, giving 15 and 8. The A keeps the
    // X's colours because 1;5;7 sets attributes alone, and reverse is expected as a flag, with
    // foreground and background not swapped.
    const Case cases[] = {
        {{0, 0}, {U'R', C::indexed(1), C::indexed(4)}},
        {{0, 1}, {U'W', C::indexed(15), C::indexed(8)}},
        {{0, 2}, {U'D', dflt, dflt}},
        {{0, 3}, {U'T', C::rgb(0x010203), C::rgb(0xFF8000)}},
        {{0, 4}, {U'X', C::indexed(15), C::indexed(4)}},
        {{0, 5}, {U'A', C::indexed(15), C::indexed(4), true, true, true}},
        {{0, 6}, {U' ', dflt, dflt}},  // never written
        {{2, 4}, {U'\u250c', dflt, dflt}},
        {{2, 5}, {U'\u2500', dflt, dflt}},
        {{2, 6}, {U'\u2510', dflt, dflt}},
        {{4, 0}, {U' ', dflt, C::indexed(4)}},
        {{4, 79}, {U' ', dflt, C::indexed(4)}},
    };
    for_each_row(cases, [&](const Case& c) {
        Cell got = s.terminal().cell(c.input.first, c.input.second);
        EXPECT_EQ(got.ch, c.expected.ch) << got;
        EXPECT_EQ(got.fg, c.expected.fg) << got;
        EXPECT_EQ(got.bg, c.expected.bg) << got;
        EXPECT_EQ(got.bold, c.expected.bold) << got;
        EXPECT_EQ(got.blink, c.expected.blink) << got;
        EXPECT_EQ(got.reverse, c.expected.reverse) << got;
    });
    // Counted in bytes: 4 blanks, 3 glyphs of 3 bytes and 2 blanks make 15.
    EXPECT_EQ(s.terminal().row_text(2).substr(0, 15), "    \u250c\u2500\u2510  ");
    EXPECT_EQ(s.terminal().row_text(2).size(),
              80u - 3u + 3u * 3u);  // 77 ASCII blanks, 3 glyphs of 3 bytes
    // Erasing with CSI K does not move the cursor, so it stays where CSI 5;1H put it.
    EXPECT_EQ(s.terminal().cursor().row, 4);
    EXPECT_EQ(s.terminal().cursor().col, 0);
}

TEST(PtySessionScreen, FollowsCursorMovesVisibilityAndShape) {
    // Two steps; the second waits for a line typed on the terminal.
    PtySession s(
        sh("stty -echo; printf '\\033[?25l\\033[5;10H\\033[4 q'; read x;"
           " printf '\\033[?25h\\033[20;3H\\033[5 q'"));
    ASSERT_TRUE(s.wait_until([&] { return !s.terminal().cursor().visible; }, kWait));
    CursorState c = s.terminal().cursor();
    EXPECT_EQ(c.row, 4);
    EXPECT_EQ(c.col, 9);
    // DECSCUSR packs shape and blinking into one number: 4 is a steady underline, and the 5 sent
    // in the second step is a blinking bar.
    EXPECT_EQ(c.shape, CursorShape::underline);
    EXPECT_FALSE(c.blink);

    // The shell's read ends at a newline; the terminal's input processing turns this carriage
    // return into one. Echo is off, so the key itself does not move the cursor.
    s.send("\r");
    ASSERT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(0));
    c = s.terminal().cursor();
    EXPECT_TRUE(c.visible);
    EXPECT_EQ(c.row, 19);
    EXPECT_EQ(c.col, 2);
    EXPECT_EQ(c.shape, CursorShape::bar);
    EXPECT_TRUE(c.blink);
}

TEST(PtySessionScreen, KeepsRepliesToQueriesFromTheChild) {
    // A reply written to the pty would be echoed onto the screen before END.
    PtyOptions silent;
    silent.answer_queries = false;
    // The sleep gives a reply written by mistake the time to be echoed, which would push END away
    // from column 0.
    PtySession s(sh("printf '\\033[6n'; sleep 0.3; printf END"), 25, 80, {}, silent);
    ASSERT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(0));
    // The reply is still recorded, though not sent: the cursor is at the origin, reported as 1;1.
    EXPECT_EQ(s.terminal().replies(), "\x1b[1;1R");
    EXPECT_EQ(s.terminal().row_text(0).substr(0, 4), "END ") << s.terminal().screen_text();
}

// As a terminal, the emulator answers the child; with the kitty keyboard protocol it answers
// its query first and keeps the flags pushed.
TEST(PtySessionScreen, AnswersQueriesAsATerminal) {
    // The text goes through snprintf, so the %d must stay its only conversion. It pushes keyboard
    // flags 5, queries them, then asks for the device attributes. Raw mode lets dd read answers
    // that have no newline, and od makes them visible on the screen.
    const char* script =
        "stty raw -echo; printf '\\033[>5u\\033[?u\\033[c'; dd bs=1 count=%d 2>/dev/null | od "
        "-An -c;"
        "dd bs=1 count=1 >/dev/null 2>&1; printf '\\033[<u'; sleep 0.2";
    // Rows of {the kitty keyboard protocol, {the bytes of the answers, the answers as od shows
    // them}}.
    using Case = TableCase<bool, std::pair<int, const char*>>;
    // The count must match the answers exactly: ESC [ ? 1 ; 2 c is 7 bytes, and ESC [ ? 5 u adds 5
    // to make 12. With too many, the first dd would wait for more; with too few, the second would
    // take a leftover byte instead of the key.
    const Case table[] = {{false, {7, "033   [   ?   1   ;   2   c"}},
                          {true, {12, "033   [   ?   5   u 033   [   ?   1   ;   2   c"}}};
    for_each_row(table, [&](const Case& c) {
        PtyOptions options;
        options.kitty_keyboard = c.input;
        char text[512];
        std::snprintf(text, sizeof text, script, c.expected.first);
        PtySession s(sh(text), 25, 80, {}, options);
        ASSERT_TRUE(s.wait_until(
            [&] { return s.terminal().screen_text().find(c.expected.second) != std::string::npos; },
            kWait))
            << s.terminal().screen_text();
        if (c.input) {
            EXPECT_EQ(s.keyboard_flags(), 5u);
        }
        // The pop comes only after this key, so that it is never read along with the answers.
        s.send("x");
        ASSERT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(0));
        EXPECT_EQ(s.keyboard_flags(), 0u);
    });
}

TEST(PtySessionOutput, NothingIsLostWhenTheChildEndsRightAfterWriting) {
    PtySession s(sh("i=0; while [ $i -lt 3000 ]; do echo line$i; i=$((i+1)); done"));
    ASSERT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(0));
    // The newline after line2999 leaves the cursor on an empty bottom row, so the last line stands
    // one row higher, on row 23.
    EXPECT_EQ(s.terminal().row_text(23).substr(0, 9), "line2999 ") << s.terminal().screen_text();
    // The terminal's output processing turns each newline from echo into a carriage return and
    // newline. The first lines have long scrolled off the screen, so only the raw output can show
    // them.
    EXPECT_NE(s.raw_output().find("line0\r\nline1\r\n"), std::string::npos);
    std::string tail = "line2999\r\n";
    EXPECT_EQ(s.raw_output().substr(s.raw_output().size() - tail.size()), tail);
    EXPECT_GE(s.read_count(), 1u);
}

TEST(PtySessionProcess, ReportsExitStatusOrSignal) {
    // Rows of {script, want}.
    using Case = TableCase<const char*, ExitStatus>;
    // An exit status has 8 bits, so 255 is the highest. In the last rows $$ is the shell's own
    // process, so the child itself dies of the signal instead of reporting a status for it.
    const Case cases[] = {
        {"exit 0", ExitStatus::exited_with(0)},
        {"exit 3", ExitStatus::exited_with(3)},
        {"exit 255", ExitStatus::exited_with(255)},
        {"kill -TERM $$", ExitStatus::killed_by(SIGTERM)},
        {"kill -KILL $$", ExitStatus::killed_by(SIGKILL)},
    };
    for_each_row(cases, [&](const Case& c) {
        PtySession s(sh(c.input));
        EXPECT_EQ(s.wait_exit(kWait), c.expected);
        // A process can be reaped only once, so a second call has to give the status already
        // collected.
        EXPECT_EQ(s.wait_exit(kWait), c.expected) << "asked again";
    });
}

TEST(PtySessionProcess, AProgramThatCannotStartIsAnError) {
    try {
        // The failure must come out of the constructor as an exception naming the program, not as
        // an exit status to be asked for later.
        PtySession s({"/nonexistent/program"});
        FAIL() << "started";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/program"), std::string::npos)
            << e.what();
    }
}

TEST(PtySessionProcess, TimeoutsReturnAndTheDestructorEndsTheChild) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    {
        // With exec the shell becomes sleep, so the pid belongs to sleep itself and no grandchild
        // can outlive the session.
        PtySession s(sh("exec sleep 30"));
        pid = s.pid();
        // An empty optional means still running, which keeps a timeout apart from every real exit
        // status.
        EXPECT_EQ(s.wait_exit(100ms), std::nullopt);
        EXPECT_FALSE(s.wait_for_text(0, "never shown", 100ms));
        EXPECT_FALSE(s.wait_until([] { return false; }, 100ms));
    }
    // Signal 0 only probes for the process. An ended child that nobody has reaped would still be
    // found, so ESRCH shows that the destructor both ended and reaped it.
    EXPECT_NE(kill(pid, 0), 0) << "the child still exists";
    EXPECT_EQ(errno, ESRCH);
    // The limit is below the 30 seconds of the sleep, so a destructor that merely waited for the
    // child would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);

    PtySession s(sh("exec sleep 30"));
    s.signal(SIGTERM);
    EXPECT_EQ(s.wait_exit(kWait), ExitStatus::killed_by(SIGTERM));
}

TEST(PtySessionProcess, SendsKeysToTheTerminal) {
    PtySession s(sh("stty -echo; printf 'ready '; read line; printf 'got:%s' \"$line\""));
    // The prompt is printed after stty -echo, so once it shows, the typed abc can no longer be
    // echoed between "ready " and "got:".
    ASSERT_TRUE(s.wait_for_text(0, "ready", kWait));
    s.send("abc\r");
    ASSERT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(0));
    EXPECT_EQ(s.terminal().row_text(0).substr(0, 14), "ready got:abc ")
        << s.terminal().screen_text();
}

// Sets a variable of the test process for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied, because the setenv below may invalidate the pointer getenv
        // returned.
        if (const char* old = getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        // A variable that was missing is removed again, not left empty: the two differ for a child
        // that tests whether it is set.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PtySessionProcess, GivesTheChildItsOwnTerminalEnvironment) {
    // Both values exist only in the test process; one showing up in a row that does not pass it
    // means the environment leaked into the child.
    ScopedEnv colorterm("COLORTERM", "from-the-test-process");
    ScopedEnv columns("COLUMNS", "999");
    // Rows of {env, want}.
    using Case = TableCase<PtySession::Env, const char*>;
    const Case cases[] = {
        {{}, "xterm-256color|unset|unset|unset"},
        {{{"COLORTERM", "truecolor"}, {"E2E_X", "1"}}, "xterm-256color|truecolor|1|unset"},
        {{{"TERM", "vt100"}}, "vt100|unset|unset|unset"},
    };
    for_each_row(cases, [&](const Case& c) {
        SCOPED_TRACE(c.expected);
        // The form ${NAME-unset} without a colon prints "unset" only for a missing variable, so
        // one passed as an empty string would show as nothing.
        PtySession s(sh("printf '%s|%s|%s|%s' \"$TERM\" \"${COLORTERM-unset}\" \"${E2E_X-unset}\""
                        " \"${COLUMNS-unset}\""),
                     25, 80, c.input);
        ASSERT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(0));
        EXPECT_EQ(s.terminal().row_text(0).substr(0, std::string(c.expected).size()), c.expected);
    });
}

TEST(PtySessionTerminal, TheChildSeesTheWindowSize) {
    // The pty's rows and columns, and what stty says of them.
    using Case = TableCase<std::pair<int, int>, const char*>;
    const Case cases[] = {{{25, 80}, "25 80"}, {{10, 40}, "10 40"}, {{50, 132}, "50 132"}};
    for_each_row(cases, [&](const Case& c) {
        SCOPED_TRACE(c.expected);
        auto [rows, cols] = c.input;
        // stty asks the terminal on its standard input and prints rows before columns, the order
        // of the pair.
        PtySession s(sh("stty size"), rows, cols);
        ASSERT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(0));
        EXPECT_EQ(s.terminal().row_text(0).substr(0, std::string(c.expected).size()), c.expected);
        EXPECT_EQ(s.terminal().rows(), rows);
        EXPECT_EQ(s.terminal().cols(), cols);
    });
}

TEST(PtySessionTerminal, ResizeSignalsTheChildAndResizesTheEmulator) {
    PtySession s(
        sh("trap 'stty size; exit 0' WINCH; printf 'ready '; while :; do sleep 0.05; done"), 25,
        80);
    ASSERT_TRUE(s.wait_for_text(0, "ready", kWait));
    s.resize(30, 100);
    ASSERT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(0)) << s.terminal().screen_text();
    // The prompt ends without a newline, so the size follows it on the same row.
    EXPECT_NE(s.terminal().row_text(0).find("ready 30 100"), std::string::npos)
        << s.terminal().screen_text();
    EXPECT_EQ(s.terminal().rows(), 30);
    EXPECT_EQ(s.terminal().row_text(29).size(), 100u);
    EXPECT_EQ(s.terminal().cell(29, 99).ch, U' ');
}

TEST(PtySessionTerminal, TermiosComparisonSeesWhatTheChildLeftChanged) {
    // Rows of {script, changed}.
    using Case = TableCase<const char*, bool>;
    // Raw mode changes both input and local flags. The second row changes settings and puts them
    // back, including the min count, so its comparison must come out empty.
    const Case cases[] = {
        {"stty raw -echo; printf done", true},
        {"stty -echo -icanon min 0; stty echo icanon min 1; printf done", false},
        {"printf done", false},
    };
    for_each_row(cases, [&](const Case& c) {
        PtySession s(sh(c.input));
        ASSERT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(0));
        ASSERT_TRUE(s.wait_for_text(0, "done", kWait));
        // The settings belong to the terminal and not to the process, so they can still be read
        // after the child has exited.
        std::string diff = termios_differences(s.termios_at_start(), s.termios_now());
        if (c.expected) {
            EXPECT_NE(diff.find("c_lflag"), std::string::npos) << diff;
            EXPECT_NE(diff.find("c_iflag"), std::string::npos) << diff;
        } else {
            EXPECT_EQ(diff, "");
        }
    });
}

TEST(PtySessionPipes, StandardInputFromAPipe) {
    PtyOptions options;
    options.stdin_pipe = "hello";
    // Without keep_stdin_open the pipe ends after "hello"; otherwise cat would never finish.
    PtySession s(sh("[ -t 0 ] || printf 'notty:'; cat"), 25, 80, {}, options);
    ASSERT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(0)) << "cat saw the end of input";
    EXPECT_EQ(s.terminal().row_text(0).substr(0, 12), "notty:hello ");
}

TEST(PtySessionPipes, StandardInputPipeKeptOpen) {
    PtyOptions options;
    options.stdin_pipe = "one ";
    options.keep_stdin_open = true;
    PtySession s(sh("cat"), 25, 80, {}, options);
    ASSERT_TRUE(s.wait_for_text(0, "one", kWait));
    EXPECT_EQ(s.wait_exit(100ms), std::nullopt) << "ended before the end of input";
    s.write_stdin("two");
    // Closing is what lets cat finish; "two" alone would leave it waiting for more.
    s.close_stdin();
    ASSERT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(0));
    EXPECT_EQ(s.terminal().row_text(0).substr(0, 8), "one two ");
}

TEST(PtySessionPipes, StandardOutputToAPipeStandardErrorOnThePty) {
    PtyOptions options;
    options.stdout_pipe = true;
    PtySession s(sh("[ -t 1 ] || printf 'notty:'; printf out; printf err >&2"), 25, 80, {},
                 options);
    ASSERT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(0));
    // A pipe has no terminal processing, so the bytes are compared exactly. The error text at
    // column 0 of the screen shows that none of this output went to the pty.
    EXPECT_EQ(s.piped_stdout(), "notty:out");
    EXPECT_EQ(s.terminal().row_text(0).substr(0, 4), "err ");
}

}  // namespace
}  // namespace e2e
