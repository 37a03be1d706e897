/*
 * Plays key sequences into the digit field program on a virtual PC and compares the screen,
 * cursor, beeps and digit count with what those keys call for. Apart from the test of
 * show_keypad_digit, the tests go through run_with, which queues the keys on a fresh machine, runs
 * the program and copies the results out. When the keys give out while the program still waits,
 * the run comes back with outcome.ended false and the picture of that moment. The program's
 * counters are globals in digitfield that outlive a run, so they must be read before the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "digitfield.hpp"
#include "golden.hpp"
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

// The character goes in the low byte under one fixed scan code: '7' (37h) gives 0237h. On a real
// keyboard 02h belongs to the 1 key alone, so these codes work only while the program tells digits
// by the low byte.
KeyCode digit_key(char digit) {
    return static_cast<KeyCode>(0x0200 | digit);
}

// One key per character, in order: "37" gives 0233h, 0237h. The text is not checked, so it must
// hold digits only.
std::vector<KeyCode> digits(const std::string& text) {
    std::vector<KeyCode> keys;
    for (char d : text)
        keys.push_back(digit_key(d));
    return keys;
}

// Forty digits: a full field.
const std::string forty = "1234567890123456789012345678901234567890";

// Appends b to a copy of a, so a prefix can be reused in a loop. A bare braced list cannot be an
// operand, which is why callers spell out std::vector<KeyCode>{...}.
std::vector<KeyCode> operator+(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Holds the results by value, so two runs can be compared after their machines are gone and after
// a later run has changed digitfield::digit_count.
struct FieldRun {
    VirtualPc::Outcome outcome;
    VideoMemory video;
    std::vector<int> beeps;
    int digit_count;
};

// The keys must be queued before run starts, since the call returns as soon as the program wants a
// key that is not there.
FieldRun run_with(const std::vector<KeyCode>& keys) {
    VirtualPc pc;
    for (KeyCode k : keys)
        pc.press(k);
    auto outcome = pc.run(digitfield::run);
    return {outcome, pc.video, pc.beeps, digitfield::digit_count};
}

// The field: row 23, columns 20 to 59.
std::string field(const VideoMemory& video) {
    // Both end columns count, so this gives 40 characters, the length that padded builds.
    return text_at(video, 23, 20, 59);
}

// The keypad digits drawn bright, in the order of their places on the picture.
std::string lit_digits(const VideoMemory& video) {
    // Goes row by row, giving 1 to 9 and then 0. A digit left bright by mistake shows up as a
    // second character, so comparing with a single digit also proves that the earlier one was
    // dimmed.
    std::string lit;
    for (int r = 5; r <= 13; ++r) {
        for (int c = 32; c <= 44; ++c) {
            const Cell& cell = video.cells[r][c];
            if (cell.character >= '0' && cell.character <= '9' && cell.attribute == 0x0F) {
                lit += static_cast<char>(cell.character);
            }
        }
    }
    return lit;
}

// The text may have at most 40 characters: the subtraction is unsigned and would wrap round for a
// longer one.
std::string padded(const std::string& text) {
    return text + std::string(40 - text.size(), ' ');
}

// Both message rows are checked over 38 columns, 20 to 57 on row 16 and 29 to 66 on row 18.
const std::string blank_message_row(38, ' ');

TEST(Digitfield, StartScreenShowsTheKeypadDimAndTheCursorAtTheFieldStart) {
    FieldRun start = run_with({});
    EXPECT_FALSE(start.outcome.ended);
    EXPECT_TRUE(golden::matches("digitfield_start", start.video));
    EXPECT_EQ(start.video.cursor, (CursorPosition{23, 20}));
    EXPECT_EQ(start.video.shape, normal_cursor);
    EXPECT_EQ(lit_digits(start.video), "");
    EXPECT_EQ(start.digit_count, 0);
}

TEST(Digitfield, EachDigitKeyLightsItsKeyAndGoesIntoTheField) {
    struct Place {
        char digit;
        int row, column;
    };
    // The keys stand four columns and two rows apart, with 0 below the 8.
    for (Place p : {Place{'0', 12, 38}, Place{'1', 6, 34}, Place{'2', 6, 38}, Place{'3', 6, 42},
                    Place{'4', 8, 34}, Place{'5', 8, 38}, Place{'6', 8, 42}, Place{'7', 10, 34},
                    Place{'8', 10, 38}, Place{'9', 10, 42}}) {
        // A new run for each digit keeps the expected field cell at column 20.
        FieldRun run = run_with({digit_key(p.digit)});
        EXPECT_EQ(run.video.cells[p.row][p.column], (Cell{std::uint8_t(p.digit), 0x0F}));
        EXPECT_EQ(lit_digits(run.video), std::string(1, p.digit));
        EXPECT_EQ(run.video.cells[23][20], (Cell{std::uint8_t(p.digit), 0x1F}));
    }
}

TEST(Digitfield, TheLitDigitMovesToTheDigitTypedLast) {
    struct Shown {
        std::string lit;
        std::string field;
        int cursor_column;
    };
    // Rows of {keys, what they leave shown}.
    using Case = TableCase<std::vector<KeyCode>, Shown>;
    // The cursor column is 20 plus the digits in the field: "918" leaves it at 23, and a clear
    // takes it back to 20.
    const Case cases[] = {
        {digits("0"), {"0", "0", 21}},
        {digits("37"), {"7", "37", 22}},
        {digits("55"), {"5", "55", 22}},  // dimmed, then lit again
        {digits("918"), {"8", "918", 23}},
        {{0x4F31, 0x5230}, {"0", "10", 22}},  // the numeric keypad with Num Lock on
        {digits("4") + std::vector<KeyCode>{0x2E63}, {"", "", 20}},
        {digits("4") + std::vector<KeyCode>{0x2E63} + digits("2"), {"2", "2", 21}},
        {digits("6") + std::vector<KeyCode>{0x2E43} + digits("6"), {"6", "6", 21}},
    };
    for_each_row(cases, [](const Case& k) {
        FieldRun run = run_with(k.input);
        EXPECT_FALSE(run.outcome.ended);
        EXPECT_EQ(lit_digits(run.video), k.expected.lit);
        EXPECT_EQ(field(run.video), padded(k.expected.field));
        EXPECT_EQ(run.video.cursor, (CursorPosition{23, std::uint8_t(k.expected.cursor_column)}));
        EXPECT_EQ(run.video.shape, normal_cursor);
        EXPECT_TRUE(run.beeps.empty());
    });
    EXPECT_TRUE(golden::matches("digitfield_two_fives", run_with(digits("55")).video));
}

// This is the last state before the message: forty digits fill columns 20 to 59 and the cursor
// moves on to column 60, which stays a blank in the field's colour. Only a forty-first digit
// brings the message.
TEST(Digitfield, TheFortiethDigitFillsColumn59AndShowsNoMessage) {
    FieldRun run = run_with(digits(forty));
    EXPECT_FALSE(run.outcome.ended);
    EXPECT_EQ(field(run.video), forty);
    EXPECT_EQ(run.video.cells[23][60], (Cell{' ', 0x1F}));
    EXPECT_EQ(run.video.cursor, (CursorPosition{23, 60}));
    EXPECT_EQ(run.video.shape, normal_cursor);
    EXPECT_EQ(text_at(run.video, 16, 20, 57), blank_message_row);
    EXPECT_EQ(text_at(run.video, 18, 29, 66), blank_message_row);
    EXPECT_EQ(lit_digits(run.video), "0");
    EXPECT_EQ(run.digit_count, 40);
    EXPECT_TRUE(run.beeps.empty());
}

TEST(Digitfield, ADigitOnAFullFieldShowsTheFullMessageAndIsNotTaken) {
    FieldRun full = run_with(digits(forty));
    FieldRun run = run_with(digits(forty + "7"));
    EXPECT_FALSE(run.outcome.ended);
    EXPECT_TRUE(golden::matches("digitfield_full_message", run.video));
    EXPECT_EQ(text_at(run.video, 16, 20, 57), "Hai completato il campo d'acquisizione");
    EXPECT_EQ(text_at(run.video, 18, 29, 48), "Premi ~C~ o esci... ");
    EXPECT_EQ(run.video.cells[18][35], (Cell{'~', 0x0E}));
    // 8Eh is the 0Eh of the tildes beside it with the blink bit, 80h, added.
    EXPECT_EQ(run.video.cells[18][36], (Cell{'C', 0x8E}));
    EXPECT_EQ(run.video.cells[18][37], (Cell{'~', 0x0E}));
    EXPECT_EQ(run.video.cursor, (CursorPosition{18, 37}));
    EXPECT_FALSE(run.video.shape.visible());
    EXPECT_EQ(run.digit_count, 40);
    // Read straight from the program's global, so it tells of the latest run: 20 + 40 = 60.
    EXPECT_EQ(digitfield::field_column, 60);
    EXPECT_TRUE(run.beeps.empty());
    // The field and the keypad stay as the fortieth digit left them.
    for (int r = 0; r < 25; ++r) {
        // Rows 16 and 18 hold the message; comparing the others also shows that the refused 7 did
        // not light up, as the full field left 0 lit.
        if (r == 16 || r == 18) continue;
        EXPECT_EQ(run.video.cells[r], full.video.cells[r]) << "row " << r;
    }
    // Further digit keys draw the same message again and change nothing else.
    FieldRun again = run_with(digits(forty + "7" + "0123456789"));
    EXPECT_EQ(describe_differences(run.video, again.video, CursorRule::exactly), "");
    EXPECT_EQ(again.digit_count, 40);
}

TEST(Digitfield, ClearGivesTheStartScreenBackInEveryState) {
    FieldRun start = run_with({});
    const KeyCode clear_c = 0x2E43, clear_small_c = 0x2E63;
    const std::vector<KeyCode> prefixes[] = {
        {},  // empty field: nothing visible changes
        digits("8"),
        digits(forty),
        digits(forty + "3"),  // full message shown, cursor hidden
        digits(forty + "3") + std::vector<KeyCode>{clear_c},
    };
    // The clear key must undo whatever the prefix did: the digits, the lit key, the message and
    // the hidden cursor. The last prefix has just been cleared, so a second clear must be
    // harmless.
    for (const auto& prefix : prefixes) {
        for (KeyCode clear : {clear_c, clear_small_c}) {
            FieldRun run = run_with(prefix + std::vector<KeyCode>{clear});
            EXPECT_FALSE(run.outcome.ended);
            EXPECT_EQ(describe_differences(start.video, run.video, CursorRule::exactly), "")
                << "after " << prefix.size() << " keys";
            EXPECT_EQ(run.digit_count, 0);
            EXPECT_TRUE(run.beeps.empty());
        }
    }
    // After a clear the field takes forty digits again, from column 20.
    FieldRun refill = run_with(digits(forty + "5") + std::vector<KeyCode>{clear_c} + digits(forty));
    EXPECT_EQ(field(refill.video), forty);
    EXPECT_EQ(refill.video.cursor, (CursorPosition{23, 60}));
    EXPECT_EQ(text_at(refill.video, 16, 20, 57), blank_message_row);
    // The forty-first digit after the clear must be refused again, which shows that the limit
    // counts from the clear and not from the start of the run.
    FieldRun over =
        run_with(digits(forty + "5") + std::vector<KeyCode>{clear_c} + digits(forty + "1"));
    EXPECT_EQ(text_at(over.video, 16, 20, 57), "Hai completato il campo d'acquisizione");
    EXPECT_EQ(field(over.video), forty);
}

TEST(Digitfield, EveryOtherKeyBeepsOnceAndChangesNothing) {
    // Several codes sit close to a command key. Dropping the lower-case bit 20h turns ";" (3Bh)
    // into 1Bh, Esc; dropping 80h as well turns E3h into 43h, "C", and F1h into 51h, "Q".
    const KeyCode others[] = {
        keys::backspace, keys::enter,      keys::tab,
        keys::space,     keys::line_feed,  0x1E61,
        0x1E41,          0x1177,           0x273B /* ";" folds to the code of Esc */,
        0x0C2D,          keys::f1,         keys::left,
        keys::del,       keys::ctrl_break, 0x2E03 /* Ctrl+C */,
        0x00E3,          0x00F1,           0x00C3,
        0x00D1,  // codes from 0x80 up never fold to C or Q
    };
    const std::vector<KeyCode> prefixes[] = {{}, digits("42"), digits(forty), digits(forty + "9")};
    for (const auto& prefix : prefixes) {
        FieldRun before = run_with(prefix);
        for (KeyCode key : others) {
            FieldRun run = run_with(prefix + std::vector<KeyCode>{key});
            EXPECT_FALSE(run.outcome.ended) << std::hex << key;
            // A beep is recorded as the number of keys read when it sounded: after "42" the wrong
            // key is the third, giving {3}. The single entry also shows that the prefix made no
            // sound, even where its last digit met a full field.
            EXPECT_EQ(run.beeps, (std::vector<int>{int(prefix.size()) + 1})) << std::hex << key;
            EXPECT_EQ(describe_differences(before.video, run.video, CursorRule::exactly), "")
                << std::hex << key;
            EXPECT_EQ(run.digit_count, before.digit_count);
        }
    }
    // A beep per key, and BackSpace takes no digit away.
    FieldRun run = run_with(digits("12") + std::vector<KeyCode>{keys::backspace, keys::backspace});
    EXPECT_EQ(run.beeps, (std::vector<int>{3, 4}));
    EXPECT_EQ(field(run.video), padded("12"));
}

