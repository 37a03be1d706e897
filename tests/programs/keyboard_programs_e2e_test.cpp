// The three keyboard programs as real binaries on a terminal: keys typed as a terminal sends them
// (ESC O P for F1, ESC [ D for the left arrow, DEL for BackSpace, a lone ESC), the picture read
// back through a terminal emulator and compared with the golden screens of the virtual PC, the
// bell (BEL) rung once for every refused key, and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "golden_screen.hpp"
#include "golden_terminal.hpp"
#include "keyboard/pc_keyboard.hpp"
#include "keytest.hpp"
#include "pty_session.hpp"
#include "table_case.hpp"
#include "textscreen/keys.hpp"
#include "virtual/virtual_pc.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;

class KeyboardProgram : public ::testing::Test {
  protected:
    void start(const char* program) {
        session_ = std::make_unique<PtySession>(
            std::vector<std::string>{BIN_DIR "/" + std::string(program)});
    }
    PtySession& s() { return *session_; }

    // The bells rung so far. A cell that holds 07h is drawn as its glyph, never as BEL.
    int bells() {
        const std::string& raw = s().raw_output();
        return static_cast<int>(std::count(raw.begin(), raw.end(), '\a'));
    }

    void expect_picture(const char* name) {
        textscreen::VideoMemory p = golden::load(name);
        bool shown = s().wait_until([&] { return golden_differences(s(), p).empty(); }, kWait);
        EXPECT_TRUE(shown) << name << ":\n" << golden_differences(s(), p);
    }

    // Types `bytes` and waits until `row` begins with `text` (from column 0).
    void type(std::string_view bytes, int row, const std::string& text) {
        s().send(bytes);
        EXPECT_TRUE(
            s().wait_until([&] { return s().terminal().row_text(row).rfind(text, 0) == 0; }, kWait))
            << "after " << testing::PrintToString(std::string(bytes)) << ", row " << row
            << " is not \"" << text << "\":\n"
            << s().terminal().screen_text();
    }

    // Types a key that must be refused and waits for its one bell.
    void type_refused(std::string_view bytes) {
        int before = bells();
        s().send(bytes);
        EXPECT_TRUE(s().wait_until([&] { return bells() > before; }, kWait))
            << "no bell for " << testing::PrintToString(std::string(bytes));
        EXPECT_EQ(bells(), before + 1) << testing::PrintToString(std::string(bytes));
    }

    // While a program runs its normal cursor is an underline, from the moment the terminal has
    // reported its own style (the emulator's answer comes just after the first picture); after
    // the end the terminal has its own shape back.
    void expect_cursor(int row, int column, bool visible, bool running = true) {
        if (visible && running) {
            EXPECT_TRUE(s().wait_until(
                [&] { return s().terminal().cursor().shape == CursorShape::underline; }, kWait))
                << "the cursor is not the PC's underline";
        }
        CursorState c = s().terminal().cursor();
        EXPECT_EQ(c.visible, visible);
        if (visible) {
            EXPECT_EQ(c.row, row);
            EXPECT_EQ(c.col, column);
        }
    }

    void expect_exit(std::string_view bytes, int status) {
        s().send(bytes);
        EXPECT_EQ(s().wait_exit(kWait), ExitStatus::exited_with(status))
            << s().terminal().screen_text();
        expect_cursor(23, 0, true, false);
        EXPECT_EQ(termios_differences(s().termios_at_start(), s().termios_now()), "");
    }

  private:
    std::unique_ptr<PtySession> session_;
};

// A key's bytes, and the text a row shows after it.
using KeyAndRow = TableCase<const char*, const char*>;

