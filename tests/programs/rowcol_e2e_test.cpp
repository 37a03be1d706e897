// rowcol as a user sees it in a terminal: its line at row 10, column 20 on a cleared 80x25 area,
// one key, the end with that key's character code and the terminal handed back as it was.
#include <signal.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cursor_styles.hpp"
#include "pty_session.hpp"
#include "table_case.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;

const std::string kRowcol = BIN_DIR "/rowcol";
constexpr std::string_view kLine = " Sto scrivendo sulla riga 10, colonna20 ";
constexpr int kLineRow = 10;
constexpr int kLineColumn = 20;

// Long enough for a program that ends by itself to do so.
constexpr Millis kPause = 300ms;
// The emulator's answers to the only queries a program makes, those of the keyboard modes and
// the cursor's style: it knows no kitty keyboard protocol, says it is no xterm, and that its
// cursor is a blinking block.
constexpr std::string_view kKeyboardQueryAnswers = "\x1b[>0;100;0c\x1bP1$r1 q\x1b\\\x1b[?1;2c";

// The colours as the terminal must hold them: always explicit, never the terminal's defaults.
struct Palette {
    const char* name;
    Colour line_fg, line_bg, blank_fg, blank_bg;
};
const Palette kAnsi16{"16 colours", Colour::indexed(15), Colour::indexed(4), Colour::indexed(7),
                      Colour::indexed(0)};
const Palette kTruecolor{"24-bit", Colour::rgb(0xFFFFFF), Colour::rgb(0x0000AA),
                         Colour::rgb(0xAAAAAA), Colour::rgb(0x000000)};

// Where the 80x25 area differs from rowcol's picture (the first few cells); empty if nowhere.
std::string picture_differences(const PtySession& s, const Palette& p) {
    std::ostringstream out;
    int count = 0;
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            bool in_line = row == kLineRow && col >= kLineColumn &&
                           col < kLineColumn + static_cast<int>(kLine.size());
            Cell want;
            want.ch = in_line ? static_cast<char32_t>(kLine[col - kLineColumn]) : U' ';
            want.fg = in_line ? p.line_fg : p.blank_fg;
            want.bg = in_line ? p.line_bg : p.blank_bg;
            Cell got = s.terminal().cell(row, col);
            if (got.ch == want.ch && got.fg == want.fg && got.bg == want.bg && !got.blink &&
                !got.reverse) {
                continue;
            }
            if (++count <= 6) {
                out << "(" << row << ", " << col << "): " << got << ", want " << want << "\n";
            }
        }
    }
    if (count > 6) out << "... " << count << " cells differ\n";
    if (count > 0) out << s.terminal().screen_text();
    return out.str();
}

// The text after the last escape sequence of `raw`: what was written once the terminal was
// handed back.
std::string text_after_last_escape(const std::string& raw) {
    auto esc = raw.rfind('\x1b');
    if (esc == std::string::npos) return raw;
    std::size_t i = esc + 1;
    if (i < raw.size() && raw[i] == '[') {
        ++i;
        while (i < raw.size() && !(raw[i] >= 0x40 && raw[i] <= 0x7E))
            ++i;
    }
    return i < raw.size() ? raw.substr(i + 1) : std::string();
}

class RowcolTerminal : public ::testing::Test {
  protected:
    std::unique_ptr<PtySession> start(int rows = 25, int cols = 80, PtySession::Env env = {},
                                      PtyOptions options = {}) {
        auto s = std::make_unique<PtySession>(std::vector<std::string>{kRowcol}, rows, cols,
                                              std::move(env), std::move(options));
        // What a shell left on the terminal: the program clears it.
        s->feed_emulator("\x1b[H" + std::string(static_cast<std::size_t>(rows * cols - 1), 'x'));
        return s;
    }

    // Waits for the picture, with the cursor hidden while the program waits for its key.
    void expect_waiting_picture(PtySession& s, const Palette& p = kAnsi16) {
        bool shown = s.wait_until(
            [&] { return picture_differences(s, p).empty() && !s.terminal().cursor().visible; },
            kWait);
        EXPECT_TRUE(shown) << picture_differences(s, p);
        EXPECT_FALSE(s.terminal().cursor().visible);
    }

    // After the end: the picture stays, the cursor is visible at (10, 60), the modes are back.
    void expect_handed_back(PtySession& s, const Palette& p = kAnsi16) {
        EXPECT_EQ(picture_differences(s, p), "");
        CursorState c = s.terminal().cursor();
        EXPECT_TRUE(c.visible);
        EXPECT_EQ(c.row, kLineRow);
        EXPECT_EQ(c.col, kLineColumn + static_cast<int>(kLine.size()));
        EXPECT_EQ(termios_differences(s.termios_at_start(), s.termios_now()), "");
    }
};

