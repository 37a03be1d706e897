// keytest and keymenu in real xterm and kitty windows: every key is pressed as an X key event,
// and the program must show what the PC shows for that key. Between the terminal and the program
// sits terminal_tap, whose log of the program's output is read back through the terminal emulator
// of the pseudo-terminal tests, and whose log of the terminal's input tells what the terminal
// sent.
//
// Each key is followed by a sync key whose message is known; once that message is on the screen
// the key before it has been handled, and the log is replayed byte by byte to see what the key
// drew on its own: its messages in their order and their bells, and nothing else (every cell only
// ever held its old content, the sync key's, or a glyph of the key's messages). No wait is a
// fixed delay.
//
// Before the program starts and after it has ended, a recorder in the same terminal takes the
// bytes of a few keys: the terminal must send the same bytes after the program as before it
// (its keyboard modes handed back).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "emulator.hpp"
#include "printable.hpp"
#include "real_terminal.hpp"
#include "scratch_folder.hpp"

namespace real_terminals {

void PrintTo(TerminalKind kind, std::ostream* os) {
    *os << name_of(kind);
}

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

// A message that the program draws for a key on its message row (from column 15), and whether a
// bell follows it.
struct Shown {
    std::string text;
    bool bell = false;
};
// What the program shows for a key, in order; nothing at all when empty (the key is not
// delivered: no cell changes, no bell).
using Showing = std::vector<Shown>;

struct KeyRow {
    const char* key;  // as a person names it
    const char* pc;   // what the PC's basic read gives for it
    Keys press;
    Showing shows;
    // In this terminal (`in`) the key cannot be had even in the terminal's best mode: the row
    // says what the program then shows, and why.
    struct Exception {
        TerminalKind in;
        Showing shows;
        const char* why;
    };
    std::vector<Exception> exceptions = {};
};

// The program in the terminal, its start and end, and the keys that show it has read a key.
struct Program {
    const char* name;
    int message_row;
    std::string start_message;
    // Keys whose message shows that the program has read the key before them: keys that no row
    // presses, so that no key given wrongly can look like them.
    std::vector<std::pair<const char*, std::string>> sync_keys;
    // After Esc: the exit prompt on row 23 and the key that answers it; none: Esc ends the
    // program.
    std::string exit_prompt;
    const char* exit_key;
    int exit_status;
    std::vector<KeyRow> rows;
};

// xterm reports the release of no key, in any of its modes (checked with modifyOtherKeys 2,
// metaSendsEscape, the application keypad, modifyKeypadKeys, NumLock handling on and off): the
// keypad's digits under Alt come (in the application keypad, as ESC O 3 q and so on), but the
// end of the entry, Alt let go, never does. The program shows nothing for them.
const char* const xterm_keypad_under_alt =
    "xterm reports no key's release: the Alt+keypad entry never ends";

Showing message(std::string text) {
    return {{std::move(text)}};
}

// keytest's messages, from column 15 of row 23.
std::string small_letter(char c) {
    return std::string("     Premuto il Tasto Standard Lettera Minuscola ~") + c + "~         ";
}

std::string digit(char c) {
    return std::string("          Premuto il Tasto Standard Numerico ~") + c + "~         ";
}

const Showing nothing = {};

Program keytest_program() {
    Program p{"keytest",
              23,
              "     Premi un tasto qualunque e controlla l'esito     ",
              {{"x", small_letter('x')}, {"y", small_letter('y')}},
              "        Hai premuto ~Esc~... Premi un tasto qualunque per terminare     ",
              "Return",
              13,
              {}};
    p.rows = {
        // Plain keys, as controls.
        {"a", "1E61h", key("a"), message(small_letter('a'))},
        {"Z", "2C5Ah", key("Z"),
         message("     Premuto il Tasto Standard Lettera Maiuscola ~Z~         ")},
        {"5", "0635h", key("5"), message(digit('5'))},
        {"F1", "3B00h", key("F1"),
         message("            Premuto il Tasto Funzione <F1>            ")},
        {"Left", "4B00h", key("Left"),
         message("   Premuto il Tasto Funzionale <Freccia a Sinistra>   ")},
        {"Enter", "1C0Dh", key("Return"),
         message("Premuto il Tasto di Controllo <Invio>, Carriage Return")},
        {"Tab", "0F09h", key("Tab"),
         message("       Premuto il Tasto di Controllo <Tabulate>       ")},
        {"BackSpace", "0E08h", key("BackSpace"),
         message("       Premuto il Tasto di Controllo <BackSpace>      ")},
        // Modified keys, and the keypad.
        {"Alt+a", "1E00h", key("alt+a"), nothing},
        {"Alt+Space", "3920h", key("alt+space"),
         message("        Premuto il Tasto Standard con Simbolo ~ ~         ")},
        {"Alt+Esc", "not delivered", key("alt+Escape"), nothing},
        {"Ctrl+Enter", "1C0Ah", key("ctrl+Return"),
         message("   Premuto il Tasto di Controllo <Invio>, Line Feed   ")},
        {"Ctrl+Tab", "not delivered", key("ctrl+Tab"), nothing},
        {"Ctrl+1", "not delivered", key("ctrl+1"), nothing},
        {"Shift+F1", "5400h", key("shift+F1"), nothing},
        {"Ctrl+Left", "7300h", key("ctrl+Left"), nothing},
        {"keypad 5, NumLock on", "4C35h", keypad("84", true), message(digit('5'))},
        {"keypad 5, NumLock off", "not delivered", keypad("84", false), nothing},
        {"Alt+130 on the keypad",
         "0082h",
         alt_keypad({"87", "89", "90"}),
         message(" Premuta combinazione ALT-<NumeroTasto> con Simbolo ~é~         "),
         {{TerminalKind::xterm, nothing, xterm_keypad_under_alt}}},
    };
    return p;
}

// keymenu's messages, from column 15 of row 12.
std::string accepted(char c) {
    return std::string("      Premuto il Tasto Standard con simbolo ~") + c + "~       ";
}

const Shown refusal = {"     ************* Tasto NON autorizzato ************ ", true};
const Showing refused = {refusal};

Program keymenu_program() {
    Program p{
        "keymenu",
        12,
        "     Premi un tasto autorizzato nel Menu Interattivo  ",
        {{"b", accepted('B')}, {"F10", "            Premuto il Tasto Funzione <F10>           "}},
        "",
        nullptr,
        27,
        {}};
    p.rows = {
        // Plain keys, as controls.
        {"a", "1E61h", key("a"), message(accepted('A'))},
        {"Z", "2C5Ah", key("Z"), refused},
        {"5", "0635h", key("5"), refused},
        {"F1", "3B00h", key("F1"),
         message("            Premuto il Tasto Funzione <F1>            ")},
        {"Left", "4B00h", key("Left"),
         message("   Premuto il Tasto Funzionale <Freccia a Sinistra>   ")},
        {"Enter", "1C0Dh", key("Return"), refused},
        {"Tab", "0F09h", key("Tab"), refused},
        {"BackSpace", "0E08h", key("BackSpace"), refused},
        // Modified keys, and the keypad.
        {"Alt+a", "1E00h", key("alt+a"), refused},
        {"Alt+Space", "3920h", key("alt+space"), refused},
        {"Alt+Esc", "not delivered", key("alt+Escape"), nothing},
        {"Ctrl+Enter", "1C0Ah", key("ctrl+Return"), refused},
        {"Ctrl+Tab", "not delivered", key("ctrl+Tab"), nothing},
        {"Ctrl+1", "not delivered", key("ctrl+1"), nothing},
        {"Shift+F1", "5400h", key("shift+F1"), refused},
        {"Ctrl+Left", "7300h", key("ctrl+Left"), refused},
        {"keypad 3, NumLock on", "5133h", keypad("89", true), message(accepted('3'))},
        {"keypad 5, NumLock on", "4C35h", keypad("84", true), refused},
        {"keypad 5, NumLock off", "not delivered", keypad("84", false), nothing},
        {"Alt+130 on the keypad",
         "0082h",
         alt_keypad({"87", "89", "90"}),
         refused,
         {{TerminalKind::xterm, nothing, xterm_keypad_under_alt}}},
    };
    return p;
}

std::string name_of(const Showing& shows) {
    if (shows.empty()) return "nothing";
    if (shows.size() > 1) return std::to_string(shows.size()) + " messages";
    return shows[0].bell ? "refused, with a bell" : "its message";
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
        : kind_(kind), program_(program), x_(dir_.path()) {
        window_.emplace(kind, x_, dir_.path(),
                        "exec '" TERMINAL_TAP "' '" + dir_.path().string() + "' '" BIN_DIR "/" +
                            program.name + "'");
    }

    // The bytes the terminal sends for a few keys, taken by the recorder in the terminal.
    std::string record_keys(const std::string& name) {
        const auto file = dir_.path() / name;
        if (!wait_for([&] { return exists(dir_.path() / (name + ".ready")); }, kWait)) {
            ADD_FAILURE() << "the key recorder (" << name << ") did not start";
            return {};
        }
        for (const char* k : {"alt+a", "ctrl+Return", "Escape", "q"})
            window_->press({"key", k});
        if (!wait_for([&] { return exists(file); }, kWait)) {
            ADD_FAILURE() << "the terminal sent no plain q to the key recorder (" << name
                          << "); it sent: " << printable(file_contents(file));
            return {};
        }
        return file_contents(file);
    }

    // The terminal's answer about its cursor style, before or after the program ("style.before",
    // "style.after"): empty where it gives none.
    std::string cursor_style(const std::string& name) {
        const auto file = dir_.path() / name;
        if (!wait_for([&] { return exists(file); }, kWait)) {
            ADD_FAILURE() << "no answer about the cursor style (" << name << ")";
            return {};
        }
        return file_contents(file);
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
                          << file_contents(dir_.path() / "terminal.log");
        }
        return shown;
    }

