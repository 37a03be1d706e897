// Every way a program can end hands the terminal back: its modes as they were, the cursor
// visible where the program's cursor stood, the picture left on screen, and nothing written
// after the restore. Also the terminal changing size under a program, keys from a pipe and an
// output that is not a terminal.
#include <signal.h>

#include <chrono>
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

struct Program {
    const char* name;
    int ready_row;               // a row that shows once the program waits for its first key
    const char* ready_text;      // and a text on it
    int cursor_row, cursor_col;  // where its cursor stands then
};

void PrintTo(const Program& program, std::ostream* os) {
    *os << program.name;
}

const Program kPrograms[] = {
    {"rowcol", 10, "Sto scrivendo sulla riga 10, colonna20", 10, 60},
    {"keytest", 0, "Collaudo della tua Tastiera", 23, 69},
};

std::string path(const char* name) {
    return std::string(BIN_DIR "/") + name;
}

// The terminal as the program must leave it after a key or a signal: its modes, the cursor
// visible where the program's stood, the picture.
void expect_handed_back(const PtySession& s, const Program& p) {
    EXPECT_EQ(termios_differences(s.termios_at_start(), s.termios_now()), "");
    CursorState c = s.terminal().cursor();
    EXPECT_TRUE(c.visible);
    EXPECT_EQ(c.row, p.cursor_row);
    EXPECT_EQ(c.col, p.cursor_col);
    EXPECT_NE(s.terminal().row_text(p.ready_row).find(p.ready_text), std::string::npos)
        << "the picture is gone:\n"
        << s.terminal().screen_text();
}

class EndBySignal : public ::testing::TestWithParam<std::tuple<Program, int>> {};

TEST_P(EndBySignal, HandsTheTerminalBackAndEndsByThatSignal) {
    auto [program, sig] = GetParam();
    PtySession s({path(program.name)});
    ASSERT_TRUE(s.wait_for_text(program.ready_row, program.ready_text, kWait))
        << s.terminal().screen_text();
    s.signal(sig);
    auto status = s.wait_exit(kWait);
    ASSERT_TRUE(status) << "still running after " << strsignal(sig);
    EXPECT_EQ(*status, ExitStatus::killed_by(sig));
    expect_handed_back(s, program);
    EXPECT_EQ(end_of_restore(s.raw_output()), s.raw_output().size()) << "bytes after the restore";
}

// A signal that comes before the terminal has answered the queries: the answer, still on its way,
// is read before the terminal is handed back, never echoed into the shell by the terminal's own
// modes (`^[[?64;1;2c` after the picture).
TEST(EndBySignalEarly, TheTerminalsAnswerOnItsWayIsReadFirst) {
    for (int sig : {SIGTERM, SIGHUP, SIGUSR1}) {
        SCOPED_TRACE(strsignal(sig));
        PtyOptions options;
        options.answer_queries = false;
        const Program& rowcol = kPrograms[0];
        PtySession s({path(rowcol.name)}, 25, 80, {}, options);
        ASSERT_TRUE(s.wait_for_text(rowcol.ready_row, rowcol.ready_text, kWait))
            << s.terminal().screen_text();
        s.signal(sig);
        // Past the moment an end that did not wait would have handed the terminal back.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s.send("\x1b[?64;1;2c");
        auto status = s.wait_exit(kWait);
        ASSERT_TRUE(status) << "still running after " << strsignal(sig);
        EXPECT_EQ(*status, ExitStatus::killed_by(sig));
        expect_handed_back(s, rowcol);
        EXPECT_EQ(s.raw_output().substr(end_of_restore(s.raw_output())), "")
            << "bytes after the restore";
    }
}

// The name of a signal in a test's name: TERM, RTMIN ...
std::string signal_name(int sig) {
    if (sig == SIGRTMIN) return "RTMIN";
    if (sig == SIGRTMAX) return "RTMAX";
    return sigabbrev_np(sig);
}

// Every signal whose default action ends the process, one row each, sent from outside: the
// faults' signals too, which then say no line of a crash.
INSTANTIATE_TEST_SUITE_P(
    Signals, EndBySignal,
    ::testing::Combine(::testing::ValuesIn(kPrograms),
                       ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS,
                                         SIGFPE, SIGPIPE, SIGILL, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ,
                                         SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGPWR,
                                         SIGSTKFLT, SIGIO, SIGRTMIN, SIGRTMAX)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" +
               signal_name(std::get<1>(info.param));
    });

