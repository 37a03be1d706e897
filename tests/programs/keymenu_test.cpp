/*
 * Runs keymenu on the virtual PC with scripted keys and checks the screen, the beeps and the exit
 * status it leaves. The tests go through run_with, which returns copies of the final state, or
 * drive a VirtualPc directly when the script is very long. A run without keys gives the start
 * screen, the baseline that later runs are compared with. The message helpers split the screen
 * between them: one checks the colour of the message and the cells at its ends, the other the
 * remaining rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden.hpp"
#include "keymenu.hpp"
#include "screen_text.hpp"
#include "table_case.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/keys.hpp"
#include "virtual/virtual_pc.hpp"

using textscreen::virtual_pc::VirtualPc;

using namespace textscreen;

namespace {

// The message line: row 12, columns 15 to 68.
std::string message_line(const VideoMemory& video) {
    // Both end columns count, so the result is 54 characters wide. Expected messages must carry
    // their padding, since the comparisons take the whole line.
    return text_at(video, 12, 15, 68);
}

// Every cell of the message line in `attribute`, and the cells beside it untouched.
void expect_message_attribute(const VideoMemory& video, std::uint8_t attribute) {
    for (int c = 15; c <= 68; ++c)
        EXPECT_EQ(video.cells[12][c].attribute, attribute) << c;
    // A message drawn one cell too wide, or shifted by one, would colour column 14 or 69.
    EXPECT_EQ(video.cells[12][14], (Cell{' ', 0x07}));
    EXPECT_EQ(video.cells[12][69], (Cell{' ', 0x07}));
}

// Everything but the message line as on the start screen.
void expect_only_the_message_line_changed(const VideoMemory& start, const VideoMemory& now) {
    for (int r = 0; r < 25; ++r) {
        // Row 12 is skipped whole, so callers pair this with expect_message_attribute. The other
        // rows are compared cell by cell, colours included.
        if (r == 12) continue;
        EXPECT_EQ(start.cells[r], now.cells[r]) << "row " << r;
    }
}

struct MenuRun {
    VirtualPc::Outcome outcome;
    VideoMemory video;
    std::vector<int> beeps;
};

// The keys are queued before the run starts on a fresh PC, so no message or beep carries over from
// an earlier call. When the keys run out before one that ends the program, the run comes back with
// `ended` false and the screen as it stood while waiting.
MenuRun run_with(std::vector<KeyCode> keys) {
    VirtualPc pc;
    for (KeyCode k : keys)
        pc.press(k);
    auto outcome = pc.run(keymenu::run);
    return {outcome, pc.video, pc.beeps};
}

constexpr const char* refusal = "     ************* Tasto NON autorizzato ************ ";

TEST(Keymenu, StartScreenShowsTheMenuLineWithItsHotKeysInYellow) {
    MenuRun start = run_with({});
    EXPECT_FALSE(start.outcome.ended);
    EXPECT_TRUE(golden::matches("keymenu_start", start.video));
    EXPECT_EQ(message_line(start.video), "     Premi un tasto autorizzato nel Menu Interattivo  ");
    EXPECT_EQ(text_at(start.video, 23, 0, 79),
              " [A]lfa  [B]eta     [1][2][3]     <F1>About  <F10>       [→][←]          [Q]uit ");
    // Collects the columns of the hot keys, 0x1E being yellow on blue and 0x1F white on blue. In
    // "<F1>" only the F at column 35 is yellow; the 1 at column 36 stays white.
    std::vector<int> yellow;
    for (int c = 0; c < 80; ++c) {
        if (start.video.cells[23][c].attribute == 0x1E)
            yellow.push_back(c);
        else
            EXPECT_EQ(start.video.cells[23][c].attribute, 0x1F) << c;
    }
    EXPECT_EQ(yellow, (std::vector<int>{2, 10, 21, 24, 27, 35, 46, 58, 61, 74}));
    // The arrows are checked as raw character codes too: 1Ah and 1Bh are the right and left arrow
    // glyphs of code page 437.
    EXPECT_EQ(start.video.cells[23][58].character, 0x1A);
    EXPECT_EQ(start.video.cells[23][61].character, 0x1B);
    EXPECT_EQ(current_attribute, 0x1E);
}

TEST(Keymenu, AuthorisedKeysAreNamedOrEchoedWithoutABeep) {
    // Rows of {key, message}.
    using Case = TableCase<KeyCode, const char*>;
    // The high byte is the scan code, the low byte the character. Both cases of a letter show the
    // capital, and keypad 1 (0x4F31) gives the same message as 0x0231, so the character decides,
    // not the scan code.
    const Case cases[] = {
        {0x1E61, "      Premuto il Tasto Standard con simbolo ~A~       "},
        {0x1E41, "      Premuto il Tasto Standard con simbolo ~A~       "},
        {0x3062, "      Premuto il Tasto Standard con simbolo ~B~       "},
        {0x3042, "      Premuto il Tasto Standard con simbolo ~B~       "},
        {0x0231, "      Premuto il Tasto Standard con simbolo ~1~       "},
        {0x0332, "      Premuto il Tasto Standard con simbolo ~2~       "},
        {0x0433, "      Premuto il Tasto Standard con simbolo ~3~       "},
        {0x4F31, "      Premuto il Tasto Standard con simbolo ~1~       "},  // keypad 1
        {keys::f1, "            Premuto il Tasto Funzione <F1>            "},
        {keys::f10, "            Premuto il Tasto Funzione <F10>           "},
        {keys::left, "   Premuto il Tasto Funzionale <Freccia a Sinistra>   "},
        {keys::right, "    Premuto il Tasto Funzionale <Freccia a Destra>    "},
    };
    MenuRun start = run_with({});
    for_each_row(cases, [&](const Case& k) {
        MenuRun run = run_with({k.input});
        EXPECT_FALSE(run.outcome.ended) << std::hex << k.input;
        EXPECT_EQ(message_line(run.video), k.expected) << std::hex << k.input;
        expect_message_attribute(run.video, 0x1F);
        expect_only_the_message_line_changed(start.video, run.video);
        EXPECT_TRUE(run.beeps.empty()) << std::hex << k.input;
    });
    EXPECT_TRUE(golden::matches("keymenu_accepted", run_with({0x3062}).video));
}

TEST(Keymenu, EveryOtherKeyIsRefusedInRedWithOneBeep) {
    // Many of these sit close to an accepted key. Clearing bit 0x20 to fold case turns ";" (3Bh)
    // into 1Bh, the code of Esc. Alt+A and Ctrl+A share scan code 1Eh with A, and E1h, C1h and F1h
    // are a, A and q plus 80h.
    const KeyCode refused[] = {
        0x0B30,
        0x0534,
        0x0A39,  // digits other than 1 to 3
        0x273B,  // ";", which folds to the code of Esc
        0x2E63,
        0x2E43,
        0x1177,  // c, C, w
        0x1A5B,
        0x1A7B,  // [ and {, which fold to each other
        keys::space,
        keys::enter,
        keys::tab,
        keys::backspace,
        keys::line_feed,
        keys::up,
        keys::down,
        keys::function_key(2),
        keys::function_key(9),
        keys::home,
        keys::del,
        0x5400 /* Shift+F1 */,
        0x1E00 /* Alt+A */,
        0x8500 /* F11 */,
        keys::ctrl_break,
        0x0080,
        0x00E1,
        0x00C1,
        0x00F1,
        0x00FB,
        0x00FF,  // codes from 0x80 up
        0x1E01,
        0x3002,
        0x1011,  // Ctrl+A, Ctrl+B, Ctrl+Q
    };
    MenuRun start = run_with({});
    for (KeyCode key : refused) {
        MenuRun run = run_with({key});
        EXPECT_FALSE(run.outcome.ended) << std::hex << key;
        EXPECT_EQ(message_line(run.video), refusal) << std::hex << key;
        expect_message_attribute(run.video, 0x4F);
        expect_only_the_message_line_changed(start.video, run.video);
        // One entry means one beep, and its value 1 means that it sounded after the first key was
        // read.
        EXPECT_EQ(run.beeps, (std::vector<int>{1})) << std::hex << key;
    }
    EXPECT_TRUE(golden::matches("keymenu_refused", run_with({0x273B}).video));
}

