// The seven fixed screens: battleship, grid, tris, exercise2, exercise3, frame and frameinline.
// Each draws one picture, waits for one key and ends with that key's character code.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "battleship.hpp"
#include "exercise2.hpp"
#include "exercise3.hpp"
#include "frame.hpp"
#include "frameinline.hpp"
#include "golden.hpp"
#include "grid.hpp"
#include "grid_drawing.hpp"
#include "program_list.hpp"
#include "table_case.hpp"
#include "textscreen/course_pieces.hpp"
#include "textscreen/keys.hpp"
#include "textscreen/textscreen.hpp"
#include "tris.hpp"
#include "virtual/virtual_pc.hpp"

using textscreen::virtual_pc::CursorRule;
using textscreen::virtual_pc::describe_differences;
using textscreen::virtual_pc::VirtualPc;

using namespace textscreen;

namespace {

// The character in each of a grid's 100 squares.
constexpr std::uint8_t middle_dot = 0xFA;

// One row of the parameterized tests: the name finds the program in the program list, and golden
// names the picture it must show.
struct Program {
    const char* name;
    const char* golden;  // frame and frameinline share one picture
    // The smallest programs end at once after their key, the cursor left hidden where their
    // drawing put it; the others end through exit_program.
    bool ends_directly;
    // Hands back the function without calling it, so that each test can start it on a machine of
    // its own. The lookup is dereferenced unchecked, so the name must be in the program list.
    auto run() const { return program_list::find(name)->run; }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Program's namespace;
// without it a failure would print the struct as raw bytes.
void PrintTo(const Program& program, std::ostream* os) {
    *os << program.name;
}

const Program programs[] = {
    {"battleship", "battleship", false},
    {"grid", "grid", false},
    {"tris", "tris", false},
    {"exercise2", "exercise2", false},
    {"exercise3", "exercise3", false},
    {"frame", "frame", true},
    {"frameinline", "frame", true},
};

// Every key ends every one of these programs; the status is its character code. Rows of
// {key, status}.
using KeyCase = TableCase<KeyCode, int>;
// The status is the low byte of the key code: 1E61h gives 61h, which is 97. Keys without a
// character, such as F1 and the arrows, have 0 there and end the program with status 0.
const KeyCase exit_keys[] = {
    {0x1E61, 97},           // a
    {0x1E41, 65},           // A
    {0x1051, 81},           // Q, a menu letter
    {keys::esc, 27},        // Esc
    {keys::enter, 13},      // Enter
    {keys::space, 32},      // space bar
    {keys::f1, 0},          // F1
    {keys::left, 0},        // left arrow
    {keys::ctrl_break, 0},  // Ctrl+Break
};

// No key is queued, so the run stops where the program first asks for one, and the screen is
// copied out as it stands then.
VideoMemory waiting_screen(void (*program)()) {
    VirtualPc pc;
    pc.run(program);
    return pc.video;
}

// Runs each test below once for every row of programs.
class FixedScreen : public ::testing::TestWithParam<Program> {};

TEST_P(FixedScreen, WaitsForItsKeyOnItsPictureWithTheCursorHidden) {
    VirtualPc pc;
    auto outcome = pc.run(GetParam().run());
    EXPECT_FALSE(outcome.ended);
    // The run must stop for want of a key, not after having read one.
    EXPECT_EQ(pc.keys_read, 0);
    EXPECT_TRUE(golden::matches(GetParam().golden, pc.video));
    EXPECT_FALSE(pc.video.shape.visible());
    EXPECT_TRUE(pc.beeps.empty());
}

// The expected screen is the program's own waiting screen, so this test checks only what the key
// changes; the test above compares the picture with the golden file.
TEST_P(FixedScreen, AnyKeyEndsItWithTheKeysCharacterCodeAndThePictureKept) {
    const Program& program = GetParam();
    VideoMemory expected = waiting_screen(program.run());
    // Ending through exit_program moves the cursor to (23, 0) and shows it. The programs that end
    // directly leave it hidden where it was, so their expected screen needs no change.
    if (!program.ends_directly) {
        expected.cursor = {23, 0};
        expected.shape = normal_cursor;
    }
    for_each_row(exit_keys, [&](const KeyCase& k) {
        VirtualPc pc;
        // The second key is bait: a program that waited once more would take it, and keys_read
        // would be 2.
        pc.press({k.input, keys::esc});
        auto outcome = pc.run(program.run());
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.status, k.expected);
        EXPECT_EQ(pc.keys_read, 1);  // one key, and nothing drawn after it
        EXPECT_EQ(describe_differences(expected, pc.video, CursorRule::exactly), "");
    });
}

// Tests are named after the program and not the golden picture, because names within a suite must
// differ and frame and frameinline share a picture.
INSTANTIATE_TEST_SUITE_P(AllSeven, FixedScreen, ::testing::ValuesIn(programs),
                         [](const auto& info) { return std::string(info.param.name); });

Cell cell_at(const VideoMemory& video, int row, int column) {
    return video.cells[row][column];
}

// Character and attribute must both match, and each match adds 1. An exact count over the whole
// screen also catches stray copies that checks of single cells would miss.
int count_cells(const VideoMemory& video, std::uint8_t character, std::uint8_t attribute) {
    int n = 0;
    for (const auto& row : video.cells) {
        for (Cell c : row)
            n += c.character == character && c.attribute == attribute;
    }
    return n;
}

// The blue blocks of a menu line on row 22, inside the red wide frame: every other cell of the
// row belongs to the frame (its bars at columns 0 and 79, its blanks between the blocks).
struct MenuLine {
    const char* name;
    void (*run)();
    std::vector<std::pair<int, int>> blocks;  // first and last column of each block
};

// For tris the blocks end at 9, 19 and 69 and the next ones start at 11, 21 and 71, so columns 10,
// 20 and 70 must show the frame.
TEST(FixedScreenMenuLine, BlueBlocksStandApartByOneBlackFrameCell) {
    const MenuLine lines[] = {
        {"tris", tris::run, {{1, 9}, {11, 19}, {21, 69}, {71, 78}}},
        {"exercise2", exercise2::run, {{1, 9}, {11, 19}, {21, 34}, {36, 49}, {51, 69}, {71, 78}}},
    };
    for (const MenuLine& line : lines) {
        SCOPED_TRACE(line.name);
        VideoMemory video = waiting_screen(line.run);
        for (int column = 0; column < 80; ++column) {
            bool in_block = false;
            // Both ends belong to the block: {1, 9} covers nine columns.
            for (auto [first, last] : line.blocks)
                in_block |= first <= column && column <= last;
            Cell c = cell_at(video, 22, column);
            if (in_block) {
                EXPECT_EQ(c.attribute, 0x1F) << "column " << column;
            } else {
                // A blank between blocks must carry the frame's 04h, not just look black: this
                // shows that the blocks were written over the frame and left that cell alone.
                std::uint8_t frame_piece = column == 0 || column == 79 ? 0xB3 : ' ';
                EXPECT_EQ(c, (Cell{frame_piece, 0x04})) << "column " << column;
            }
        }
        // The title fills the upper box inside its red bars.
        EXPECT_EQ(cell_at(video, 1, 0), (Cell{0xB3, 0x04}));
        EXPECT_EQ(cell_at(video, 1, 79), (Cell{0xB3, 0x04}));
        for (int column = 1; column <= 78; ++column) {
            EXPECT_EQ(cell_at(video, 1, column).attribute, 0x1F) << "column " << column;
        }
    }
}

// The wide frame from row 21 ends at (23, 79): the cursor goes on to (24, 0), nothing wraps to
// row 0 and nothing scrolls.
TEST(FixedScreenWideFrame, FromRow21FillsRows21To23AndLeavesTheCursorAt24_0) {
    // The frame takes three full rows, 3 x 80 = 240 cells. From (21, 0) the last one lands on (23,
    // 79), which leaves row 24 free for the cursor. Started one row lower, it would end in the
    // last cell of the screen.
    VirtualPc pc;
    pc.run([] {
        set_text_mode();
        set_cursor(21, 0);
        current_attribute = 0x04;
        adapt_attribute();
        write_string(wide_frame.c_str());
        read_key();
    });
    EXPECT_EQ(pc.video.cursor, (CursorPosition{24, 0}));
    for (int column = 0; column < 80; ++column) {
        // A default Cell is what an unwritten place on the cleared screen holds, so this
        // comparison also catches a blank written in another colour.
        EXPECT_EQ(cell_at(pc.video, 0, column), Cell{}) << "row 0 column " << column;
        EXPECT_EQ(cell_at(pc.video, 24, column), Cell{}) << "row 24 column " << column;
    }
    EXPECT_EQ(cell_at(pc.video, 21, 0), (Cell{0xDA, 0x04}));
    EXPECT_EQ(cell_at(pc.video, 21, 79), (Cell{0xBF, 0x04}));
    EXPECT_EQ(cell_at(pc.video, 22, 0), (Cell{0xB3, 0x04}));
    EXPECT_EQ(cell_at(pc.video, 22, 79), (Cell{0xB3, 0x04}));
    EXPECT_EQ(cell_at(pc.video, 23, 0), (Cell{0xC0, 0x04}));
    EXPECT_EQ(cell_at(pc.video, 23, 79), (Cell{0xD9, 0x04}));
}

// The squares are 10 columns wide and 5 rows high. Columns 23, 34, 45 and 56 lie beside and
// between them, while rows 4 to 18 are three squares with no gap, 3 x 5 = 15.
TEST(Tris, TheBoardsGapsAreNeverWritten) {
    VideoMemory video = waiting_screen(tris::run);
    for (int row : {3, 19, 20}) {
        for (int column = 0; column < 80; ++column) {
            EXPECT_EQ(cell_at(video, row, column), Cell{}) << row << ", " << column;
        }
    }
    for (int row = 4; row <= 18; ++row) {
        for (int column : {23, 34, 45, 56}) {
            EXPECT_EQ(cell_at(video, row, column), Cell{}) << row << ", " << column;
        }
    }
    // A square's bottom edge lies right above the top edge of the square below it.
    EXPECT_EQ(cell_at(video, 8, 24), (Cell{0xC0, 0x0F}));
    EXPECT_EQ(cell_at(video, 9, 24), (Cell{0xDA, 0x0F}));
    // One top left corner for each of the nine squares.
    EXPECT_EQ(count_cells(video, 0xDA, 0x0F), 9);
}

// A labelled grid at its origin (top, left), checked element by element.
void expect_labelled_grid(const VideoMemory& video, int top, int left) {
    // With the origin at (6, 35) the digits stand on row 6 in columns 36 to 45, the frame runs
    // from row 7 to row 18 in columns 35 to 46, and the letters stand in column 33 beside rows 8
    // to 17.
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(cell_at(video, top, left + 1 + k), (Cell{std::uint8_t('0' + k), 0x0F}));
    }
    // These blanks have the digits' colour, so the label row is written 12 cells wide, as wide as
    // the frame.
    EXPECT_EQ(cell_at(video, top, left), (Cell{' ', 0x0F}));  // above the corners
    EXPECT_EQ(cell_at(video, top, left + 11), (Cell{' ', 0x0F}));
    EXPECT_EQ(cell_at(video, top + 1, left), (Cell{0xDA, 0x0E}));
    EXPECT_EQ(cell_at(video, top + 1, left + 11), (Cell{0xBF, 0x0E}));
    EXPECT_EQ(cell_at(video, top + 12, left), (Cell{0xC0, 0x0E}));
    EXPECT_EQ(cell_at(video, top + 12, left + 11), (Cell{0xD9, 0x0E}));
    for (int i = 0; i < 10; ++i) {
        int row = top + 2 + i;
        EXPECT_EQ(cell_at(video, row, left - 2), (Cell{std::uint8_t('A' + i), 0x0F})) << row;
        // This cell is never written, unlike the blanks above the corners, so it keeps the default
        // colour.
        EXPECT_EQ(cell_at(video, row, left - 1), Cell{}) << row;  // between letter and bar
        EXPECT_EQ(cell_at(video, row, left), (Cell{0xB3, 0x0E})) << row;
        EXPECT_EQ(cell_at(video, row, left + 11), (Cell{0xB3, 0x0E})) << row;
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(cell_at(video, row, left + 1 + k), (Cell{middle_dot, 0x0E})) << row;
        }
    }
}