// How a program of one's own (tests/terminal/ending_program.cpp, its arguments the way it ends)
// ends.
struct Ended {
    ExitStatus status;
    bool final_frame;   // the frame drawn after the last key is shown
    std::string after;  // what comes after the hand-back (standard error is the terminal)
};
using Ending = TableCase<std::vector<std::string>, Ended>;

// Every way a program ends hands the terminal back: through the library, past it (std::exit,
// quick_exit), a return from run(), an exception (its message with its control bytes shown),
// and a crash, which says what happened after the hand-back and ends by its signal.
TEST(ExitPaths, EachHandsTheTerminalBackAndKeepsItsStatus) {
    const Ending endings[] = {
        {{"exit_program", "5"}, {ExitStatus::exited_with(5), true, ""}},
        {{"exit", "3"}, {ExitStatus::exited_with(3), true, ""}},
        {{"quick_exit", "4"}, {ExitStatus::exited_with(4), true, ""}},
        {{"return"}, {ExitStatus::exited_with(0), true, ""}},
        {{"throw"},
         {ExitStatus::exited_with(70), true,
          "ending_program: boom \\x1b]0;PWNED\\x07\\x1b[2J\\x1b[?1049h\r\n"}},
        {{"abort"},
         {ExitStatus::killed_by(SIGABRT), false,
          "ending_program: crashed (SIGABRT: the program aborted)\r\n"}},
        {{"raise", std::to_string(SIGSEGV)},
         {ExitStatus::killed_by(SIGSEGV), false,
          "ending_program: crashed (SIGSEGV: a bad memory access)\r\n"}},
        {{"raise", std::to_string(SIGBUS)},
         {ExitStatus::killed_by(SIGBUS), false,
          "ending_program: crashed (SIGBUS: a memory access the hardware cannot make)\r\n"}},
        {{"raise", std::to_string(SIGFPE)},
         {ExitStatus::killed_by(SIGFPE), false,
          "ending_program: crashed (SIGFPE: an arithmetic error, such as a division by zero)\r\n"}},
        {{"raise", std::to_string(SIGILL)},
         {ExitStatus::killed_by(SIGILL), false,
          "ending_program: crashed (SIGILL: an illegal instruction)\r\n"}},
        {{"raise", std::to_string(SIGTRAP)},
         {ExitStatus::killed_by(SIGTRAP), false,
          "ending_program: crashed (SIGTRAP: a breakpoint or trap instruction)\r\n"}},
        {{"raise", std::to_string(SIGSYS)},
         {ExitStatus::killed_by(SIGSYS), false,
          "ending_program: crashed (SIGSYS: a bad system call)\r\n"}},
        // Not a fault: it ends as from outside, with no line.
        {{"raise", std::to_string(SIGUSR1)}, {ExitStatus::killed_by(SIGUSR1), false, ""}},
    };
    for_each_row(endings, [](const Ending& row) {
        const Ended& e = row.expected;
        std::vector<std::string> argv{ENDING_PROGRAM};
        argv.insert(argv.end(), row.input.begin(), row.input.end());
        PtySession s(argv, 25, 80, {{"ASAN_OPTIONS", "handle_abort=0"}});
        ASSERT_TRUE(s.wait_for_text(10, "Any key ends it", kWait)) << s.terminal().screen_text();
        s.send("a");
        auto status = s.wait_exit(kWait);
        ASSERT_TRUE(status) << "still running";
        EXPECT_EQ(*status, e.status);
        EXPECT_EQ(termios_differences(s.termios_at_start(), s.termios_now()), "");
        EXPECT_TRUE(s.terminal().cursor().visible);
        EXPECT_NE(s.terminal().row_text(10).find("Any key ends it"), std::string::npos)
            << s.terminal().screen_text();
        if (e.final_frame) {
            EXPECT_NE(s.terminal().row_text(12).find("the final frame"), std::string::npos)
                << s.terminal().screen_text();
        }
        const std::string& raw = s.raw_output();
        std::size_t end = end_of_restore(raw);
        ASSERT_NE(end, std::string::npos) << "no hand-back";
        EXPECT_EQ(raw.substr(end), e.after);
    });
}

