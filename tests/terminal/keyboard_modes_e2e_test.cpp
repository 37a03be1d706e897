// The keyboard modes of the terminal, end to end: keytest on a pseudo-terminal whose emulator
// answers the firmware's queries as kitty, as xterm, as a terminal with neither, or not at all.
// What the terminal sends that is not a key never reaches the program, and every end hands the
// modes back.
#include <signal.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cursor_styles.hpp"
#include "printable.hpp"
#include "pty_session.hpp"
#include "table_case.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Longer than the Esc delay: whatever the program holds has been settled by then.
constexpr Millis kSettle = 80ms;
// Longer than the longest the program holds bytes (a string that never ends).
constexpr Millis kPastHoldBound = 400ms;

constexpr std::string_view kKittyPush = "\x1b[>31u";
constexpr std::string_view kKittyPop = "\x1b[<u";
constexpr std::string_view kXtermSet =
    "\x1b[?1036;67;1035;66s\x1b[?1036h\x1b[?67l\x1b[?1035l\x1b[?66h\x1b[>4;2m";
constexpr std::string_view kXtermRestore = "\x1b[>4m\x1b[?1036;67;1035;66r";

std::string keytest() {
    return BIN_DIR "/keytest";
}

// keytest on the terminal with its start screen shown and the answer to the queries taken.
struct Keytest {
    explicit Keytest(PtyOptions options = {}) : s({keytest()}, 25, 80, {}, options) {
        EXPECT_TRUE(s.wait_for_text(0, "Collaudo della tua Tastiera", kWait))
            << s.terminal().screen_text();
        if (options.kitty_keyboard) {
            EXPECT_TRUE(s.wait_until([&] { return s.keyboard_flags() == 31; }, kWait));
        }
        if (options.xterm) {
            EXPECT_TRUE(s.wait_until(
                [&] { return s.raw_output().find(kXtermSet) != std::string::npos; }, kWait));
        }
        s.pump(kSettle);
    }
    bool shows(std::string_view message) { return s.wait_for_text(23, message, kWait); }
    PtySession s;
};

PtyOptions kitty() {
    PtyOptions options;
    options.kitty_keyboard = true;
    return options;
}

PtyOptions xterm() {
    PtyOptions options;
    options.xterm = true;
    return options;
}

struct Terminal {
    const char* name;
    PtyOptions options;
};
void PrintTo(const Terminal& terminal, std::ostream* os) {
    *os << terminal.name;
}

const Terminal kTerminals[] = {{"kitty", kitty()}, {"xterm", xterm()}, {"other", {}}};

// Strings and replies a terminal sends, each sent as one write after a key: nothing of them
// reaches the program, the screen stays as the key left it, and the next key counts.
TEST(TerminalStrings, NeverReachTheProgram) {
    const std::string table[] = {
        "\x1b]11;rgb:0000/0000/0000\x07",                // OSC, ended by BEL
        "\x1b]10;rgb:ffff/ffff/ffff\x1b\\",              // OSC, ended by ST
        "\x1b]52;c;" + std::string(2000, 'Q') + "\x07",  // a long one
        "\x1bP>|XTerm(379)\x1b\\",                       // DCS
        "\x1bP1$r0;1m\x1b\\",
        "\x1b_Gi=31;OK\x1b\\",                        // APC
        "\x1b^privacy\x1b\\",                         // PM
        "\x1bXstring\x1b\\",                          // SOS
        "\x1b[?65;1;2;6;9;15;16;17;18;21;22;28;29c",  // primary device attributes
        "\x1b[>41;379;0c",                            // secondary
        "\x1b[24;80R",                                // cursor position
        "\x1b[?31u",                                  // keyboard protocol flags
        "\x1b[?1036;1$y",                             // mode report
    };
    for (const Terminal& terminal : {kTerminals[0], kTerminals[2]}) {
        Keytest k(terminal.options);
        for (const std::string& reply : table) {
            SCOPED_TRACE(std::string(terminal.name) + ": " + reply.substr(1, 20));
            k.s.send("a");
            ASSERT_TRUE(k.shows("Lettera Minuscola ~a~")) << k.s.terminal().screen_text();
            std::string before = k.s.terminal().screen_text();
            k.s.send(reply);
            k.s.pump(kSettle);
            EXPECT_EQ(k.s.terminal().screen_text(), before);
            k.s.send("\x1bOP");
            EXPECT_TRUE(k.shows("Premuto il Tasto Funzione <F1>")) << k.s.terminal().screen_text();
        }
    }
}