    // Presses the row's key and checks what the program showed for it; false when the program
    // can take no further key.
    bool check(const KeyRow& row) {
        const int failures_before = failures();
        bool go_on = check_key(row);
        std::string why;
        for (const auto& e : row.exceptions)
            if (e.in == kind_) why = e.why;
        add_line(row.key, row.pc, name_of(expected(row)), failures_before,
                 "sent " + printable(sent_) + " with the sync key", why);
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
    const Showing& expected(const KeyRow& row) const {
        for (const auto& e : row.exceptions)
            if (e.in == kind_) return e.shows;
        return row.shows;
    }

    bool check_key(const KeyRow& row) {
        const Showing& shows = expected(row);
        std::string why;
        for (const auto& e : row.exceptions)
            if (e.in == kind_) why = e.why;
        SCOPED_TRACE(std::string(name_of(kind_)) + ", " + program_.name + ", " + row.key + " (" +
                     row.pc + "): " + name_of(shows) + (why.empty() ? "" : " (" + why + ")"));
        std::vector<std::string> wants;
        for (const Shown& s : shows)
            wants.push_back(std::string(15, ' ') + s.text);
        const auto bells_wanted =
            std::count_if(shows.begin(), shows.end(), [](const Shown& s) { return s.bell; });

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
        // The sync key: one whose message is neither on the screen nor one of the key's own.
        auto sync =
            std::find_if(program_.sync_keys.begin(), program_.sync_keys.end(), [&](const auto& s) {
                std::string m = std::string(15, ' ') + s.second;
                return !starts_with(row_before, m) &&
                       std::find(wants.begin(), wants.end(), m) == wants.end();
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

        // Replay what came since the mark, byte by byte: the key's messages must show in their
        // order, and no cell may ever hold anything but its content before the key, after the
        // sync key, or the glyph of one of the key's messages.
        const Screen after = cells_of(log_.screen());
        std::vector<std::unique_ptr<e2e::Emulator>> glyphs;
        for (const auto& want : wants) {
            glyphs.push_back(std::make_unique<e2e::Emulator>(1, kColumns));
            glyphs.back()->feed(want);
        }
        std::size_t seen = 0;
        std::string stray;
        const std::string output = log_.bytes().substr(mark);
        for (char byte : output) {
            replay_.feed(std::string_view(&byte, 1));
            if (stray.empty()) stray = stray_cell(before, after, glyphs);
            if (seen < wants.size() &&
                starts_with(replay_.row_text(program_.message_row), wants[seen])) {
                ++seen;
            }
        }
        replayed_ = log_.bytes().size();
        const auto bells = std::count(output.begin(), output.end(), '\a');

        // What the key and the sync key made the program write, for the messages.
        std::string wrote = printable(output);
        if (wrote.size() > 600) wrote = wrote.substr(0, 600) + "...";
        EXPECT_TRUE(stray.empty()) << "the key drew what it should not; the terminal sent "
                                   << printable(sent) << "; the program wrote " << wrote << "\n"
                                   << stray;
        EXPECT_EQ(seen, wants.size())
            << "wanted |" << (seen < wants.size() ? wants[seen] : "") << "|; the terminal sent "
            << printable(sent) << "; the program wrote " << wrote;
        EXPECT_EQ(bells, bells_wanted) << "bells; the terminal sent " << printable(sent);
        return true;
    }

  public:
    // Esc: the instructions go and the exit prompt shows (keytest), or the program ends
    // (keymenu). In kitty the Esc key must come in the keyboard protocol's own form, complete in
    // itself, so that no wait for a following byte is needed.
    void press_esc_and_exit() {
        const int failures_before = failures();
        log_.pump();
        const std::size_t input_mark = input().size();
        window_->press({"key", "Escape"});
        const bool prompt = !program_.exit_prompt.empty();
        bool answered = wait_for(
            [&] {
                log_.pump();
                return ended() ||
                       (prompt && starts_with(log_.screen().row_text(23), program_.exit_prompt));
            },
            kWait);
        EXPECT_TRUE(answered && ended() != prompt)
            << (prompt ? "no exit prompt" : "no end") << " after Esc:\n"
            << log_.screen().screen_text();
        if (prompt) {
            for (int r = 6; r <= 15; ++r)
                EXPECT_EQ(log_.screen().row_text(r), std::string(kColumns, ' ')) << "row " << r;
        }
        // The log may not hold the bytes yet when the screen has already changed.
        wait_for([&] { return input().size() > input_mark; }, kWait);
        const std::string sent = input().substr(std::min(input_mark, input().size()));
        if (kind_ == TerminalKind::kitty) {
            EXPECT_TRUE(starts_with(sent, "\x1b[27") && sent.find('u') != std::string::npos)
                << "kitty sent Esc as " << printable(sent)
                << ", not in its keyboard protocol's form (CSI 27 u)";
        }
        add_line("Esc", "011Bh", prompt ? "the exit prompt" : "the end", failures_before,
                 "sent " + printable(sent));

        if (prompt) window_->press({"key", program_.exit_key});
        ASSERT_TRUE(wait_for([&] { return ended(); }, kWait)) << program_.name << " did not end:\n"
                                                              << log_.screen().screen_text();
        EXPECT_EQ(file_contents(dir_.path() / "status"),
                  std::to_string(program_.exit_status) + "\n");
    }

    // A line of the table: the key, the PC's code, what the program must show; whether it did,
    // as on the PC or, where the terminal cannot give the key (`why`), as it can be there.
    void add_line(const std::string& key, const std::string& pc, const std::string& shows,
                  int failures_before, const std::string& note, const std::string& why = "") {
        const bool right = failures() == failures_before;
        table_ += "  " + pad(key, 24) + pad(pc, 15) + pad(shows, 24) +
                  (!right        ? "WRONG"
                   : why.empty() ? "as on the PC"
                                 : "as it can be here") +
                  "  (" + note + (why.empty() ? "" : "; " + why) + ")\n";
    }

  private:
    static bool exists(const std::filesystem::path& path) {
        std::error_code ignored;
        return std::filesystem::exists(path, ignored);
    }
    bool ended() const { return exists(dir_.path() / "status"); }
    // What the terminal has sent to the program.
    std::string input() const { return file_contents(dir_.path() / "in.log"); }

    void catch_up_replay(std::size_t to) {
        if (to > replayed_)
            replay_.feed(std::string_view(log_.bytes()).substr(replayed_, to - replayed_));
        replayed_ = to;
    }

    // A cell of the replayed screen that holds neither its content before the key, nor after the
    // sync key, nor on the message row the glyph of one of the key's messages in `glyphs` (each
    // a row that shows one message, from column 0 to its cursor): the key drew something else.
    std::string stray_cell(const Screen& before, const Screen& after,
                           const std::vector<std::unique_ptr<e2e::Emulator>>& glyphs) const {
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                e2e::Cell now = replay_.cell(r, c);
                std::size_t i = static_cast<std::size_t>(r * kColumns + c);
                if (now == before[i] || now == after[i]) continue;
                if (r == program_.message_row &&
                    std::any_of(glyphs.begin(), glyphs.end(), [&](const auto& g) {
                        return c < g->cursor().col && now.ch == g->cell(0, c).ch;
                    })) {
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
    ScratchFolder dir_;
    XServer x_;
    std::optional<TerminalWindow> window_;
    TerminalLog log_{dir_.path() / "out.log", kRows, kColumns};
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
        const std::string style = run.cursor_style("style.before");
        const std::string legacy = run.record_keys("before");
        ASSERT_TRUE(run.wait_for_start());
        bool go_on = true;
        for (const KeyRow& row : program.rows) {
            if (go_on) go_on = run.check(row);
        }
        if (go_on) run.press_esc_and_exit();
        std::cout << program.name << " in " << name_of(GetParam()) << ":\n" << run.table();
        if (!go_on || HasFatalFailure()) return;
        const std::string after = run.record_keys("after");
        EXPECT_EQ(printable(after), printable(legacy))
            << "the terminal does not send the same keys as before the program";
        std::cout << "  Alt+a, Ctrl+Enter, Esc after the end: "
                  << (after == legacy ? "as before the program" : "NOT as before the program")
                  << " (" << printable(after) << ")\n";
        const std::string style_after = run.cursor_style("style.after");
        EXPECT_EQ(printable(style_after), printable(style))
            << "the cursor's style is not as before the program";
        std::cout << "  the cursor's style after the end: "
                  << (style_after == style ? "as before the program" : "NOT as before the program")
                  << " (" << (style.empty() ? "no answer" : printable(style)) << ")\n";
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
