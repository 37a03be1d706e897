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

#include "pty_session.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Generous: only a broken program ever waits this long.
constexpr Millis kWait = 5000ms;

// A golden screen as written by the virtual PC's screen file: the cursor line, 25 rows of glyphs
// between bars, then a legend of attribute symbols and 25 rows of those symbols.
struct GoldenScreen {
    std::array<std::u32string, 25> glyphs;
    std::array<std::array<std::uint8_t, 80>, 25> attributes{};
};

std::u32string decode_utf8(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        auto lead = static_cast<unsigned char>(s[i]);
        std::size_t extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra && i + k < s.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        out += c;
        i += extra + 1;
    }
    return out;
}

// The text between the first and the last bar of a row line such as " 7|...|".
std::string between_bars(const std::string& line) {
    auto first = line.find('|');
    auto last = line.rfind('|');
    return first == std::string::npos || last <= first ? ""
                                                       : line.substr(first + 1, last - first - 1);
}

GoldenScreen load_golden(const std::string& name) {
    auto path =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "golden" / (name + ".screen");
    std::ifstream in(path);
    EXPECT_TRUE(in) << "no golden screen " << path;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    GoldenScreen g;
    if (lines.size() < 53) {
        ADD_FAILURE() << path << " is too short";
        return g;
    }
    for (int row = 0; row < 25; ++row)
        g.glyphs[row] = decode_utf8(between_bars(lines[2 + row]));
    // "attributes .=07 a=1F b=0F"
    std::array<std::uint8_t, 128> legend{};
    std::istringstream entries(lines[27].substr(lines[27].find(' ') + 1));
    for (std::string entry; entries >> entry;) {
        legend[static_cast<unsigned char>(entry[0]) & 0x7F] =
            static_cast<std::uint8_t>(std::stoi(entry.substr(2), nullptr, 16));
    }
    for (int row = 0; row < 25; ++row) {
        std::string symbols = between_bars(lines[28 + row]);
        for (int column = 0; column < 80 && column < static_cast<int>(symbols.size()); ++column) {
            g.attributes[row][column] = legend[static_cast<unsigned char>(symbols[column]) & 0x7F];
        }
    }
    return g;
}

// The 16 ANSI colours the terminal firmware sends by default: the PC's colour index in BGR
// order mapped to ANSI's RGB order, intensity as the bright half of the palette.
Colour foreground_of(std::uint8_t attribute) {
    constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return Colour::indexed(ansi[attribute & 7] + (attribute & 8 ? 8 : 0));
}
Colour background_of(std::uint8_t attribute) {
    constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return Colour::indexed(ansi[(attribute >> 4) & 7]);
}

// Where the terminal differs from the golden screen, one line per cell, empty when it agrees.
std::string differences(const PtySession& s, const GoldenScreen& g) {
    std::ostringstream out;
    int shown = 0;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            char32_t glyph =
                column < static_cast<int>(g.glyphs[row].size()) ? g.glyphs[row][column] : U'?';
            if (glyph == U'\u2400') glyph = U' ';  // the character 00 shows as a blank
            std::uint8_t attribute = g.attributes[row][column];
            Cell c = s.cell(row, column);
            if (c.ch == glyph && c.fg == foreground_of(attribute) &&
                c.bg == background_of(attribute)) {
                continue;
            }
            if (++shown <= 20) {
                out << "(" << row << ", " << column << ") is " << c << ", wanted U+" << std::hex
                    << static_cast<std::uint32_t>(glyph) << " in " << int(attribute) << std::dec
                    << "\n";
            }
        }
    }
    if (shown > 20) out << "... " << shown << " cells in all\n";
    return out.str();
}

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
    GoldenScreen golden = load_golden(run.golden);
    PtySession s({std::string(BIN_DIR) + "/" + run.program});

    bool shown = s.wait_until([&] { return differences(s, golden).empty(); }, kWait);
    ASSERT_TRUE(shown) << differences(s, golden) << s.screen_text();
    EXPECT_FALSE(s.cursor().visible) << "the cursor is hidden while it waits";

    s.send(run.key);
    ASSERT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(run.status)) << s.screen_text();
    EXPECT_EQ(differences(s, golden), "") << "the picture stays after the end";
    CursorState cursor = s.cursor();
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.row, run.end_row);
    EXPECT_EQ(cursor.col, run.end_column);
}

INSTANTIATE_TEST_SUITE_P(AllSeven, FixedScreenOnTerminal, ::testing::ValuesIn(runs),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace
}  // namespace e2e