TEST(TerminalStrings, SplitAtEveryByteNeverReachTheProgram) {
    const std::string reply = "\x1b]11;rgb:1a1a/2b2b/3c3c\x1b\\\x1b[?62;22c";
    Keytest k;
    k.s.send("a");
    ASSERT_TRUE(k.shows("Lettera Minuscola ~a~"));
    std::string before = k.s.terminal().screen_text();
    for (char c : reply) {
        k.s.send(std::string(1, c));
        k.s.pump(Millis{2});
    }
    k.s.pump(kSettle);
    EXPECT_EQ(k.s.terminal().screen_text(), before);
    k.s.send("\x1bOP");
    EXPECT_TRUE(k.shows("Premuto il Tasto Funzione <F1>")) << k.s.terminal().screen_text();
}

// A string that never ends gives the keyboard back; one short enough to have been typed (Esc
// then ] by a person, then keys) is read as its keys.
TEST(TerminalStrings, UnterminatedGiveTheKeyboardBack) {
    Keytest k;
    k.s.send("\x1b]52;c;" + std::string(200, 'Q'));
    k.s.pump(kPastHoldBound);
    k.s.send("z");
    EXPECT_TRUE(k.shows("Lettera Minuscola ~z~")) << k.s.terminal().screen_text();
    EXPECT_EQ(k.s.terminal().screen_text().find("~Q~"), std::string::npos);

    k.s.send("\x1b]");
    k.s.pump(Millis{20});
    k.s.send("b");
    EXPECT_TRUE(k.shows("Lettera Minuscola ~b~")) << k.s.terminal().screen_text();
}

// Keys typed before the terminal has answered come in its plain encoding and all count.
TEST(KeyboardModes, NoKeyTypedWhileTheProgramFindsOutIsLost) {
    PtySession s({keytest()}, 25, 80, {}, kitty());
    s.send("xy");  // before the program's queries have even been read by the terminal
    ASSERT_TRUE(s.wait_for_text(23, "Lettera Minuscola ~y~", kWait)) << s.terminal().screen_text();
    ASSERT_TRUE(s.wait_until([&] { return s.keyboard_flags() == 31; }, kWait));
    s.send("\x1b[122;;122u\x1b[122;1:3u");  // z, now in the keyboard protocol
    EXPECT_TRUE(s.wait_for_text(23, "Lettera Minuscola ~z~", kWait)) << s.terminal().screen_text();
}

TEST(KeyboardModes, EachTerminalGetsTheModesItOffers) {
    for (const Terminal& terminal : kTerminals) {
        SCOPED_TRACE(terminal.name);
        Keytest k(terminal.options);
        const std::string& out = k.s.raw_output();
        EXPECT_TRUE(out.starts_with("\x1b[?u\x1b[>c\x1bP$q q\x1b\\\x1b[c"))
            << "the queries come first";
        bool is_kitty = std::string(terminal.name) == "kitty";
        bool is_xterm = std::string(terminal.name) == "xterm";
        EXPECT_EQ(out.find(kKittyPush) != std::string::npos, is_kitty);
        EXPECT_EQ(out.find(kXtermSet) != std::string::npos, is_xterm);
    }
    // A terminal that never answers is asked nothing more, and the program goes on.
    PtyOptions silent;
    silent.answer_queries = false;
    Keytest k(silent);
    k.s.send("a");
    EXPECT_TRUE(k.shows("Lettera Minuscola ~a~"));
    EXPECT_EQ(k.s.raw_output().find(kKittyPush), std::string::npos);
    EXPECT_EQ(k.s.raw_output().find(kXtermSet), std::string::npos);
}