TEST_F(KeyboardProgram, KeytestNamesEveryKeyAndEndsOnTheKeyAfterEsc) {
    start("keytest");
    expect_picture("keytest_start");
    expect_cursor(0, 0, false);

    // Rows of {bytes, bar}: a key as the terminal sends it, and row 23 from column 15 after it.
    const KeyAndRow keys[] = {
        {"a", "     Premuto il Tasto Standard Lettera Minuscola ~a~         "},
        {"A", "     Premuto il Tasto Standard Lettera Maiuscola ~A~         "},
        {"5", "          Premuto il Tasto Standard Numerico ~5~         "},
        {"#", "        Premuto il Tasto Standard con Simbolo ~#~         "},
        {" ", "        Premuto il Tasto Standard con Simbolo ~ ~         "},
        {"\x1bOP", "            Premuto il Tasto Funzione <F1>            "},
        {"\x1b[21~", "            Premuto il Tasto Funzione <F10>           "},
        {"\x1b[D", "   Premuto il Tasto Funzionale <Freccia a Sinistra>   "},
        {"\x1b[6~", "       Premuto il Tasto Funzionale <Pagina Giù>       "},
        {"\x7f", "       Premuto il Tasto di Controllo <BackSpace>      "},
        {"\r", "Premuto il Tasto di Controllo <Invio>, Carriage Return"},
        {"\t", "       Premuto il Tasto di Controllo <Tabulate>       "},
        {"\n", "   Premuto il Tasto di Controllo <Invio>, Line Feed   "},
    };
    for_each_row(
        keys, [this](const KeyAndRow& k) { type(k.input, 23, std::string(15, ' ') + k.expected); });

    // Ctrl+A: the code 01h, echoed as its glyph.
    const std::string bar_start(15, ' ');
    type("\x01", 23, bar_start + " Premuta combinazione ALT-<NumeroTasto> con Simbolo ~☺~");
    expect_picture("keytest_control_code");
    type("\x1bOP", 23, bar_start + "            Premuto il Tasto Funzione <F1>            ~");
    expect_picture("keytest_tilde_left");
    // Shift+F1 names nothing: the next key shows that nothing changed in between.
    s().send("\x1b[1;2P");
    type("z", 23, bar_start + "     Premuto il Tasto Standard Lettera Minuscola ~z~");
    EXPECT_EQ(bells(), 0);

    type("\x1b", 23, "        Hai premuto ~Esc~... Premi un tasto qualunque per terminare");
    expect_picture("keytest_exit_prompt");
    expect_exit("\r", 13);
    expect_picture("keytest_exit_prompt");
}

// Keys written into keytest at once end on the same screen, cursor included, as the same keys
// typed one at a time, each after the answer to the one before.
TEST_F(KeyboardProgram, KeytestKeysWrittenAtOnceEndAsTheSameKeysTypedOneByOne) {
    using textscreen::keyboard::ascii_keys;
    namespace keys = textscreen::keys;
    struct Key {
        const char* bytes;
        textscreen::KeyCode code;
    };
    const Key cycle[] = {{"a", ascii_keys['a']}, {"Z", ascii_keys['Z']},    {"5", ascii_keys['5']},
                         {"%", ascii_keys['%']}, {"\t", ascii_keys['\t']},  {"\x1bOP", keys::f1},
                         {"\x1b[D", keys::left}, {"\x7f", keys::backspace}, {"\r", keys::enter}};
    std::vector<Key> typed;
    for (int i = 0; i < 40; ++i)
        typed.insert(typed.end(), std::begin(cycle), std::end(cycle));

    // The screen before each key and after the last, from keytest itself on the virtual PC.
    textscreen::virtual_pc::VirtualPc pc;
    std::vector<textscreen::VideoMemory> screens;
    pc.before_read_key = [&](const textscreen::virtual_pc::VirtualPc& p) {
        screens.push_back(p.video);
    };
    std::string all_at_once;
    for (const Key& k : typed) {
        pc.press(k.code);
        all_at_once += k.bytes;
    }
    ASSERT_FALSE(pc.run(keytest::run).ended);
    ASSERT_EQ(screens.size(), typed.size() + 1);

    start("keytest");
    expect_picture("keytest_start");
    for (std::size_t i = 0; i < typed.size(); ++i) {
        s().send(typed[i].bytes);
        ASSERT_TRUE(
            s().wait_until([&] { return golden_differences(s(), screens[i + 1]).empty(); }, kWait))
            << "key " << i << ":\n"
            << golden_differences(s(), screens[i + 1]);
    }
    CursorState one_by_one = s().terminal().cursor();

    start("keytest");
    expect_picture("keytest_start");
    s().send(all_at_once);
    EXPECT_TRUE(
        s().wait_until([&] { return golden_differences(s(), screens.back()).empty(); }, kWait))
        << golden_differences(s(), screens.back());
    CursorState at_once = s().terminal().cursor();
    EXPECT_EQ(at_once.visible, one_by_one.visible);
    EXPECT_EQ(at_once.row, one_by_one.row);
    EXPECT_EQ(at_once.col, one_by_one.col);
}

// Bytes that come with a key but make no key of their own (F11, which the basic read never
// delivers; half a sequence) do not hold back the answer to that key, however many there are.
TEST_F(KeyboardProgram, KeytestAnswersAKeyThatComesWithBytesThatAreNoKey) {
    std::string f11s;
    for (int i = 0; i < 400; ++i)
        f11s += "\x1b[23~";
    const std::string bar_start(15, ' ');
    start("keytest");
    expect_picture("keytest_start");
    type("a" + f11s, 23, bar_start + "     Premuto il Tasto Standard Lettera Minuscola ~a~");
    type("b" + f11s + "\x1b[", 23,
         bar_start + "     Premuto il Tasto Standard Lettera Minuscola ~b~");
    type("D", 23, bar_start + "   Premuto il Tasto Funzionale <Freccia a Sinistra>");
}

// The bytes of the last key typed, and the exit status.
using EndCase = TableCase<std::string, int>;

