// The seven fixed screens as real programs on a terminal: the whole 80x25 picture, glyphs and
// colours, must be the golden screen of the virtual PC; one key ends each program with that
// key's character code and leaves the terminal cursor where the program's cursor stood.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "golden_screen.hpp"
#include "golden_terminal.hpp"
#include "pty_session.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;

struct ProgramRun {
    const char* program;
    const char* golden;
    const char* key;  // bytes typed on the terminal
    int status;
    int end_row, end_column;  // the terminal cursor after the end
};

// One key each, a different kind for every program.
const ProgramRun runs[] = {
    {"battleship", "battleship", "a", 97, 23, 0},
    {"grid", "grid", "\x1b", 27, 23, 0},
    {"tris", "tris", "\r", 13, 23, 0},
    {"exercise2", "exercise2", " ", 32, 23, 0},
    {"exercise3", "exercise3", "\x1bOP", 0, 23, 0},  // F1
    {"frame", "frame", "Q", 81, 17, 47},
    {"frameinline", "frame", "\x1b[D", 0, 17, 47},  // left arrow
};

void PrintTo(const ProgramRun& run, std::ostream* os) {
    *os << run.program;
}

class FixedScreenOnTerminal : public ::testing::TestWithParam<ProgramRun> {};

TEST_P(FixedScreenOnTerminal, ShowsItsGoldenPictureAndEndsOnOneKeyWithItsCode) {
    const ProgramRun& run = GetParam();
    textscreen::VideoMemory golden = golden::load(run.golden);
    PtySession s({std::string(BIN_DIR) + "/" + run.program});

    bool shown = s.wait_until([&] { return golden_differences(s, golden).empty(); }, kWait);
    ASSERT_TRUE(shown) << golden_differences(s, golden) << s.terminal().screen_text();
    EXPECT_FALSE(s.terminal().cursor().visible) << "the cursor is hidden while it waits";

    s.send(run.key);
    ASSERT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(run.status))
        << s.terminal().screen_text();
    EXPECT_EQ(golden_differences(s, golden), "") << "the picture stays after the end";
    CursorState cursor = s.terminal().cursor();
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.row, run.end_row);
    EXPECT_EQ(cursor.col, run.end_column);
}

INSTANTIATE_TEST_SUITE_P(AllSeven, FixedScreenOnTerminal, ::testing::ValuesIn(runs),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace
}  // namespace e2e