TEST_F(RowcolTerminal, PaintsItsLineAndWaitsForAKey) {
    auto s = start();
    expect_waiting_picture(*s);
    EXPECT_EQ(s->wait_exit(kPause), std::nullopt) << "ended with no key";
    EXPECT_FALSE(s->terminal().cursor().visible);
    EXPECT_EQ(s->terminal().replies(), kKeyboardQueryAnswers)
        << "the program asked the terminal more than what its keyboard offers";
}

TEST_F(RowcolTerminal, EndsWithTheKeysCharacterCode) {
    // Rows of {bytes, status}: a key as the terminal sends it, and the exit status.
    using Case = TableCase<std::string, int>;
    const Case cases[] = {
        {"\x1b", 27},                  // Esc
        {"\r", 13},                    // Enter
        {"a", 97},     {"\x1bOP", 0},  // F1
        {"\x1b[D", 0},                 // Left
    };
    for_each_row(cases, [this](const Case& c) {
        auto s = start();
        expect_waiting_picture(*s);
        s->send(c.input);
        EXPECT_EQ(s->wait_exit(kWait), ExitStatus::exited_with(c.expected));
        expect_handed_back(*s);
        EXPECT_EQ(s->terminal().replies(), kKeyboardQueryAnswers);
        // It never sets a style (the PC's cursor stays hidden), so it puts none back.
        EXPECT_EQ(cursor_styles_set(s->raw_output()), "") << "a cursor style was sent";
    });
}

TEST_F(RowcolTerminal, UsesTheVgaColoursOnATruecolorTerminal) {
    auto s = start(25, 80, {{"COLORTERM", "truecolor"}});
    expect_waiting_picture(*s, kTruecolor);
    s->send("a");
    EXPECT_EQ(s->wait_exit(kWait), ExitStatus::exited_with(97));
    expect_handed_back(*s, kTruecolor);
}

TEST_F(RowcolTerminal, ASignalEndsItWithTheTerminalHandedBack) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        auto s = start();
        expect_waiting_picture(*s);
        s->signal(sig);
        EXPECT_EQ(s->wait_exit(kWait), ExitStatus::killed_by(sig));
        // Nothing is drawn once the terminal is handed back: the picture stays as it was.
        EXPECT_EQ(picture_differences(*s, kAnsi16), "");
        EXPECT_TRUE(s->terminal().cursor().visible);
        EXPECT_EQ(termios_differences(s->termios_at_start(), s->termios_now()), "");
    }
}

TEST_F(RowcolTerminal, StandardInputEndingAtOnceEndsItWithOneLineOnStandardError) {
    PtyOptions options;
    options.stdin_pipe = "";  // closed at once
    auto s = start(25, 80, {}, options);
    auto status = s->wait_exit(kWait);
    ASSERT_NE(status, std::nullopt) << "still waits with its input at the end";
    EXPECT_EQ(status->kind, ExitStatus::Kind::exited) << *status;
    EXPECT_NE(status->value, 0);
    std::string message = text_after_last_escape(s->raw_output());
    EXPECT_GT(message.size(), 2u) << s->terminal().screen_text();
    EXPECT_EQ(message.back(), '\n') << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << "more than one line: " << message;
    EXPECT_TRUE(s->terminal().cursor().visible);
    EXPECT_EQ(termios_differences(s->termios_at_start(), s->termios_now()), "");
}

TEST_F(RowcolTerminal, AKeyFromAPipeEndsIt) {
    PtyOptions options;
    options.stdin_pipe = "a";
    auto s = start(25, 80, {}, options);
    EXPECT_EQ(s->wait_exit(kWait), ExitStatus::exited_with(97));
    EXPECT_TRUE(s->terminal().cursor().visible);
    EXPECT_EQ(termios_differences(s->termios_at_start(), s->termios_now()), "");
}

TEST_F(RowcolTerminal, ATooSmallTerminalShowsANoticeUntilItIsEnlarged) {
    auto s = start(10, 40);
    auto notice_shown = [&] {
        for (int row = 0; row < s->terminal().rows(); ++row) {
            if (s->terminal().row_text(row).find("80x25") != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(s->wait_until(notice_shown, kWait)) << s->terminal().screen_text();
    EXPECT_EQ(s->wait_exit(kPause), std::nullopt) << "ended in a small terminal";

    s->resize(25, 80);
    expect_waiting_picture(*s);
    s->send("a");
    EXPECT_EQ(s->wait_exit(kWait), ExitStatus::exited_with(97));
    expect_handed_back(*s);
}

TEST_F(RowcolTerminal, ALargerTerminalIsClearedAroundThePicture) {
    auto s = start(30, 100);
    expect_waiting_picture(*s);
    int left_over = 0;
    for (int row = 0; row < 30; ++row) {
        for (int col = row < 25 ? 80 : 0; col < 100; ++col)
            left_over += s->terminal().cell(row, col).ch != U' ';
    }
    EXPECT_EQ(left_over, 0) << s->terminal().screen_text();
    s->send("a");
    EXPECT_EQ(s->wait_exit(kWait), ExitStatus::exited_with(97));
    expect_handed_back(*s);
}

}  // namespace
}  // namespace e2e