// The keys the keyboard protocol brings, through the whole program.
TEST(KeyboardModes, KittyGivesThePcKeys) {
    // Rows of {the key's events, the message keytest shows}.
    using Case = TableCase<std::string, const char*>;
    const Case table[] = {
        // Alt+keypad 6 5, NumLock on
        {"\x1b[57443;129u\x1b[57405;131;54u\x1b[57405;131:3u\x1b[57404;131;53u\x1b[57404;131:3u"
         "\x1b[57443;131:3u",
         "Lettera Maiuscola ~A~"},
        // Alt+keypad 1 3 0, NumLock off
        {"\x1b[57443u\x1b[57400;3u\x1b[57402;3u\x1b[57399;3u\x1b[57443;3:3u",
         "ALT-<NumeroTasto> con Simbolo ~\u00e9~"},
        {"\x1b[57442u\x1b[13;5u\x1b[13;5:3u\x1b[57442;5:3u", "Line Feed"},  // Ctrl+Enter
        {"\x1b[57406;129;55u\x1b[57406;129:3u", "Standard Numerico ~7~"},   // keypad 7, NumLock
        {"\x1b[57423u\x1b[57423;1:3u", "Funzionale <Home>"},                // keypad 7
        {"\x1b[57441u\x1b[97:65;2;65u\x1b[57441;2:3u\x1b[97;1:3u", "Lettera Maiuscola ~A~"},
        {"\x1b[R\x1b[1;1:3R", "Funzione <F3>"},
    };
    Keytest k(kitty());
    for_each_row(table, [&](const Case& c) {
        k.s.send("\x1b[P\x1b[1;1:3P");  // F1, to see the next message come
        ASSERT_TRUE(k.shows("Funzione <F1>"));
        k.s.send(c.input);
        EXPECT_TRUE(k.shows(c.expected)) << k.s.terminal().screen_text();
    });
    k.s.send("\x1b[27u\x1b[27;1:3u");  // Esc, at once
    EXPECT_TRUE(k.s.wait_for_text(23, "Hai premuto ~Esc~", kWait)) << k.s.terminal().screen_text();
}

// Every end puts back what was set: the keyboard protocol's flags popped, xterm's modes reset,
// before the cursor and its shape, the last bytes written.
class ModesAfterEnd : public ::testing::TestWithParam<std::tuple<Terminal, int>> {};