// Only the ten digits have a place on the keypad: any other code shows nothing and moves
// nothing, the cursor included.
TEST(Digitfield, AKeypadDigitOutsideZeroToNineChangesNothing) {
    // Being static, the code can be used in the lambda without a capture, and a lambda without
    // captures converts to a plain function pointer. The loop sets it before each run.
    static std::uint8_t code = 0;
    const auto start_then_show = [] {
        digitfield::draw_start_screen();
        digitfield::show_keypad_digit(code);
        // With no key queued this ends the run with the picture standing, just as in the run it is
        // compared with.
        read_key();
    };
    VirtualPc start;
    start.run([] {
        digitfield::draw_start_screen();
        read_key();
    });
    // 2Fh and 3Ah are the neighbours of '0' (30h) and '9' (39h), so they catch a range check that
    // is off by one.
    for (std::uint8_t c : {0x00, 0x2F, 0x3A, 0x41, 0x80, 0xFF}) {
        code = c;
        VirtualPc pc;
        pc.run(start_then_show);
        EXPECT_EQ(describe_differences(start.video, pc.video, CursorRule::exactly), "")
            << std::hex << int(c);
        EXPECT_EQ(pc.video.cursor, start.video.cursor) << std::hex << int(c);
    }
}

TEST(Digitfield, EscEndsWith27AndQWith81InEveryState) {
    struct Exit {
        KeyCode key;
        int status;
    };
    // The status is the character code in upper case: q (71h) and Q (51h) both give 81.
    const Exit exits[] = {{keys::esc, 27}, {0x1071, 81}, {0x1051, 81}};
    const std::vector<KeyCode> prefixes[] = {
        {},
        digits("42"),
        digits(forty),
        digits(forty + "9"),
        digits("1") + std::vector<KeyCode>{0x2E63},
    };
    for (const auto& prefix : prefixes) {
        FieldRun before = run_with(prefix);
        for (Exit e : exits) {
            FieldRun run = run_with(prefix + std::vector<KeyCode>{e.key});
            EXPECT_TRUE(run.outcome.ended);
            EXPECT_EQ(run.outcome.status, e.status) << std::hex << e.key;
            // Only the cells are compared with the earlier run, because ending moves the cursor to
            // (23, 0) and makes it visible again, even when the full message had hidden it.
            EXPECT_EQ(run.video.cells, before.video.cells) << "the screen is left as it was";
            EXPECT_EQ(run.video.cursor, (CursorPosition{23, 0}));
            EXPECT_EQ(run.video.shape, normal_cursor);
            EXPECT_TRUE(run.beeps.empty());
        }
    }
}

TEST(Digitfield, EachRunStartsWithAnEmptyField) {
    // The result is dropped on purpose: this run is here to leave the globals full for the next
    // one.
    run_with(digits(forty + "9"));
    FieldRun next = run_with(digits("5"));
    EXPECT_EQ(field(next.video), padded("5"));
    EXPECT_EQ(lit_digits(next.video), "5");
    EXPECT_EQ(next.digit_count, 1);
    run_with(digits("7"));
    run_with({});
    // After a run that lit 7, a run without keys must put the global back to '0', although no key
    // is drawn bright then.
    EXPECT_EQ(digitfield::lit_digit, '0');
}

}  // namespace
