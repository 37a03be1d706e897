// Every program with its standard streams of every kind: input from the terminal, a pipe, a
// file, /dev/null or none at all, and output or error closed. Where the input ends or is missing
// the program ends by itself, soon, without spinning, with the terminal handed back, status 1 and
// its one line; with output or error closed it still reads its keys and ends on them.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "golden_screen.hpp"
#include "golden_terminal.hpp"
#include "pty_session.hpp"
#include "table_case.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// A program that has nothing left to read ends within this.
constexpr Millis kEnds = 2000ms;
// How long a program is left waiting for keys that do not come.
constexpr Millis kIdle = 500ms;
// The processor time a whole run may take, start and end included: a program that spins while
// it waits for keys uses about all of kIdle.
constexpr auto kCpuBound = std::chrono::microseconds(250'000);

struct Program {
    const char* name;
    const char* golden;               // its screen while it waits for its first key
    const char* not_ending;           // keys it reads and goes on after
    std::vector<const char*> ending;  // typed one after the other, a pause between them
    int status;                       // after `ending`
};

void PrintTo(const Program& p, std::ostream* os) {
    *os << p.name;
}

const Program kPrograms[] = {
    {"rowcol", "rowcol", "", {"a"}, 'a'},
    {"frame", "frame", "", {"b"}, 'b'},
    {"frameinline", "frame", "", {"c"}, 'c'},
    {"keytest", "keytest_start", "a", {"\x1b", "x"}, 'x'},
    {"keymenu", "keymenu_start", "a", {"q"}, 81},
    {"digitfield", "digitfield_start", "5", {"Q"}, 81},
    {"exercise2", "exercise2", "", {"d"}, 'd'},
    {"exercise3", "exercise3", "", {"e"}, 'e'},
    {"tris", "tris", "", {"f"}, 'f'},
    {"battleship", "battleship", "", {"g"}, 'g'},
    {"grid", "grid", "", {"h"}, 'h'},
};

std::string path(const Program& p) {
    return std::string(BIN_DIR "/") + p.name;
}

// A file that the test removes when done with.
struct TempFile {
    std::string name;
    explicit TempFile(const std::string& contents) {
        char templ[] = "/tmp/streams_e2e.XXXXXX";
        int fd = mkstemp(templ);
        if (fd >= 0) close(fd);
        name = templ;
        std::ofstream(name, std::ios::binary) << contents;
    }
    ~TempFile() { unlink(name.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
};

void type(PtySession& s, const std::vector<const char*>& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // A lone ESC counts once the next byte is well past the Esc delay.
        if (i > 0) std::this_thread::sleep_for(300ms);
        s.send(keys[i]);
    }
}

// Waits for the program's screen as it waits for its first key.
bool shows_its_start(PtySession& s, const Program& p) {
    textscreen::VideoMemory golden = golden::load(p.golden);
    bool shown = s.wait_until([&] { return golden_differences(s, golden).empty(); }, kWait);
    EXPECT_TRUE(shown) << golden_differences(s, golden);
    return shown;
}

bool raw_mode_set(const PtySession& s) {
    return !termios_differences(s.termios_at_start(), s.termios_now()).empty();
}

// The end of input: status 1 soon, the terminal handed back, then its one line.
void expect_end_of_input(PtySession& s, const Program& p) {
    auto status = s.wait_exit(kEnds);
    ASSERT_TRUE(status) << "it waits for input that will never come";
    EXPECT_EQ(*status, ExitStatus::exited_with(1));
    EXPECT_LT(s.cpu_time(), kCpuBound);
    EXPECT_EQ(termios_differences(s.termios_at_start(), s.termios_now()), "");
    EXPECT_TRUE(s.terminal().cursor().visible);
    const std::string& raw = s.raw_output();
    auto restore = end_of_restore(raw);
    ASSERT_NE(restore, std::string::npos) << "the terminal is not handed back";
    EXPECT_EQ(raw.substr(restore), std::string(p.name) + ": end of input: no key left to read\r\n");
}

class Streams : public ::testing::TestWithParam<Program> {};

TEST_P(Streams, InputFromAPipeThatEndsLater) {
    const Program& p = GetParam();
    PtyOptions options;
    options.stdin_pipe = p.not_ending;
    options.keep_stdin_open = true;
    PtySession s({path(p)}, 25, 80, {}, options);
    std::this_thread::sleep_for(kIdle);
    EXPECT_FALSE(s.wait_exit(0ms)) << "it ended with the pipe still open";
    s.close_stdin();
    expect_end_of_input(s, p);
}

TEST_P(Streams, InputFromAFileOfKeysThatDoNotEndIt) {
    const Program& p = GetParam();
    TempFile keys(p.not_ending);
    PtyOptions options;
    options.stdin_file = keys.name;
    PtySession s({path(p)}, 25, 80, {}, options);
    expect_end_of_input(s, p);
}

TEST_P(Streams, InputFromDevNull) {
    const Program& p = GetParam();
    PtyOptions options;
    options.stdin_file = "/dev/null";
    PtySession s({path(p)}, 25, 80, {}, options);
    expect_end_of_input(s, p);
}

TEST_P(Streams, NoStandardInputAtAll) {
    const Program& p = GetParam();
    PtyOptions options;
    options.stdin_closed = true;
    PtySession s({path(p)}, 25, 80, {}, options);
    expect_end_of_input(s, p);
}

TEST_P(Streams, InputFromTheTerminalThatHangsUp) {
    const Program& p = GetParam();
    PtySession s({path(p)});
    ASSERT_TRUE(shows_its_start(s, p));
    std::this_thread::sleep_for(kIdle);
    s.hang_up();
    auto status = s.wait_exit(kEnds);
    ASSERT_TRUE(status) << "it goes on after the terminal is gone";
    EXPECT_EQ(*status, ExitStatus::killed_by(SIGHUP));
    EXPECT_LT(s.cpu_time(), kCpuBound);
}

// With output that cannot be written (closed, a full device, or a pipe whose reader has left)
// the keys still end the program, with status 74 and one line that says why, and the terminal on
// standard input is handed back; with error closed, as always.
TEST_P(Streams, OutputThatCannotBeWrittenOrErrorClosedTheKeysStillEndIt) {
    const Program& p = GetParam();
    // Standard output closed, to /dev/full, or error closed; and the line on standard error.
    using Case = TableCase<std::string, std::string>;
    const std::string name = p.name;
    const Case cases[] = {
        {"output closed", name + ": cannot write to standard output: it is closed\r\n"},
        {"output full", name + ": cannot write to standard output: No space left on device\r\n"},
        {"output to a pipe whose reader left",
         name + ": cannot write to standard output: Broken pipe\r\n"},
        {"error closed", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        bool output_closed = c.input != "error closed";
        PtyOptions options;
        options.stdout_closed = c.input == "output closed";
        if (c.input == "output full") options.stdout_file = "/dev/full";
        options.stdout_reader_gone = c.input == "output to a pipe whose reader left";
        options.stderr_closed = !output_closed;
        PtySession s({path(p)}, 25, 80, {}, options);
        // Keys typed before the program has the terminal would be echoed by the terminal itself.
        ASSERT_TRUE(s.wait_until([&] { return raw_mode_set(s); }, kWait));
        if (!output_closed) {
            ASSERT_TRUE(shows_its_start(s, p));
        }
        type(s, {p.not_ending});
        type(s, p.ending);
        auto status = s.wait_exit(kWait);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, ExitStatus::exited_with(output_closed ? 74 : p.status));
        EXPECT_EQ(termios_differences(s.termios_at_start(), s.termios_now()), "");
        if (output_closed) {
            EXPECT_EQ(s.raw_output(), c.expected);
        } else {
            EXPECT_TRUE(s.terminal().cursor().visible);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllEleven, Streams, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// A crash on a full stack: the handler runs on a stack of its own, hands the terminal back and
// says what happened.
// Under the address sanitizer the fault is left to the program's handler, and the sanitizer
// sets up no signal stack of its own, so that the program's is the one that counts.
TEST(StackOverflow, HandsTheTerminalBack) {
    PtySession s({STACK_OVERFLOW_PROGRAM}, 25, 80,
                 {{"ASAN_OPTIONS", "handle_segv=0:use_sigaltstack=0"}});
    ASSERT_TRUE(s.wait_for_text(10, "Any key fills the stack", kWait))
        << s.terminal().screen_text();
    s.send("a");
    auto status = s.wait_exit(kWait);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, ExitStatus::killed_by(SIGSEGV));
    EXPECT_EQ(termios_differences(s.termios_at_start(), s.termios_now()), "");
    EXPECT_TRUE(s.terminal().cursor().visible);
    // The hand-back left the cursor where the program's stood, (12, 5): the line starts there.
    EXPECT_EQ(s.terminal().row_text(12).find("stack_overflow_program: crashed"), 5u)
        << s.terminal().screen_text();
    EXPECT_NE(s.terminal().row_text(10).find("Any key fills the stack"), std::string::npos);
    const std::string& raw = s.raw_output();
    EXPECT_EQ(raw.substr(end_of_restore(raw)),
              "stack_overflow_program: crashed (SIGSEGV: a bad memory access)\r\n");
}

}  // namespace
}  // namespace e2e