TEST_P(ModesAfterEnd, AreHandedBack) {
    auto [terminal, sig] = GetParam();
    Keytest k(terminal.options);
    if (sig == 0) {
        k.s.send("\x1b[27u");  // Esc
        ASSERT_TRUE(k.s.wait_for_text(23, "Hai premuto ~Esc~", kWait));
        k.s.send("\r");
    } else {
        k.s.signal(sig);
    }
    auto status = k.s.wait_exit(kWait);
    ASSERT_TRUE(status);
    const std::string& out = k.s.raw_output();
    bool is_kitty = std::string(terminal.name) == "kitty";
    std::string tail(is_kitty ? kKittyPop : kXtermRestore);
    EXPECT_EQ(end_of_restore(out), out.size());
    EXPECT_NE(out.rfind(tail), std::string::npos);
    EXPECT_GT(out.rfind(tail), out.rfind(is_kitty ? kKittyPush : kXtermSet));
    if (is_kitty) {
        EXPECT_EQ(k.s.keyboard_flags(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ModesAfterEnd,
    ::testing::Combine(::testing::Values(Terminal{"kitty", kitty()}, Terminal{"xterm", xterm()}),
                       ::testing::Values(0, SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT)),
    [](const auto& info) {
        int sig = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).name) + "_" +
               (sig == 0 ? "exit" : sigabbrev_np(sig));
    });

// A stop from the shell hands the modes back; on return they are asked for again.
TEST(KeyboardModes, AreHandedBackForAStopAndSetAgainOnReturn) {
    Keytest k(kitty());
    const std::string& out = k.s.raw_output();
    std::size_t pushed = out.rfind(kKittyPush);
    k.s.signal(SIGTSTP);
    ASSERT_TRUE(
        k.s.wait_until([&] { return out.find(kKittyPop, pushed) != std::string::npos; }, kWait));
    std::size_t popped = out.find(kKittyPop, pushed);
    k.s.signal(SIGCONT);
    ASSERT_TRUE(
        k.s.wait_until([&] { return out.find(kKittyPush, popped) != std::string::npos; }, kWait));
    EXPECT_EQ(k.s.keyboard_flags(), 31u);
    k.s.send("\x1b[97;;97u\x1b[97;1:3u");
    EXPECT_TRUE(k.shows("Lettera Minuscola ~a~")) << k.s.terminal().screen_text();
}

// The terminal's answer as a slow terminal sends it: the first piece in one write, this long after
// the queries were seen, then the rest a byte at a time with this gap.
struct SlowAnswer {
    Millis after;
    std::string first;
    Millis gap;
    std::string rest;
};
std::ostream& operator<<(std::ostream& os, const SlowAnswer& a) {
    return os << a.after.count() << "ms, " << ::testing::PrintToString(a.first) << ", then "
              << a.gap.count() << "ms a byte";
}

void send_slowly(PtySession& s, const SlowAnswer& answer) {
    std::this_thread::sleep_for(answer.after);
    s.send(answer.first);
    for (char byte : answer.rest) {
        std::this_thread::sleep_for(answer.gap);
        s.send(std::string(1, byte));
    }
}

// `program` on a local terminal that answers nothing by itself, once its queries have gone out.
std::unique_ptr<PtySession> asked_on_silent_terminal(const std::string& program) {
    PtyOptions options;
    options.answer_queries = false;
    auto s = std::make_unique<PtySession>(std::vector<std::string>{BIN_DIR "/" + program}, 25, 80,
                                          PtySession::Env{{"SSH_CONNECTION", ""}, {"SSH_TTY", ""}},
                                          options);
    EXPECT_TRUE(
        s->wait_until([&] { return s->raw_output().find("\x1b[c") != std::string::npos; }, kWait));
    return s;
}

const std::string kXtermAnswer = "\x1b[>41;390;0c\x1b[?65;1;2;6;9;15;16;17;18;21;22;28;29c";

// A reply sent slowly, a byte at a time with pauses longer than the Esc delay, is a reply all
// the same: none of its bytes reaches the program (keymenu beeps at a key it refuses, and ends on
// Esc and on q). Its first bytes may come apart too, and it may begin late, while the answer is
// awaited.
TEST(SlowReplies, AreNeverReadAsKeys) {
    const SlowAnswer cases[] = {
        {0ms, "\x1b[", 40ms, ">0;100;0c\x1b[?65;1;2;6;9;15;16;17;18;21;22;28;29c"},
        {0ms, "\x1b", 40ms, "[>0;100;0c\x1b[?62;22c"},
        {0ms, "\x1b", 100ms, "P1$r2 q\x1b\\\x1b[?62;22c"},  // the cursor style, then the rest
        {0ms, "\x1b", 300ms, "[?1;2c"},
        {200ms, "\x1b", 60ms, kXtermAnswer.substr(1)},
    };
    for (const SlowAnswer& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        std::unique_ptr<PtySession> session = asked_on_silent_terminal("keymenu");
        PtySession& s = *session;
        send_slowly(s, c);
        s.pump(kSettle);
        EXPECT_FALSE(s.wait_exit(0ms)) << "a byte of the reply was read as Esc or q";
        s.send("q");
        auto status = s.wait_exit(kWait);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, ExitStatus::exited_with(81));
        EXPECT_EQ(s.raw_output().find('\a'), std::string::npos) << "a byte was refused as a key";
    }
}

// A program that ends before the terminal has answered reads the answer to its end, however
// slowly it comes, and drops it: nothing of it is left for the shell as typing (rowcol ends on
// its one key).
TEST(SlowReplies, AreReadToTheirEndBeforeTheShellGetsTheTerminal) {
    const SlowAnswer cases[] = {
        {200ms, "\x1b", 60ms, kXtermAnswer.substr(1)},
        {0ms, "\x1b", 100ms, "P1$r2 q\x1b\\\x1b[?62;22c"},
        {0ms, "\x1b", 300ms, "[?1;2c"},
    };
    for (const SlowAnswer& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        std::unique_ptr<PtySession> session = asked_on_silent_terminal("rowcol");
        PtySession& s = *session;
        s.send("x");
        send_slowly(s, c);
        auto status = s.wait_exit(kWait);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, ExitStatus::exited_with('x'));
        EXPECT_EQ(::testing::PrintToString(s.unread_input()), "\"\"");
    }
}