// A Ctrl+C typed after the hand-back, while the process is still ending (here in a handler of
// the program's own that waits for it), leaves the status the program chose.
TEST(ExitPaths, ACtrlCTypedAsTheProcessEndsLeavesItsStatus) {
    using Case = TableCase<std::vector<std::string>, int>;
    const Case cases[] = {
        {{"exit_program", "5"}, 5},
        {{"exit", "3"}, 3},
        {{"throw"}, 70},
    };
    for_each_row(cases, [](const Case& c) {
        std::vector<std::string> argv{ENDING_PROGRAM, "--wait-at-exit"};
        argv.insert(argv.end(), c.input.begin(), c.input.end());
        PtySession s(argv);
        ASSERT_TRUE(s.wait_for_text(10, "Any key ends it", kWait)) << s.terminal().screen_text();
        s.send("a");
        ASSERT_TRUE(s.wait_until(
            [&] { return s.raw_output().find("waiting for Ctrl+C") != std::string::npos; }, kWait));
        s.send("\x03");
        auto status = s.wait_exit(kWait);
        ASSERT_TRUE(status) << "still running";
        EXPECT_EQ(*status, ExitStatus::exited_with(c.expected));
    });
}

// Whether the terminal shows the notice that it is too small for the picture.
bool notice_shown(const PtySession& s) {
    return s.terminal().screen_text().find("80x25") != std::string::npos;
}

class Ends : public ::testing::TestWithParam<Program> {};

TEST_P(Ends, AtTheEndOfItsInputWithOneLineOnStandardError) {
    const Program& program = GetParam();
    PtyOptions options;
    options.stdin_pipe = "";
    PtySession s({path(program.name)}, 25, 80, {}, options);
    auto status = s.wait_exit(kWait);
    ASSERT_TRUE(status) << "it waits for input that will never come";
    EXPECT_EQ(*status, ExitStatus::exited_with(1));
    // The message follows the restore, so the cursor and the picture move on as in any shell.
    EXPECT_EQ(termios_differences(s.termios_at_start(), s.termios_now()), "");
    EXPECT_TRUE(s.terminal().cursor().visible);
    std::string after = s.raw_output().substr(end_of_restore(s.raw_output()));
    EXPECT_EQ(after, std::string(program.name) + ": end of input: no key left to read\r\n");
}

TEST_P(Ends, WhenTheTerminalHangsUp) {
    const Program& program = GetParam();
    PtySession s({path(program.name)});
    ASSERT_TRUE(s.wait_for_text(program.ready_row, program.ready_text, kWait));
    s.hang_up();
    auto status = s.wait_exit(kWait);
    EXPECT_TRUE(status) << "it goes on after the terminal is gone";
}

