// keytest and keymenu in real xterm and kitty windows: every key is pressed as an X key event,
// and the program must show what the PC shows for that key. Between the terminal and the program
// sits terminal_tap, whose log of the program's output is read back through the terminal emulator
// of the pseudo-terminal tests, and whose log of the terminal's input tells what the terminal
// sent.
//
// Each key is followed by a sync key whose message is known; once that message is on the screen
// the key before it has been handled, and the log is replayed byte by byte to see what the key
// drew on its own: its message, a bell, or nothing at all (every cell only ever held its old
// content or the sync key's). No wait is a fixed delay.
//
// Before the program starts and after it has ended, a recorder in the same terminal takes the
// bytes of a few keys: the terminal must send the same bytes after the program as before it
// (its keyboard modes handed back).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "emulator.hpp"
#include "real_terminal.hpp"

namespace real_terminals {
namespace {

using namespace std::chrono_literals;

// Generous: only a broken program or terminal waits this long.
constexpr Millis kWait = 20000ms;

constexpr int kRows = 25;
constexpr int kColumns = 80;

using Events = std::vector<std::vector<std::string>>;

// The X key events of one key, and the NumLock state it needs (none: either).
struct Keys {
    Events events;
    std::optional<bool> numlock;
};

Keys key(const char* name) {
    return {{{"key", name}}, std::nullopt};
}

// A key of the numeric keypad by its key code (Xvfb's keymap: 84 is the keypad's 5): xdotool
// would turn NumLock on and off around a keypad keysym.
Keys keypad(const char* keycode, bool numlock) {
    return {{{"key", keycode}}, numlock};
}

// Alt held while the code is typed on the keypad, in decimal.
Keys alt_keypad(std::initializer_list<const char*> keycodes) {
    Keys k{{{"keydown", "Alt_L"}}, true};
    for (const char* code : keycodes)
        k.events.push_back({"key", code});
    k.events.push_back({"keyup", "Alt_L"});
    return k;
}

// What the program shows for a key.
enum class Shows {
    message,  // `text` on the message row from column 15
    refused,  // keymenu's refusal on the message row, and one bell
    nothing,  // the key is not delivered: no cell changes, no bell
};

struct KeyRow {
    const char* key;  // as a person names it
    const char* pc;   // what the PC's basic read gives for it
    Keys press;
    Shows shows;
    std::string text = {};
    // In this terminal (`in`) the key cannot be had even in the terminal's best mode: the row
    // says what the program then shows, and why.
    struct Exception {
        TerminalKind in;
        Shows shows;
        std::string text;
        const char* why;
    };
    std::vector<Exception> exceptions = {};
};

// The program in the terminal, its start and end, and the keys that show it has read a key.
struct Program {
    const char* name;
    int message_row;
    std::string start_message;
    std::vector<std::pair<const char*, std::string>> sync_keys;
    const char* exit_key;
    int exit_status;
    std::vector<KeyRow> rows;
};

// keytest's messages, from column 15 of row 23.
std::string small_letter(char c) {
    return std::string("     Premuto il Tasto Standard Lettera Minuscola ~") + c + "~         ";
}

const std::string keytest_other_code = " Premuta combinazione ALT-<NumeroTasto> con Simbolo ~";

Program keytest_program() {
    Program p{"keytest",
              23,
              "     Premi un tasto qualunque e controlla l'esito     ",
              {{"x", small_letter('x')}, {"y", small_letter('y')}},
              "Return",
              13,
              {}};
    p.rows = {
        // Plain keys, as controls.
        {"a", "1E61h", key("a"), Shows::message, small_letter('a')},
        {"Z", "2C5Ah", key("Z"), Shows::message,
         "     Premuto il Tasto Standard Lettera Maiuscola ~Z~         "},
        {"5", "0635h", key("5"), Shows::message,
         "          Premuto il Tasto Standard Numerico ~5~         "},
        {"F1", "3B00h", key("F1"), Shows::message,
         "            Premuto il Tasto Funzione <F1>            "},
        {"Left", "4B00h", key("Left"), Shows::message,
         "   Premuto il Tasto Funzionale <Freccia a Sinistra>   "},
        {"Enter", "1C0Dh", key("Return"), Shows::message,
         "Premuto il Tasto di Controllo <Invio>, Carriage Return"},
        {"Tab", "0F09h", key("Tab"), Shows::message,
         "       Premuto il Tasto di Controllo <Tabulate>       "},
        {"BackSpace", "0E08h", key("BackSpace"), Shows::message,
         "       Premuto il Tasto di Controllo <BackSpace>      "},
        // Modified keys.
        {"Alt+a", "1E00h", key("alt+a"), Shows::nothing},
        {"Alt+Space", "3920h", key("alt+space"), Shows::message,
         "        Premuto il Tasto Standard con Simbolo ~ ~         "},
        {"Alt+Esc", "not delivered", key("alt+Escape"), Shows::nothing},
        {"Ctrl+Enter", "1C0Ah", key("ctrl+Return"), Shows::message,
         "   Premuto il Tasto di Controllo <Invio>, Line Feed   "},
        {"Ctrl+Tab", "not delivered", key("ctrl+Tab"), Shows::nothing},
        {"Ctrl+1", "not delivered", key("ctrl+1"), Shows::nothing},
        {"Shift+F1", "5400h", key("shift+F1"), Shows::nothing},
        {"Ctrl+Left", "7300h", key("ctrl+Left"), Shows::nothing},
        {"keypad 5, NumLock on", "4C35h", keypad("84", true), Shows::message,
         "          Premuto il Tasto Standard Numerico ~5~         "},
        {"keypad 5, NumLock off", "not delivered", keypad("84", false), Shows::nothing},
        {"Alt+130 on the keypad", "0082h", alt_keypad({"87", "89", "90"}), Shows::message,
         keytest_other_code + "é~         "},
    };
    return p;
}

// keymenu's messages, from column 15 of row 12.
std::string accepted(char c) {
    return std::string("      Premuto il Tasto Standard con simbolo ~") + c + "~       ";
}

const std::string keymenu_refusal = "     ************* Tasto NON autorizzato ************ ";

Program keymenu_program() {
    Program p{"keymenu",
              12,
              "     Premi un tasto autorizzato nel Menu Interattivo  ",
              {{"1", accepted('1')}, {"2", accepted('2')}},
              "Escape",
              27,
              {}};
    p.rows = {
        // Plain keys, as controls.
        {"a", "1E61h", key("a"), Shows::message, accepted('A')},
        {"Z", "2C5Ah", key("Z"), Shows::refused},
        {"5", "0635h", key("5"), Shows::refused},
        {"F1", "3B00h", key("F1"), Shows::message,
         "            Premuto il Tasto Funzione <F1>            "},
        {"Left", "4B00h", key("Left"), Shows::message,
         "   Premuto il Tasto Funzionale <Freccia a Sinistra>   "},
        {"Enter", "1C0Dh", key("Return"), Shows::refused},
        {"Tab", "0F09h", key("Tab"), Shows::refused},
        {"BackSpace", "0E08h", key("BackSpace"), Shows::refused},
        // Modified keys.
        {"Alt+a", "1E00h", key("alt+a"), Shows::refused},
        {"Alt+Space", "3920h", key("alt+space"), Shows::refused},
        {"Alt+Esc", "not delivered", key("alt+Escape"), Shows::nothing},
        {"Ctrl+Enter", "1C0Ah", key("ctrl+Return"), Shows::refused},
        {"Ctrl+Tab", "not delivered", key("ctrl+Tab"), Shows::nothing},
        {"Ctrl+1", "not delivered", key("ctrl+1"), Shows::nothing},
        {"Shift+F1", "5400h", key("shift+F1"), Shows::refused},
        {"Ctrl+Left", "7300h", key("ctrl+Left"), Shows::refused},
        {"keypad 3, NumLock on", "5133h", keypad("89", true), Shows::message, accepted('3')},
        {"keypad 5, NumLock on", "4C35h", keypad("84", true), Shows::refused},
        {"keypad 5, NumLock off", "not delivered", keypad("84", false), Shows::nothing},
        {"Alt+130 on the keypad", "0082h", alt_keypad({"87", "89", "90"}), Shows::refused},
    };
    return p;
}

const char* name_of(Shows shows) {
    switch (shows) {
        case Shows::message:
            return "its message";
        case Shows::refused:
            return "the refusal and a bell";
        case Shows::nothing:
            return "nothing";
    }
    return "?";
}

using Screen = std::vector<e2e::Cell>;

Screen cells_of(const e2e::Emulator& e) {
    Screen out;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            out.push_back(e.cell(r, c));
    return out;
}

bool starts_with(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}

// One program in one terminal window: the window, the logs, and the walk through the keys.
class ProgramInTerminal {
  public:
    ProgramInTerminal(TerminalKind kind, const Program& program)
        : kind_(kind), program_(program), x_(dir_) {
        window_.emplace(
            kind, x_, dir_,
            "exec '" TERMINAL_TAP "' '" + dir_.path() + "' '" BIN_DIR "/" + program.name + "'");
    }

