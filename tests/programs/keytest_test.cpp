#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden.hpp"
#include "keytest.hpp"
#include "screen_text.hpp"
#include "table_case.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/keys.hpp"
#include "virtual/virtual_pc.hpp"

using textscreen::virtual_pc::CursorRule;
using textscreen::virtual_pc::describe_differences;
using textscreen::virtual_pc::VirtualPc;

using namespace textscreen;

namespace {

// The message bar from column 15 to 78, the widest that a message reaches.
std::string message_bar(const VideoMemory& video) {
    return text_at(video, 23, 15, 78);
}

// The screen of a tester that has read `keys` and waits for the next one.
VideoMemory after(std::vector<KeyCode> keys) {
    VirtualPc pc;
    for (KeyCode k : keys)
        pc.press(k);
    auto outcome = pc.run(keytest::run);
    EXPECT_FALSE(outcome.ended);
    return pc.video;
}

// The screen outside the message bar never changes while the tester runs.
void expect_only_the_bar_changed(const VideoMemory& before, const VideoMemory& now) {
    for (int r = 0; r < 25; ++r) {
        if (r == 23) continue;
        EXPECT_EQ(before.cells[r], now.cells[r]) << "row " << r;
    }
    for (int c = 0; c < 80; ++c)
        EXPECT_EQ(now.cells[23][c].attribute, 0x1F) << "column " << c;
}

constexpr const char* prompt = "     Premi un tasto qualunque e controlla l'esito     ";

TEST(Keytest, StartScreenWaitsWithThePromptInTheMessageBar) {
    VirtualPc pc;
    auto outcome = pc.run(keytest::run);
    EXPECT_FALSE(outcome.ended);
    EXPECT_TRUE(golden::matches("keytest_start", pc.video));
    EXPECT_EQ(message_bar(pc.video), std::string(prompt) + std::string(10, ' '));
    EXPECT_EQ(current_attribute, 0x1F);
    EXPECT_TRUE(pc.beeps.empty());
}

TEST(Keytest, EachKeyShowsItsMessageOrItsClassAndCharacter) {
    // Rows of {key, bar}; bar: columns 15 to 78 after the key, over the start prompt.
    using Case = TableCase<KeyCode, const char*>;
    // clang-format off
    const Case cases[] = {
        // Character classes: message, the character, the trailer "~" and nine blanks.
        {0x1E41, "     Premuto il Tasto Standard Lettera Maiuscola ~A~            "},
        {0x0041, "     Premuto il Tasto Standard Lettera Maiuscola ~A~            "},  // Alt+65
        {0x2C7A, "     Premuto il Tasto Standard Lettera Minuscola ~z~            "},
        {0x0837, "          Premuto il Tasto Standard Numerico ~7~                "},
        {0x0423, "        Premuto il Tasto Standard con Simbolo ~#~               "},
        {keys::space, "        Premuto il Tasto Standard con Simbolo ~ ~               "},
        {0x0E7F, "        Premuto il Tasto Standard con Simbolo ~⌂~               "},
        {0x1A7B, "        Premuto il Tasto Standard con Simbolo ~{~               "},
        {0x1E01, " Premuta combinazione ALT-<NumeroTasto> con Simbolo ~☺~         "},
        {0x0097, " Premuta combinazione ALT-<NumeroTasto> con Simbolo ~ù~         "},
        {0x0080, " Premuta combinazione ALT-<NumeroTasto> con Simbolo ~Ç~         "},
        {0x2E03, " Premuta combinazione ALT-<NumeroTasto> con Simbolo ~♥~         "},
        // Control keys, by character code whatever the scan code; no echo.
        {keys::enter, "Premuto il Tasto di Controllo <Invio>, Carriage Return          "},
        {0xE00D, "Premuto il Tasto di Controllo <Invio>, Carriage Return          "},
        {keys::line_feed, "   Premuto il Tasto di Controllo <Invio>, Line Feed             "},
        {keys::tab, "       Premuto il Tasto di Controllo <Tabulate>                 "},
        {keys::backspace, "       Premuto il Tasto di Controllo <BackSpace>                "},
        {0x2308, "       Premuto il Tasto di Controllo <BackSpace>                "},  // Ctrl+H
        // Extended keys, by scan code.
        {keys::f1, "            Premuto il Tasto Funzione <F1>                      "},
        {keys::function_key(5), "            Premuto il Tasto Funzione <F5>                      "},
        {keys::f10, "            Premuto il Tasto Funzione <F10>                     "},
        {0x8500, "            Premuto il Tasto Funzione <F11>                     "},
        {0x8600, "            Premuto il Tasto Funzione <F12>                     "},
        {keys::insert, "           Premuto il Tasto Funzionale <Ins>                    "},
        {keys::del, "        Premuto il Tasto Funzionale <Canc/Del>                  "},
        {keys::home, "          Premuto il Tasto Funzionale <Home>                    "},
        {keys::end, "        Premuto il Tasto Funzionale <Fine/End>                  "},
        {keys::page_up, "       Premuto il Tasto Funzionale <Pagina Su>                  "},
        {keys::page_down, "       Premuto il Tasto Funzionale <Pagina Giù>                 "},
        {keys::up, "       Premuto il Tasto Funzionale <Freccia Su>                 "},
        {keys::down, "      Premuto il Tasto Funzionale <Freccia Giù>                 "},
        {keys::left, "   Premuto il Tasto Funzionale <Freccia a Sinistra>             "},
        {keys::right, "    Premuto il Tasto Funzionale <Freccia a Destra>              "},
    };
    // clang-format on
    VideoMemory start = after({});
    for_each_row(cases, [&](const Case& k) {
        VirtualPc pc;
        pc.press(k.input);
        auto outcome = pc.run(keytest::run);
        EXPECT_FALSE(outcome.ended) << std::hex << k.input;
        EXPECT_EQ(pc.keys_read, 1);
        EXPECT_EQ(message_bar(pc.video), k.expected) << std::hex << k.input;
        expect_only_the_bar_changed(start, pc.video);
        EXPECT_TRUE(pc.beeps.empty());
    });
}

TEST(Keytest, TheEchoedCharacterIsOneCellOfItsCodeRightAfterTheTilde) {
    // 0x01 is drawn as its glyph, never acted on.
    VideoMemory video = after({0x1E01});
    EXPECT_EQ(video.cells[23][67], (Cell{'~', 0x1F}));
    EXPECT_EQ(video.cells[23][68], (Cell{0x01, 0x1F}));
    EXPECT_EQ(video.cells[23][69], (Cell{'~', 0x1F}));
    EXPECT_EQ(video.cursor, (CursorPosition{23, 79}));
    EXPECT_FALSE(video.shape.visible());
    EXPECT_TRUE(golden::matches("keytest_control_code", video));
}

TEST(Keytest, AnExtendedKeyOutsideTheTablesChangesNothingAndTheNextKeyIsRead) {
    for (KeyCode unknown : {KeyCode{0x5400} /* Shift+F1 */, KeyCode{0x1E00} /* Alt+A */,
                            KeyCode{0x7300} /* Ctrl+Left */, keys::ctrl_break,
                            KeyCode{0x0F00} /* Shift+Tab */, KeyCode{0x8400}}) {
        VideoMemory before = after({0x1E01, keys::f1});
        VirtualPc pc;
        pc.press({0x1E01, keys::f1, unknown});
        auto outcome = pc.run(keytest::run);
        EXPECT_FALSE(outcome.ended);
        EXPECT_EQ(pc.keys_read, 3);
        EXPECT_EQ(describe_differences(before, pc.video, CursorRule::exactly), "")
            << std::hex << unknown;

        VideoMemory then = after({unknown, 0x1E41});
        EXPECT_EQ(message_bar(then),
                  "     Premuto il Tasto Standard Lettera Maiuscola ~A~            ");
    }
}

TEST(Keytest, TheBarIsNeverClearedSoALongerMessageLeavesItsTail) {
    // Rows of {keys, bar}.
    using Case = TableCase<std::vector<KeyCode>, const char*>;
    const Case cases[] = {
        // The other-code message reaches column 78; a 54-character message ends at column 68
        // and leaves the tilde of column 69.
        {{0x1E01, keys::f1}, "            Premuto il Tasto Funzione <F1>            ~         "},
        {{0x1E01, keys::enter}, "Premuto il Tasto di Controllo <Invio>, Carriage Return~         "},
        {{0x1E01, keys::f1, keys::tab},
         "       Premuto il Tasto di Controllo <Tabulate>       ~         "},
        // A character class message reaches column 69 or beyond and covers it.
        {{0x1E01, keys::f1, 0x0837},
         "          Premuto il Tasto Standard Numerico ~7~                "},
        {{0x1E01, keys::f1, 0x0423},
         "        Premuto il Tasto Standard con Simbolo ~#~               "},
        // A letter's trailer leaves only blanks behind a 54-character message.
        {{0x1E41, keys::left}, "   Premuto il Tasto Funzionale <Freccia a Sinistra>             "},
        // The same message twice, and a character after a character.
        {{0x0837, 0x0838}, "          Premuto il Tasto Standard Numerico ~8~                "},
    };
    for_each_row(cases, [&](const Case& k) {
        EXPECT_EQ(message_bar(after(k.input)), k.expected) << "after " << k.input.size() << " keys";
    });
    EXPECT_TRUE(golden::matches("keytest_tilde_left", after({0x1E01, keys::f1})));
}

TEST(Keytest, EscClearsTheInstructionsAndShowsTheExitPrompt) {
    VirtualPc pc;
    pc.press({0x2C7A, keys::esc});
    auto outcome = pc.run(keytest::run);
    EXPECT_FALSE(outcome.ended);
    EXPECT_EQ(pc.keys_read, 2);
    EXPECT_EQ(text_at(pc.video, 23, 8, 71),
              "Hai premuto ~Esc~... Premi un tasto qualunque per terminare     ");
    // The letter's trailer reached column 75: what the prompt does not cover stays.
    EXPECT_EQ(text_at(pc.video, 23, 72, 79), "        ");
    for (int r : {6, 7, 9, 10, 12, 13, 15}) {
        EXPECT_EQ(text_at(pc.video, r, 0, 79), std::string(80, ' ')) << "row " << r;
    }
    // Each row is blanked in its instruction's attribute, but the last one in 0x0F.
    EXPECT_EQ(pc.video.cells[10][63].attribute, 0x0E);
    EXPECT_EQ(pc.video.cells[15][12].attribute, 0x0F);
    EXPECT_TRUE(golden::matches("keytest_exit_prompt", pc.video));
}

TEST(Keytest, TheKeyAtTheExitPromptGivesTheExitStatus) {
    // Rows of {key, status}.
    using Case = TableCase<KeyCode, int>;
    const Case cases[] = {{keys::esc, 27}, {keys::enter, 13},     {keys::f1, 0},
                          {keys::left, 0}, {keys::ctrl_break, 0}, {0x1E61, 97},
                          {0x1E41, 65},    {0x0097, 0x97},        {keys::space, 32}};
    VideoMemory prompt_screen = after({keys::esc});
    for_each_row(cases, [&](const Case& k) {
        VirtualPc pc;
        pc.press({keys::esc, k.input});
        auto outcome = pc.run(keytest::run);
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.status, k.expected) << std::hex << k.input;
        // The screen stays; the normal cursor stands at (23, 0).
        EXPECT_EQ(pc.video.cells, prompt_screen.cells);
        EXPECT_EQ(pc.video.cursor, (CursorPosition{23, 0}));
        EXPECT_EQ(pc.video.shape, normal_cursor);
        EXPECT_TRUE(pc.beeps.empty());
    });
}

}  // namespace
