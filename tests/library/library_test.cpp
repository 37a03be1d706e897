/*
 * Runs the text screen library against a virtual PC and then reads that machine's video memory,
 * cursor and beeps to see what the calls did. The library consists of free functions sharing
 * global state, such as the installed firmware, current_attribute and display_info, so the Library
 * fixture prepares that state before each of its tests. Tests of whole programs create a VirtualPc
 * of their own and pass a small program to its run. The cases cover cursor wrap, scrolling,
 * monochrome attributes, program exit and the drawn frames.
 */
#include <gtest/gtest.h>

#include "keyboard/pc_keyboard.hpp"
#include "table_case.hpp"
#include "textscreen/course_pieces.hpp"
#include "textscreen/keys.hpp"
#include "textscreen/textscreen.hpp"
#include "virtual/virtual_pc.hpp"

using textscreen::virtual_pc::VirtualPc;

using namespace textscreen;

namespace {

class Library : public ::testing::Test {
  protected:
    void SetUp() override {
        // The firmware has to be in place before set_text_mode, because a library operation
        // without one ends the process.
        install_firmware(pc);
        reset_state();
        set_text_mode();
    }
    const Cell& cell(int r, int c) const { return pc.video.cells[r][c]; }

    VirtualPc pc;
};

TEST_F(Library, WriteCellWrapsAtTheRowEndAndNeverScrolls) {
    // Rows of {from, after}.
    using Case = TableCase<CursorPosition, CursorPosition>;
    for_each_row({Case{{0, 0}, {0, 1}}, Case{{5, 79}, {6, 0}}, Case{{24, 78}, {24, 79}},
                  Case{{24, 79}, {0, 0}}},
                 [&](const Case& k) {
                     set_text_mode();
                     pc.video.cells[12][40] = Cell{'T', 0x1E};  // a mark that a scroll would move
                     set_cursor(k.input.row, k.input.column);
                     current_attribute = 0x4F;
                     write_cell('x');
                     EXPECT_EQ(pc.video.cursor, k.expected)
                         << "from (" << int(k.input.row) << ", " << int(k.input.column) << ")";
                     EXPECT_EQ(cell(k.input.row, k.input.column), (Cell{'x', 0x4F}));
                     EXPECT_EQ(cell(12, 40), (Cell{'T', 0x1E})) << "the screen scrolled";
                 });
}

TEST_F(Library, TwiceEightyBlanksFillTwoRows) {
    current_attribute = 0x1F;
    for (int i = 0; i < 160; ++i)
        write_space();
    EXPECT_EQ(pc.video.cursor, (CursorPosition{2, 0}));
    for (int c = 0; c < 80; ++c) {
        EXPECT_EQ(cell(0, c), (Cell{' ', 0x1F}));
        EXPECT_EQ(cell(1, c), (Cell{' ', 0x1F}));
        EXPECT_EQ(cell(2, c), (Cell{' ', 0x07}));
    }
}

TEST_F(Library, WriteStringStopsAtTheNulAndAnEmptyTextWritesNothing) {
    set_cursor(3, 7);
    write_string("");
    EXPECT_EQ(pc.video.cursor, (CursorPosition{3, 7}));
    VideoMemory blank;
    blank.set_mode();
    EXPECT_EQ(pc.video.cells, blank.cells);

    current_attribute = 0x0E;
    // The escape ends before c, which is no octal digit, so the literal holds a, b, NUL, c, d.
    // Only two cells are written, taking the cursor from column 7 to 9.
    write_string("ab\0cd");
    EXPECT_EQ(pc.video.cursor, (CursorPosition{3, 9}));
    EXPECT_EQ(cell(3, 8), (Cell{'b', 0x0E}));
    EXPECT_EQ(cell(3, 9), (Cell{' ', 0x07}));
}

TEST_F(Library, ControlBytesAreGlyphsWhileBeepSoundsAndDrawsNothing) {
    current_attribute = 0x1F;
    set_cursor(2, 2);
    // Five bytes fill columns 2 to 6, one cell each; had 0x0D or 0x08 acted as a control, the
    // cursor would not end at column 7.
    for (std::uint8_t c : {0x07, 0x0A, 0x0D, 0x08, 0x00})
        write_cell(c);
    EXPECT_TRUE(pc.beeps.empty());
    EXPECT_EQ(cell(2, 2), (Cell{0x07, 0x1F}));
    EXPECT_EQ(cell(2, 3), (Cell{0x0A, 0x1F}));
    EXPECT_EQ(cell(2, 6), (Cell{0x00, 0x1F}));
    EXPECT_EQ(pc.video.cursor, (CursorPosition{2, 7}));

    Screen before = pc.video.cells;
    beep();
    EXPECT_EQ(pc.beeps.size(), 1u);
    EXPECT_EQ(pc.video.cells, before);
    EXPECT_EQ(pc.video.cursor, (CursorPosition{2, 7}));
}

TEST_F(Library, TeletypeActsOnControlsAndScrollsAtTheLastRow) {
    set_cursor(24, 5);
    pc.video.cells[1][0] = Cell{'m', 0x07};
    new_line();  // LF on the last row scrolls, then CR
    EXPECT_EQ(pc.video.cursor, (CursorPosition{24, 0}));
    EXPECT_EQ(cell(0, 0).character, 'm');
    pc.video.cells[24][0].attribute = 0x1E;
    teletype('z');  // written with the attribute already in the cell
    EXPECT_EQ(cell(24, 0), (Cell{'z', 0x1E}));
    EXPECT_EQ(pc.video.cursor, (CursorPosition{24, 1}));
}

TEST_F(Library, AdaptAttributeKeepsColoursOnAColourDisplay) {
    for (int a = 0; a < 256; ++a) {
        current_attribute = static_cast<std::uint8_t>(a);
        adapt_attribute();
        EXPECT_EQ(current_attribute, a);
    }
}

TEST_F(Library, AdaptAttributeGivesTheMonochromeRenditionOnceOnMonochromeEquipment) {
    struct Rendition {
        std::uint8_t attribute, mono;
    };
    // A background other than black gives reverse video and a black one normal video, bright if
    // the intensity bit is set; the blink bit carries over. So 0x0E becomes 0x0F, 0x1E becomes
    // 0x70, and 0xCF, blinking on background 4, becomes 0x80 + 0x70 = 0xF0.
    const Rendition table[] = {{0x00, 0x07}, {0x04, 0x07}, {0x07, 0x07}, {0x08, 0x0F},
                               {0x0E, 0x0F}, {0x0F, 0x0F}, {0x1E, 0x70}, {0x1F, 0x70},
                               {0x4F, 0x70}, {0x70, 0x70}, {0x8E, 0x8F}, {0xCF, 0xF0}};
    // Either field is enough to count as monochrome: mda changes the adapter number and keeps
    // is_colour, while mono_vga does the reverse.
    DisplayInfo mda = builtin_display_info;
    mda.adapter = 2;
    DisplayInfo mono_vga = builtin_display_info;
    mono_vga.is_colour = 0;
    DisplayInfo none = builtin_display_info;
    none.adapter = 0;  // no adapter identified: monochrome although is_colour says colour
    for (const DisplayInfo& info : {mda, mono_vga, none}) {
        display_info = info;
        for (Rendition r : table) {
            current_attribute = r.attribute;
            adapt_attribute();
            EXPECT_EQ(current_attribute, r.mono) << std::hex << int(r.attribute);
            adapt_attribute();
            EXPECT_EQ(current_attribute, r.mono) << "a second call changed it";
        }
    }
}

TEST(ExitProgram, ShowsTheUnderlineAtRow23AndEndsWithTheKeysCharacterCode) {
    // Rows of {key, status}.
    using Case = TableCase<KeyCode, int>;
    // The status is the low byte of the key's code, so F1, whose code is 0x3B00, ends with 0, and
    // 'a' typed on scan code 0x1E ends with 97.
    const Case cases[] = {
        {keys::esc, 27}, {keys::f1, 0}, {keys::enter, 13}, {keyboard::typed(0x1E, 'a'), 97}};
    for_each_row(cases, [](const Case& k) {
        VirtualPc pc;
        pc.press(k.input);
        auto outcome = pc.run([] {
            set_text_mode();
            // Hiding the cursor first gives the later check of normal_cursor its meaning: the exit
            // has to bring the shape back.
            cursor_hidden();
            set_cursor(4, 4);
            current_attribute = 0x1F;
            write_string("kept");
            exit_program(character_code(read_key()));
        });
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.status, k.expected);
        EXPECT_EQ(pc.video.cursor, (CursorPosition{23, 0}));
        EXPECT_EQ(pc.video.shape, normal_cursor);
        EXPECT_EQ(pc.video.cells[4][7], (Cell{'t', 0x1F}));
    });
}