// The cursor's style, by whether the terminal answers its query with the user's style (set on
// it before the program starts), answers only the others (as urxvt, st, alacritty, konsole, tmux
// and screen do), or answers nothing; and by whether the program shows its cursor (digitfield)
// or keeps it hidden until its end (keytest, rowcol). The PC's underline is set only while the
// cursor shows and only where the terminal said which style to put back, and the hand-back puts
// back that one (a reported 1 as 0, the terminal's default): the user's style is the terminal's
// after every program.
TEST(CursorStyle, IsSetOnlyWhereTheTerminalReportedItAndPutBackExactly) {
    enum class Answers { style, others, nothing };
    struct Input {
        const char* program;
        const char* style_before;  // set on the terminal before the program starts ("": none)
        Answers answers;
    };
    struct Expected {
        std::string while_running;  // the styles set before the hand-back
        std::string hand_back;      // the style the hand-back puts back
        CursorShape shape;          // the terminal's cursor after the end
        bool blink;
    };
    using Case = TableCase<Input, Expected>;
    const std::string underline = "\x1b[3 q";
    const Case cases[] = {
        {{"digitfield", "\x1b[6 q", Answers::style},
         {underline, "\x1b[6 q", CursorShape::bar, false}},
        {{"digitfield", "\x1b[6 q", Answers::others}, {"", "", CursorShape::bar, false}},
        {{"digitfield", "\x1b[6 q", Answers::nothing}, {"", "", CursorShape::bar, false}},
        {{"digitfield", "\x1b[4 q", Answers::style},
         {underline, "\x1b[4 q", CursorShape::underline, false}},
        // The emulator's own style, a blinking block, reported as 1: put back as the default.
        {{"digitfield", "", Answers::style}, {underline, "\x1b[0 q", CursorShape::block, true}},
        {{"keytest", "\x1b[6 q", Answers::style}, {"", "", CursorShape::bar, false}},
        {{"keytest", "\x1b[6 q", Answers::others}, {"", "", CursorShape::bar, false}},
        {{"keytest", "\x1b[6 q", Answers::nothing}, {"", "", CursorShape::bar, false}},
        {{"rowcol", "\x1b[6 q", Answers::style}, {"", "", CursorShape::bar, false}},
        {{"rowcol", "\x1b[6 q", Answers::others}, {"", "", CursorShape::bar, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input.program) + ", style " +
                     ::testing::PrintToString(std::string(c.input.style_before)) + ", answers " +
                     std::to_string(static_cast<int>(c.input.answers)));
        PtyOptions options;
        options.answer_queries = c.input.answers != Answers::nothing;
        options.answer_cursor_style = c.input.answers == Answers::style;
        PtySession s({std::string(BIN_DIR "/") + c.input.program}, 25, 80, {}, options);
        s.feed_emulator(c.input.style_before);  // before the program's queries are read
        ASSERT_TRUE(s.wait_until([&] { return s.raw_output().find("\x1b[c") != std::string::npos; },
                                 kWait));
        // Past the wait for an answer that does not come, where a lone Esc waits longer.
        s.pump(c.input.answers == Answers::nothing ? kPastHoldBound : kSettle);
        s.send("\x1b");
        std::this_thread::sleep_for(kSettle);
        if (std::string_view(c.input.program) == "keytest") s.send("x");  // after Esc, the last key
        ASSERT_TRUE(s.wait_exit(kWait));
        std::string_view out = s.raw_output();
        std::size_t shown = out.rfind("\x1b[?25h");
        ASSERT_NE(shown, std::string::npos);
        EXPECT_EQ(printable(cursor_styles_set(out.substr(0, shown))),
                  printable(c.expected.while_running));
        EXPECT_EQ(printable(std::string(out.substr(shown + 6, end_of_restore(out) - shown - 6))),
                  printable(c.expected.hand_back));
        CursorState cursor = s.terminal().cursor();
        EXPECT_EQ(cursor.shape, c.expected.shape);
        EXPECT_EQ(cursor.blink, c.expected.blink);
    }
}

}  // namespace
}  // namespace e2e