TEST(BattleshipGrids, DigitsStandAboveTheirColumnsAndLettersBesideTheirRows) {
    // Rows of {program, the origins of its grids}.
    using Case = TableCase<const char*, std::vector<std::pair<int, int>>>;
    const Case cases[] = {
        {"battleship", {{6, 20}, {6, 50}}},
        {"grid", {{6, 35}}},
    };
    for_each_row(cases, [](const Case& c) {
        VideoMemory video = waiting_screen(program_list::find(c.input)->run);
        for (auto [top, left] : c.expected)
            expect_labelled_grid(video, top, left);
        int grids = static_cast<int>(c.expected.size());
        // Each grid has 10 x 10 dots, so battleship must show 200 and grid 100.
        EXPECT_EQ(count_cells(video, middle_dot, 0x0E), 100 * grids);
        // Only the labels are bright white on black.
        EXPECT_EQ(count_cells(video, 'A', 0x0F), grids);
        EXPECT_EQ(count_cells(video, 'J', 0x0F), grids);
    });
}

// Checks the order of drawing by what it leaves behind: had the frame come last, the attribute
// would be 0Eh and the cursor would stand behind the frame's corner.
TEST(BattleshipGrids, LabelsAreWrittenAfterTheFrameInBrightWhite) {
    VirtualPc pc;
    pc.run([] {
        set_text_mode();
        grid_drawing::draw_labelled_grid(6, 35);
        read_key();
    });
    EXPECT_EQ(current_attribute, 0x0F);
    // The last cell written is J, so the cursor stands just behind it.
    EXPECT_EQ(pc.video.cursor, (CursorPosition{17, 34}));
}