TEST_P(Ends, ShowsANoticeInASmallTerminalAndThePictureOnceItIsLargeEnough) {
    const Program& program = GetParam();
    PtySession s({path(program.name)}, 10, 40);
    ASSERT_TRUE(s.wait_until([&] { return notice_shown(s); }, kWait)) << s.terminal().screen_text();
    s.send("a");  // waits in the terminal until the picture can be seen
    s.resize(25, 80);
    ASSERT_TRUE(s.wait_for_text(program.ready_row, program.ready_text, kWait))
        << s.terminal().screen_text();
    // The key typed while the notice showed counts once the picture is there.
    if (std::string(program.name) == "rowcol") {
        auto status = s.wait_exit(kWait);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, ExitStatus::exited_with(97));
    } else {
        EXPECT_TRUE(s.wait_for_text(23, "Lettera Minuscola ~a~", kWait))
            << s.terminal().screen_text();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Ends, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// An ESC read just before the terminal became too small waits with the other keys: it counts
// only once the picture can be seen again, so the full repaint still shows the instructions
// that the Esc then clears.
TEST(Resize, AnEscReadAsTheTerminalShrinksWaitsUntilThePictureIsBack) {
    PtySession s({path("keytest")});
    ASSERT_TRUE(s.wait_for_text(15, "Premi ~Esc~  per terminare", kWait))
        << s.terminal().screen_text();
    s.send("\x1b");
    s.resize(10, 40);
    ASSERT_TRUE(s.wait_until([&] { return notice_shown(s); }, kWait)) << s.terminal().screen_text();
    std::this_thread::sleep_for(300ms);  // far past the Esc delay
    s.resize(25, 80);
    ASSERT_TRUE(s.wait_for_text(23, "Hai premuto ~Esc~", kWait)) << s.terminal().screen_text();
    const std::string& raw = s.raw_output();
    std::string repaint = raw.substr(raw.rfind("\x1b[2J"));
    EXPECT_NE(repaint.find("Premi ~Esc~  per terminare"), std::string::npos)
        << "the Esc counted while the notice showed";
}

// While the notice shows, input is read and decoded as it comes, and the keys wait for the
// picture: a lone Esc is Esc by its own timing, not Alt with the key typed after it.
TEST(TooSmall, KeysTypedWhileTheNoticeShowsAreDecodedAsTheyCome) {
    PtySession s({path("keytest")}, 10, 40, {{"SSH_CONNECTION", ""}, {"SSH_TTY", ""}});
    ASSERT_TRUE(s.wait_until([&] { return notice_shown(s); }, kWait)) << s.terminal().screen_text();
    s.send("\x1b");
    std::this_thread::sleep_for(300ms);  // far past the Esc delay
    s.send("x");
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(s.wait_exit(0ms)) << "a key reached the program while the notice showed";
    s.resize(25, 80);
    auto status = s.wait_exit(kWait);
    ASSERT_TRUE(status) << "Esc, then x did not end keytest:\n" << s.terminal().screen_text();
    EXPECT_EQ(*status, ExitStatus::exited_with('x'));
}

// The notice names its way out: Ctrl+C, in the legacy form or the keyboard protocol's, ends the
// program with the terminal handed back, status 130 and one line; the keys before it are held.
TEST(TooSmall, CtrlCAtTheNoticeEndsTheProgram) {
    // Whether the terminal has the kitty keyboard protocol, and the bytes of Ctrl+C then.
    using Case = TableCase<bool, std::string>;
    const Case cases[] = {{false, "\x03"}, {true, "\x1b[99;5u"}};
    for_each_row(cases, [](const Case& c) {
        PtyOptions options;
        options.kitty_keyboard = c.input;
        PtySession s({path("keytest")}, 10, 40, {}, options);
        ASSERT_TRUE(s.wait_until([&] { return notice_shown(s); }, kWait))
            << s.terminal().screen_text();
        EXPECT_NE(s.terminal().screen_text().find("Ctrl+C"), std::string::npos)
            << s.terminal().screen_text();
        if (c.input) {
            ASSERT_TRUE(s.wait_until([&] { return s.keyboard_flags() != 0; }, kWait));
        }
        s.send("a");
        s.send(c.expected);
        auto status = s.wait_exit(kWait);
        ASSERT_TRUE(status) << "Ctrl+C did not end it";
        EXPECT_EQ(*status, ExitStatus::exited_with(130));
        EXPECT_EQ(termios_differences(s.termios_at_start(), s.termios_now()), "");
        EXPECT_TRUE(s.terminal().cursor().visible);
        EXPECT_EQ(s.keyboard_flags(), 0u);
        const std::string& raw = s.raw_output();
        EXPECT_EQ(raw.substr(end_of_restore(raw)),
                  "keytest: ended with Ctrl+C while the terminal was too small\r\n");
    });
}

// A terminal that hangs up while the notice shows ends the program, also where the terminal is
// not its controlling terminal and no SIGHUP comes.
TEST(TooSmall, AHangUpEndsTheProgram) {
    PtyOptions options;
    options.controlling_terminal = false;
    PtySession s({path("rowcol")}, 10, 40, {}, options);
    ASSERT_TRUE(s.wait_until([&] { return notice_shown(s); }, kWait)) << s.terminal().screen_text();
    s.send("a");
    std::this_thread::sleep_for(100ms);
    s.hang_up();
    auto status = s.wait_exit(kWait);
    ASSERT_TRUE(status) << "it goes on after the terminal is gone";
    EXPECT_EQ(*status, ExitStatus::exited_with(1));
}

// In a terminal larger than 80x25, nothing is drawn beyond column 80 or row 25: keytest's blue
// bars (rows 0 and 23) stop at column 80, at the start, after a key and after a resize.
TEST(Resize, NothingIsDrawnBeyondThe80x25Area) {
    PtySession s({path("keytest")}, 30, 120);
    ASSERT_TRUE(s.wait_for_text(0, "Collaudo della tua Tastiera", kWait))
        << s.terminal().screen_text();
    auto drawn_beyond = [&] {
        std::string cells;
        for (int row = 0; row < s.terminal().rows(); ++row) {
            for (int col = row < 25 ? 80 : 0; col < s.terminal().cols(); ++col) {
                Cell cell = s.terminal().cell(row, col);
                if (cell.ch != U' ' || !(cell.bg == Colour::terminal_default())) {
                    cells += "(" + std::to_string(row) + ", " + std::to_string(col) + ") ";
                }
            }
        }
        return cells;
    };
    EXPECT_EQ(drawn_beyond(), "");
    s.send("a");
    ASSERT_TRUE(s.wait_for_text(23, "Lettera Minuscola ~a~", kWait)) << s.terminal().screen_text();
    EXPECT_EQ(drawn_beyond(), "");
    const std::size_t before_resize = s.raw_output().size();
    s.resize(40, 132);
    ASSERT_TRUE(s.wait_until(
        [&] { return s.raw_output().find("\x1b[2J", before_resize) != std::string::npos; }, kWait));
    s.send("b");
    ASSERT_TRUE(s.wait_for_text(23, "Lettera Minuscola ~b~", kWait)) << s.terminal().screen_text();
    EXPECT_EQ(drawn_beyond(), "");
}

// A terminal left non-blocking that does not read for a while: the program waits for it, and
// every repaint and the hand-back get out whole, far beyond what the terminal holds.
TEST(NonBlockingTerminal, ThatReadsSlowlyGetsEveryFrameWhole) {
    PtyOptions options;
    options.nonblocking_terminal = true;
    PtySession s({path("battleship")}, 25, 80, {}, options);
    const textscreen::VideoMemory golden = golden::load("battleship");
    ASSERT_TRUE(s.wait_until([&] { return golden_differences(s, golden).empty(); }, kWait))
        << golden_differences(s, golden);
    // Full repaints, unread: each resize asks for one.
    for (int i = 0; i < 80; ++i) {
        s.resize(i % 2 ? 25 : 26, 80);
        std::this_thread::sleep_for(10ms);
    }
    s.resize(25, 80);
    std::this_thread::sleep_for(100ms);
    s.send("g");
    auto status = s.wait_exit(kWait);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, ExitStatus::exited_with('g'));
    EXPECT_EQ(golden_differences(s, golden), "");
    EXPECT_EQ(end_of_restore(s.raw_output()), s.raw_output().size());
    EXPECT_TRUE(s.terminal().cursor().visible);
}