TEST(Keymenu, EachRefusalBeepsAgainAndAnAuthorisedKeyReplacesTheRedMessage) {
    struct Shown {
        const char* message;
        std::uint8_t attribute;
        std::vector<int> beeps;  // keys read when each beep sounded
    };
    // Rows of {keys, what they leave shown and the beeps they sound}.
    using Case = TableCase<std::vector<KeyCode>, Shown>;
    // In the fifth row the second key (4) and the fifth (down) are refused, hence beeps {2, 5};
    // the red message stays because the last key was a refused one.
    const Case cases[] = {
        {{0x0B30, 0x0B30}, {refusal, 0x4F, {1, 2}}},
        {{keys::up, 0x273B, keys::ctrl_break}, {refusal, 0x4F, {1, 2, 3}}},
        {{0x0B30, 0x1E61}, {"      Premuto il Tasto Standard con simbolo ~A~       ", 0x1F, {1}}},
        {{0x0B30, keys::left},
         {"   Premuto il Tasto Funzionale <Freccia a Sinistra>   ", 0x1F, {1}}},
        {{keys::f1, 0x0534, keys::f10, 0x0433, keys::down}, {refusal, 0x4F, {2, 5}}},
        {{0x0534, keys::f1, 0x0433},
         {"      Premuto il Tasto Standard con simbolo ~3~       ", 0x1F, {1}}},
    };
    for_each_row(cases, [](const Case& k) {
        MenuRun run = run_with(k.input);
        EXPECT_FALSE(run.outcome.ended);
        EXPECT_EQ(message_line(run.video), k.expected.message);
        expect_message_attribute(run.video, k.expected.attribute);
        EXPECT_EQ(run.beeps, k.expected.beeps);
    });
}