TEST(BattleshipGrids, TheFrameAloneCovers12By12WithTheCursorBehindItsLastCorner) {
    VirtualPc pc;
    pc.run([] {
        set_text_mode();
        grid_drawing::draw_grid_frame(2, 60);
        read_key();
    });
    EXPECT_EQ(current_attribute, 0x0E);
    // From (2, 60) a 12 by 12 frame ends at (13, 71), and the cursor stands one column on.
    EXPECT_EQ(pc.video.cursor, (CursorPosition{13, 72}));
    EXPECT_EQ(count_cells(pc.video, middle_dot, 0x0E), 100);
    int written = 0;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            // The same 12 by 12 area with both ends included: rows 2 to 13 and columns 60 to 71.
            bool inside = 2 <= row && row <= 13 && 60 <= column && column <= 71;
            Cell c = cell_at(pc.video, row, column);
            if (!inside) {
                EXPECT_EQ(c, Cell{}) << row << ", " << column;
            }
            written += inside && c.attribute == 0x0E;
        }
    }
    // 12 x 12 = 144: the 100 dots and the 44 cells of the border around them.
    EXPECT_EQ(written, 144);
}

TEST(Battleship, BlueRowsAreBlueAcrossAllColumnsAroundTitleAndPrompt) {
    VideoMemory video = waiting_screen(battleship::run);
    for (int row : {0, 23}) {
        for (int column = 0; column < 80; ++column) {
            EXPECT_EQ(cell_at(video, row, column).attribute, 0x1F) << row << ", " << column;
        }
    }
    // The title covers columns 32 to 47, 16 characters with 32 free cells on each side. The prompt
    // on row 23 covers 26 to 53, 28 characters with 26 free on each side. The blanks next to them
    // are checked so that a shift by one column fails.
    EXPECT_EQ(cell_at(video, 0, 31), (Cell{' ', 0x1F}));
    EXPECT_EQ(cell_at(video, 0, 32), (Cell{'B', 0x1F}));
    EXPECT_EQ(cell_at(video, 0, 47), (Cell{'e', 0x1F}));
    EXPECT_EQ(cell_at(video, 23, 26), (Cell{'P', 0x1F}));
    EXPECT_EQ(cell_at(video, 23, 53), (Cell{'e', 0x1F}));
    EXPECT_EQ(cell_at(video, 23, 54), (Cell{' ', 0x1F}));
}