    // The bytes the terminal sends for a few keys, taken by the recorder in the terminal.
    std::string record_keys(const std::string& name) {
        std::string file = dir_ / name;
        if (!wait_for([&] { return exists(file + ".ready"); }, kWait)) {
            ADD_FAILURE() << "the key recorder (" << name << ") did not start";
            return {};
        }
        for (const char* k : {"alt+a", "ctrl+Return", "Escape", "q"})
            window_->press({"key", k});
        if (!wait_for([&] { return exists(file); }, kWait)) {
            ADD_FAILURE() << "the terminal sent no plain q to the key recorder (" << name
                          << "); it sent: " << printable(read_file(file).value_or(""));
            return {};
        }
        return read_file(file).value_or("");
    }

    bool wait_for_start() {
        std::string want = std::string(15, ' ') + program_.start_message;
        bool shown = wait_for(
            [&] {
                log_.pump();
                return starts_with(log_.screen().row_text(program_.message_row), want);
            },
            kWait);
        if (!shown) {
            ADD_FAILURE() << program_.name << " did not show its start screen:\n"
                          << log_.screen().screen_text()
                          << read_file(dir_ / "terminal.log").value_or("");
        }
        return shown;
    }

    // Presses the row's key and checks what the program showed for it; false when the program
    // can take no further key.
    bool check(const KeyRow& row) {
        const int failures_before = failures();
        bool go_on = check_key(row);
        table_ += "  " + pad(row.key, 24) + pad(row.pc, 15) + pad(name_of(expected(row)), 24) +
                  (failures() == failures_before ? "as on the PC" : "WRONG") +
                  "  (sent with the sync key: " + printable(sent_) + ")\n";
        return go_on;
    }