TEST_F(Library, OffScreenWritesReachNoCell) {
    Screen before = pc.video.cells;
    // One position just past the last row, one further below, one past the last column, and the
    // largest byte values. Column 80 must not run over into row 6.
    for (CursorPosition p : {CursorPosition{25, 0}, CursorPosition{30, 5}, CursorPosition{5, 80},
                             CursorPosition{255, 255}}) {
        set_cursor(p.row, p.column);
        write_string("off the screen");
        EXPECT_EQ(pc.video.cells, before);
    }
    // A repeat count never runs past the last cell.
    set_cursor(24, 70);
    // From column 70 only ten cells remain, so 490 of the 500 repeats have nowhere to go and must
    // not reappear at (0, 0).
    pc.write_character_attribute('r', 0x0E, 0, 500);
    EXPECT_EQ(cell(24, 79), (Cell{'r', 0x0E}));
    EXPECT_EQ(cell(0, 0), (Cell{' ', 0x07}));
}

}  // namespace

namespace {

// A library operation before any firmware is installed ends the process with a message, never
// with a jump through a null pointer. The death test runs in a fresh process, where none is.
TEST(LibraryDeathTest, AnOperationWithoutAFirmwareEndsWithAMessage) {
    // The threadsafe style starts the test program anew for the child; the fast style would fork
    // this process along with a firmware installed by an earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(write_cell('a'), "no firmware installed");
}

TEST(ProgramFrame, BlueBarsFillRows0And23AndTheBannerCoversColumns1To78) {
    VirtualPc pc;
    pc.run([] {
        set_text_mode();
        draw_blue_bars();
        auto after_bars = firmware().read_cursor_position(0);
        // The expectations are made after the run. A wrong cursor returns early here, and the
        // missing banner then fails the checks on row 24.
        if (!(after_bars == CursorPosition{24, 0})) return;
        draw_course_banner();
        read_key();
    });
    for (int c = 0; c < 80; ++c) {
        EXPECT_EQ(pc.video.cells[0][c], (Cell{' ', 0x1F}));
        EXPECT_EQ(pc.video.cells[23][c], (Cell{' ', 0x1F}));
        EXPECT_EQ(pc.video.cells[24][c].attribute, c == 0 || c == 79 ? 0x07 : 0x04);
    }
    EXPECT_EQ(pc.video.cursor, (CursorPosition{24, 79}));
}

TEST(ProgramFrame, TheWideFrameDrawsAThreeRowBoxByTheWrapAlone) {
    VirtualPc pc;
    pc.run([] {
        set_text_mode();
        // The cursor is placed just once. The text crosses rows 21, 22 and 23 by wrapping after
        // column 79 and leaves the cursor at (24, 0), which makes it 3 * 80 = 240 characters long.
        set_cursor(21, 0);
        current_attribute = 0x04;
        write_string(wide_frame.c_str());
        read_key();
    });
    EXPECT_EQ(pc.video.cursor, (CursorPosition{24, 0}));
    EXPECT_EQ(pc.video.cells[21][0].character, 0xDA);
    EXPECT_EQ(pc.video.cells[21][79].character, 0xBF);
    EXPECT_EQ(pc.video.cells[22][0].character, 0xB3);
    EXPECT_EQ(pc.video.cells[22][40], (Cell{' ', 0x04}));
    EXPECT_EQ(pc.video.cells[23][79].character, 0xD9);
    EXPECT_EQ(pc.video.cells[0][0], (Cell{' ', 0x07}));
}

}  // namespace