// Rows 0 and 23 are the ones battleship fills with blue; here they must stay unwritten.
TEST(Grid, ShowsNoBarsAndNoBanner) {
    VideoMemory video = waiting_screen(grid::run);
    for (int row : {0, 23, 24}) {
        for (int column = 0; column < 80; ++column) {
            EXPECT_EQ(cell_at(video, row, column), Cell{}) << row << ", " << column;
        }
    }
}

TEST(Exercise3, OnlyTheFiveHotKeyLettersAreYellow) {
    VideoMemory video = waiting_screen(exercise3::run);
    struct HotKey {
        char letter;
        int column;
    };
    for (HotKey h :
         {HotKey{'A', 1}, HotKey{'S', 10}, HotKey{'I', 19}, HotKey{'D', 33}, HotKey{'Q', 75}}) {
        // 1Eh differs from the 1Fh of the row only in the foreground, so the letter stays on the
        // same blue.
        EXPECT_EQ(cell_at(video, 23, h.column), (Cell{std::uint8_t(h.letter), 0x1E})) << h.letter;
        EXPECT_EQ(cell_at(video, 23, h.column + 1).attribute, 0x1F) << "the rest of the word";
    }
    int yellow = 0;
    for (const auto& row : video.cells) {
        for (Cell c : row)
            yellow += c.attribute == 0x1E;
    }
    // Counted over the whole screen, so a sixth yellow cell anywhere fails, even outside the menu
    // row.
    EXPECT_EQ(yellow, 5);
    for (int row : {0, 23}) {
        for (int column = 0; column < 80; ++column) {
            std::uint8_t a = cell_at(video, row, column).attribute;
            EXPECT_TRUE(a == 0x1F || a == 0x1E) << row << ", " << column;
        }
    }
    EXPECT_EQ(cell_at(video, 0, 16), (Cell{' ', 0x1F}));
    EXPECT_EQ(cell_at(video, 0, 17), (Cell{'P', 0x1F}));
    EXPECT_EQ(cell_at(video, 0, 60), (Cell{'3', 0x1F}));
    EXPECT_EQ(cell_at(video, 0, 61), (Cell{' ', 0x1F}));
}