TEST_F(KeyboardProgram, KeytestExitStatusIsTheCodeOfTheKeyAtThePrompt) {
    const EndCase table[] = {{"\x1b", 27}, {"\x1bOP", 0}, {"q", 113}};
    for_each_row(table, [this](const EndCase& k) {
        start("keytest");
        expect_picture("keytest_start");
        type("\x1b", 23, "        Hai premuto ~Esc~");
        expect_exit(k.input, k.expected);
    });
}

TEST_F(KeyboardProgram, KeymenuConfirmsItsKeysAndRingsTheBellForEveryOther) {
    start("keymenu");
    expect_picture("keymenu_start");
    expect_cursor(0, 0, false);

    const std::string line_start(15, ' ');
    type("b", 12, line_start + "      Premuto il Tasto Standard con simbolo ~B~       ");
    expect_picture("keymenu_accepted");
    // Rows of {bytes, message}: a key as the terminal sends it, and row 12 from column 15 after it.
    const KeyAndRow keys[] = {
        {"a", "      Premuto il Tasto Standard con simbolo ~A~       "},
        {"1", "      Premuto il Tasto Standard con simbolo ~1~       "},
        {"2", "      Premuto il Tasto Standard con simbolo ~2~       "},
        {"3", "      Premuto il Tasto Standard con simbolo ~3~       "},
        {"\x1bOP", "            Premuto il Tasto Funzione <F1>            "},
        {"\x1b[21~", "            Premuto il Tasto Funzione <F10>           "},
        {"\x1b[D", "   Premuto il Tasto Funzionale <Freccia a Sinistra>   "},
        {"\x1b[C", "    Premuto il Tasto Funzionale <Freccia a Destra>    "},
    };
    for_each_row(keys, [&](const KeyAndRow& k) { type(k.input, 12, line_start + k.expected); });
    EXPECT_EQ(bells(), 0);

    // Two refusals in a row ring twice; ";" does not end the program.
    for (const char* refused : {"x", "x", ";", "\x1b[A", "0", "\x1bOQ", "\x7f"}) {
        type_refused(refused);
    }
    expect_picture("keymenu_refused");
    type("a", 12, line_start + "      Premuto il Tasto Standard con simbolo ~A~       ");
    EXPECT_EQ(bells(), 7) << "a bell for an accepted key";
    expect_exit("q", 81);
}

TEST_F(KeyboardProgram, KeymenuEndsWith27AfterEscAnd81AfterQ) {
    const EndCase table[] = {{"\x1b", 27}, {"Q", 81}};
    for_each_row(table, [this](const EndCase& k) {
        start("keymenu");
        expect_picture("keymenu_start");
        expect_exit(k.input, k.expected);
        expect_picture("keymenu_start");
        EXPECT_EQ(bells(), 0);
    });
}

TEST_F(KeyboardProgram, DigitfieldTakesFortyDigitsAndRingsTheBellForOtherKeys) {
    start("digitfield");
    expect_picture("digitfield_start");
    expect_cursor(23, 20, true);

    type("55", 23, "   Premi un numero: 55 ");
    expect_picture("digitfield_two_fives");
    expect_cursor(23, 22, true);

    for (const char* refused : {"x", "\x7f", "\x1b[D", "\r", "\x1bOP"})
        type_refused(refused);
    expect_picture("digitfield_two_fives");

    type("c", 23, "   Premi un numero:    ");
    expect_picture("digitfield_start");
    expect_cursor(23, 20, true);

    const std::string forty = "1234567890123456789012345678901234567890";
    type(forty, 23, "   Premi un numero: " + forty + " [C]ancella");
    expect_cursor(23, 60, true);
    type("7", 16, std::string(20, ' ') + "Hai completato il campo d'acquisizione");
    expect_picture("digitfield_full_message");
    expect_cursor(0, 0, false);

    type_refused("\x1b[A");
    type("C", 16, std::string(80, ' '));
    expect_picture("digitfield_start");
    expect_cursor(23, 20, true);
    EXPECT_EQ(bells(), 6);
    expect_exit("\x1b", 27);
}

TEST_F(KeyboardProgram, DigitfieldEndsWith81AfterQOrQuitsWhileTheMessageBlinks) {
    // The digits typed first and the last key's bytes, and the exit status.
    using Case = TableCase<std::pair<std::string, std::string>, int>;
    const std::string full = "12345678901234567890123456789012345678901";
    const Case table[] = {{{"", "q"}, 81}, {{full, "Q"}, 81}, {{full, "\x1b"}, 27}};
    for_each_row(table, [&](const Case& k) {
        const auto& [before, last] = k.input;
        start("digitfield");
        expect_picture("digitfield_start");
        if (!before.empty()) type(before, 16, std::string(20, ' ') + "Hai completato");
        expect_exit(last, k.expected);
        EXPECT_EQ(bells(), 0);
    });
}

}  // namespace
}  // namespace e2e