    const std::string& table() const { return table_; }

  private:
    static int failures() {
        const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        int n = 0;
        for (int i = 0; i < result->total_part_count(); ++i)
            n += result->GetTestPartResult(i).failed() ? 1 : 0;
        return n;
    }
    static std::string pad(std::string s, std::size_t width) {
        s.resize(std::max(width, s.size() + 1), ' ');
        return s;
    }
    Shows expected(const KeyRow& row) const {
        for (const auto& e : row.exceptions)
            if (e.in == kind_) return e.shows;
        return row.shows;
    }

    bool check_key(const KeyRow& row) {
        Shows shows = row.shows;
        std::string text = row.text;
        std::string why;
        for (const auto& e : row.exceptions) {
            if (e.in == kind_) {
                shows = e.shows;
                text = e.text;
                why = e.why;
            }
        }
        if (shows == Shows::refused) text = keymenu_refusal;
        const std::string want = shows == Shows::nothing ? "" : std::string(15, ' ') + text;
        SCOPED_TRACE(std::string(name_of(kind_)) + ", " + program_.name + ", " + row.key + " (" +
                     row.pc + "): " + name_of(shows) + (why.empty() ? "" : " (" + why + ")"));

        if (row.press.numlock && *row.press.numlock != numlock_) {
            window_->press({"key", "Num_Lock"});
            numlock_ = *row.press.numlock;
        }
        log_.pump();
        const std::size_t mark = log_.bytes().size();
        const std::size_t input_mark = input().size();
        catch_up_replay(mark);
        const Screen before = cells_of(replay_);
        const std::string row_before = replay_.row_text(program_.message_row);

        for (const auto& event : row.press.events)
            window_->press(event);
        // The sync key: one whose message is neither on the screen nor the key's own.
        auto sync =
            std::find_if(program_.sync_keys.begin(), program_.sync_keys.end(), [&](const auto& s) {
                std::string m = std::string(15, ' ') + s.second;
                return !starts_with(row_before, m) && m != want;
            });
        const std::string sync_message = std::string(15, ' ') + sync->second;
        window_->press({"key", sync->first});
        bool synced = wait_for(
            [&] {
                log_.pump();
                return ended() ||
                       starts_with(log_.screen().row_text(program_.message_row), sync_message);
            },
            kWait);
        log_.pump();
        sent_ = input().substr(input_mark);
        const std::string& sent = sent_;
        if (!synced || ended()) {
            ADD_FAILURE() << (ended() ? "the program ended" : "the sync key's message never came")
                          << "; the terminal sent " << printable(sent) << "\n"
                          << log_.screen().screen_text();
            return false;
        }

        // Replay what came since the mark, byte by byte.
        const Screen after = cells_of(log_.screen());
        // The glyphs of the key's own message, column by column, as a terminal shows them.
        e2e::Emulator message(1, kColumns);
        message.feed(want);
        bool message_seen = false;
        std::string stray;
        const std::string output = log_.bytes().substr(mark);
        for (char byte : output) {
            replay_.feed(std::string_view(&byte, 1));
            if (stray.empty()) stray = stray_cell(before, after, message, message.cursor().col);
            if (!want.empty() && !message_seen) {
                message_seen = starts_with(replay_.row_text(program_.message_row), want);
            }
        }
        replayed_ = log_.bytes().size();
        int bells = static_cast<int>(std::count(output.begin(), output.end(), '\a'));

        // What the key and the sync key made the program write, for the messages.
        std::string wrote = printable(output);
        if (wrote.size() > 600) wrote = wrote.substr(0, 600) + "...";
        EXPECT_TRUE(stray.empty()) << "the key drew what it should not; the terminal sent "
                                   << printable(sent) << "; the program wrote " << wrote << "\n"
                                   << stray;
        if (shows != Shows::nothing) {
            EXPECT_TRUE(message_seen) << "wanted |" << want << "|; the terminal sent "
                                      << printable(sent) << "; the program wrote " << wrote;
        }
        EXPECT_EQ(bells, shows == Shows::refused ? 1 : 0)
            << "bells; the terminal sent " << printable(sent);
        return true;
    }