TEST(Keymenu, EscEndsWith27AndQWith81AtOnceWithoutAMessage) {
    // Rows of {{keys before, the last key}, status}.
    using Case = TableCase<std::pair<std::vector<KeyCode>, KeyCode>, int>;
    const Case cases[] = {
        {{{}, keys::esc}, 27},    {{{}, 0x1071}, 81},
        {{{}, 0x1051}, 81},       {{{0x1E61, keys::f1}, keys::esc}, 27},
        {{{0x0B30}, 0x1071}, 81}, {{{0x0B30, 0x273B}, 0x1051}, 81},
    };
    for_each_row(cases, [](const Case& k) {
        const auto& [before, last] = k.input;
        // The same keys without the last one give the screen and beeps just before the end, so any
        // difference comes from the ending key.
        MenuRun waiting = run_with(before);
        std::vector<KeyCode> keys = before;
        keys.push_back(last);
        MenuRun run = run_with(keys);
        EXPECT_TRUE(run.outcome.ended);
        // A small q (71h, 113) also ends with 81, the code of the capital Q.
        EXPECT_EQ(run.outcome.status, k.expected);
        // Only the cells are compared with the waiting screen, because ending moves the cursor to
        // (23, 0) and gives it back its normal shape.
        EXPECT_EQ(run.video.cells, waiting.video.cells) << "a message was drawn before the end";
        EXPECT_EQ(run.video.cursor, (CursorPosition{23, 0}));
        EXPECT_EQ(run.video.shape, normal_cursor);
        EXPECT_EQ(run.beeps, waiting.beeps);
    });
}

TEST(Keymenu, AnyNumberOfKeysRunsInOneLoop) {
    // A handler that called the loop again would need a stack frame per key.
    VirtualPc pc;
    constexpr int pairs = 100000;
    // Each pair is a refused 0 and an accepted a, so 200000 keys should sound 100000 beeps. Status
    // 27 shows that the loop got as far as the closing Esc.
    for (int i = 0; i < pairs; ++i)
        pc.press({0x0B30, 0x1E61});
    pc.press(keys::esc);
    auto outcome = pc.run(keymenu::run);
    EXPECT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.status, 27);
    EXPECT_EQ(pc.beeps.size(), static_cast<std::size_t>(pairs));
}

}  // namespace