TEST(Resize, InTheMiddleOfTheKeyLoopRepaintsTheWholePicture) {
    PtySession s({path("keytest")});
    ASSERT_TRUE(s.wait_for_text(0, "Collaudo della tua Tastiera", kWait));
    s.send("a");
    ASSERT_TRUE(s.wait_for_text(23, "Lettera Minuscola ~a~", kWait)) << s.terminal().screen_text();
    s.resize(30, 100);
    s.resize(25, 80);
    s.feed_emulator("\x1b[H\x1b[2Jgarbage left by a terminal that reflowed");
    ASSERT_TRUE(s.wait_for_text(0, "Collaudo della tua Tastiera", kWait))
        << s.terminal().screen_text();
    EXPECT_NE(s.terminal().row_text(23).find("Lettera Minuscola ~a~"), std::string::npos);
    EXPECT_NE(s.terminal().row_text(6).find("~F11~ e ~F12~"), std::string::npos)
        << s.terminal().screen_text();
    s.send("\x1bOP");
    EXPECT_TRUE(s.wait_for_text(23, "Premuto il Tasto Funzione <F1>", kWait))
        << s.terminal().screen_text();
}

TEST(PipedInput, KeysFromAPipeAreDecodedAsTyped) {
    PtyOptions options;
    options.stdin_pipe = "a\x1bOPq";
    PtySession s({path("keymenu")}, 25, 80, {}, options);
    auto status = s.wait_exit(kWait);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, ExitStatus::exited_with(81));
    EXPECT_NE(s.terminal().row_text(12).find("Premuto il Tasto Funzione <F1>"), std::string::npos)
        << s.terminal().screen_text();
    EXPECT_EQ(end_of_restore(s.raw_output()), s.raw_output().size());
}

TEST(OutputNotATerminal, GetsThePlainFinalScreenAndTheTerminalIsHandedBack) {
    PtyOptions options;
    options.stdout_pipe = true;
    PtySession s({path("keytest")}, 25, 80, {}, options);
    // Keys typed before the program has the terminal would be echoed by the terminal itself.
    ASSERT_TRUE(s.wait_until(
        [&] { return !termios_differences(s.termios_at_start(), s.termios_now()).empty(); },
        kWait));
    s.send("a");
    s.send("\x1b");
    // A lone ESC: the next byte comes well after the Esc delay, or ESC x would be Alt+X.
    std::this_thread::sleep_for(300ms);
    s.send("x");
    auto status = s.wait_exit(kWait);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, ExitStatus::exited_with('x'));
    const std::string& text = s.piped_stdout();
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
    EXPECT_NE(text.find("Hai premuto ~Esc~... Premi un tasto qualunque per terminare"),
              std::string::npos)
        << text;
    EXPECT_EQ(s.raw_output(), "");
    EXPECT_EQ(termios_differences(s.termios_at_start(), s.termios_now()), "");
}

}  // namespace
}  // namespace e2e