  public:
    // Esc: the instructions go and the exit prompt shows (keytest), or the program ends
    // (keymenu). In kitty the Esc key must come in the keyboard protocol's own form, complete in
    // itself, so that no wait for a following byte is needed.
    void press_esc_and_exit() {
        log_.pump();
        std::size_t input_mark = input().size();
        window_->press({"key", "Escape"});
        if (std::string(program_.name) == "keytest") {
            const std::string prompt =
                std::string(8, ' ') +
                "Hai premuto ~Esc~... Premi un tasto qualunque per terminare     ";
            bool shown = wait_for(
                [&] {
                    log_.pump();
                    return ended() || starts_with(log_.screen().row_text(23), prompt);
                },
                kWait);
            EXPECT_TRUE(shown && !ended()) << "no exit prompt after Esc:\n"
                                           << log_.screen().screen_text();
            for (int r = 6; r <= 15; ++r)
                EXPECT_EQ(log_.screen().row_text(r), std::string(kColumns, ' ')) << "row " << r;
            expect_protocol_esc(input_mark);
            input_mark = input().size();
            window_->press({"key", program_.exit_key});
        }
        bool done = wait_for([&] { return ended(); }, kWait);
        ASSERT_TRUE(done) << program_.name << " did not end:\n" << log_.screen().screen_text();
        EXPECT_EQ(read_file(dir_ / "status").value_or(""),
                  std::to_string(program_.exit_status) + "\n");
        if (std::string(program_.name) == "keymenu") {
            expect_protocol_esc(input_mark);
        }
    }