TEST(Exercise3, FillRowWrites80BlanksFromTheCursorInTheAttributeInForce) {
    // Rows of {from, to}.
    using Case = TableCase<CursorPosition, CursorPosition>;
    // Eighty cells are one full row, so the cursor ends in the same column one row down: from (5,
    // 40) the blanks run to (6, 39). From row 24 there is no next row, and the cursor goes round
    // to (0, 0).
    for_each_row({Case{{0, 0}, {1, 0}}, Case{{23, 0}, {24, 0}}, Case{{24, 0}, {0, 0}},
                  Case{{5, 40}, {6, 40}}},
                 [&](const Case& c) {
                     VirtualPc pc;
                     // fill_row is called directly and not through pc.run, so the test itself sets
                     // the video mode and installs the machine that the library is to write to.
                     pc.video.set_mode();
                     install_firmware(pc);
                     set_cursor(c.input.row, c.input.column);
                     current_attribute = 0x4F;
                     exercise3::fill_row();
                     EXPECT_EQ(pc.video.cursor, c.expected)
                         << int(c.input.row) << ", " << int(c.input.column);
                     EXPECT_EQ(current_attribute, 0x4F);
                     // 4Fh is not the colour of the cleared screen, so only the blanks that
                     // fill_row wrote are counted. On the bottom row the count also shows that
                     // none of them was scrolled away.
                     EXPECT_EQ(count_cells(pc.video, ' ', 0x4F), 80);
                     EXPECT_EQ(cell_at(pc.video, c.input.row, c.input.column).attribute, 0x4F);
                 });
    // The rows above changed the library's state outside pc.run, so it is reset here before other
    // tests use it.
    reset_state();
}

TEST(FrameDemos, BothLeaveTheSameScreenCursorAndAttribute) {
    VirtualPc routine, inline_steps;
    routine.press(keys::esc);
    inline_steps.press(keys::esc);
    EXPECT_EQ(routine.run(frame::run).status, 27);
    // Saved now because current_attribute is one global that the next run overwrites.
    std::uint8_t routine_attribute = current_attribute;
    EXPECT_EQ(inline_steps.run(frameinline::run).status, 27);
    EXPECT_EQ(describe_differences(routine.video, inline_steps.video, CursorRule::exactly), "");
    EXPECT_EQ(routine_attribute, 0x0E);
    EXPECT_EQ(current_attribute, 0x0E);
    // A 12 by 12 frame with its origin at (6, 35) ends at (17, 46), and the cursor is left one
    // column behind it.
    EXPECT_EQ(inline_steps.video.cursor, (CursorPosition{17, 47}));
    EXPECT_EQ(inline_steps.video.shape, hidden_cursor);
    EXPECT_EQ(count_cells(inline_steps.video, middle_dot, 0x0E), 100);
    // Everything outside the frame's 144 cells is still a blank in 07h: 2000 - 144 = 1856.
    EXPECT_EQ(count_cells(inline_steps.video, ' ', 0x07), 2000 - 144);
}

}  // namespace