  private:
    static bool exists(const std::string& path) {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0;
    }
    bool ended() const { return exists(dir_ / "status"); }
    // What the terminal has sent to the program.
    std::string input() const { return read_file(dir_ / "in.log").value_or(""); }

    void expect_protocol_esc(std::size_t input_mark) {
        if (kind_ != TerminalKind::kitty) return;
        // The log may not hold the bytes yet when the screen has already changed.
        wait_for([&] { return input().size() > input_mark; }, kWait);
        std::string sent = input().substr(std::min(input_mark, input().size()));
        EXPECT_TRUE(starts_with(sent, "\x1b[27") && sent.find('u') != std::string::npos)
            << "kitty sent Esc as " << printable(sent)
            << ", not in its keyboard protocol's form (CSI 27 u)";
    }

    void catch_up_replay(std::size_t to) {
        if (to > replayed_)
            replay_.feed(std::string_view(log_.bytes()).substr(replayed_, to - replayed_));
        replayed_ = to;
    }

    // A cell of the replayed screen that holds neither its content before the key, nor after the
    // sync key, nor the glyph of the key's own message there (which covers the columns before
    // `message_end` of the message row): the key drew something else.
    std::string stray_cell(const Screen& before, const Screen& after, const e2e::Emulator& message,
                           int message_end) const {
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                e2e::Cell now = replay_.cell(r, c);
                std::size_t i = static_cast<std::size_t>(r * kColumns + c);
                if (now == before[i] || now == after[i]) continue;
                if (r == program_.message_row && c < message_end &&
                    now.ch == message.cell(0, c).ch) {
                    continue;
                }
                std::ostringstream out;
                out << "(" << r << ", " << c << ") held " << now << "\n" << replay_.screen_text();
                return out.str();
            }
        }
        return {};
    }

    TerminalKind kind_;
    const Program& program_;
    TempDir dir_;
    XServer x_;
    std::optional<TerminalWindow> window_;
    TerminalLog log_{dir_ / "out.log", kRows, kColumns};
    e2e::Emulator replay_{kRows, kColumns};
    std::size_t replayed_ = 0;
    bool numlock_ = false;  // a new X server starts with NumLock off
    std::string sent_;      // what the terminal sent for the last row's key and its sync key
    std::string table_;     // a line for each row: what it wants, and whether the program did
};

class KeysInRealTerminal : public ::testing::TestWithParam<TerminalKind> {
  protected:
    void walk(const Program& program) {
        ProgramInTerminal run(GetParam(), program);
        const std::string legacy = run.record_keys("before");
        ASSERT_TRUE(run.wait_for_start());
        bool go_on = true;
        for (const KeyRow& row : program.rows) {
            if (go_on) go_on = run.check(row);
        }
        std::cout << program.name << " in " << name_of(GetParam()) << ":\n" << run.table();
        if (!go_on) return;
        run.press_esc_and_exit();
        EXPECT_EQ(printable(run.record_keys("after")), printable(legacy))
            << "the terminal does not send the same keys as before the program";
    }
};

TEST_P(KeysInRealTerminal, KeytestShowsThePcKeys) {
    walk(keytest_program());
}

TEST_P(KeysInRealTerminal, KeymenuAcceptsAndRefusesThePcKeys) {
    walk(keymenu_program());
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeysInRealTerminal,
                         ::testing::Values(TerminalKind::xterm, TerminalKind::kitty),
                         [](const auto& info) { return std::string(name_of(info.param)); });

}  // namespace
}  // namespace real_terminals
