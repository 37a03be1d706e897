#include <gtest/gtest.h>

#include "table_case.hpp"
#include "textscreen/cp437.hpp"
#include "virtual/screen_file.hpp"

using namespace textscreen;

namespace {

TEST(ScreenFile, EveryCharacterAndAttributeSurvivesTheRoundTrip) {
    VideoMemory video;
    video.set_mode();
    for (int i = 0; i < 256; ++i) {
        video.cells[i / 80][i % 80] =
            Cell{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i % 40 * 3)};
    }
    video.cursor = {10, 60};
    video.shape = hidden_cursor;
    std::string error;
    auto back = parse_screen(format_screen(video), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(describe_differences(video, *back), "");
}

TEST(ScreenFile, BrokenFilesAreRefusedWithAReason) {
    VideoMemory video;
    video.set_mode();
    const std::string good = format_screen(video);
    // Rows of {text, reason}: a broken screen file, and a part of the reason it is refused.
    using Case = TableCase<std::string, std::string>;
    std::string short_row = good;
    short_row.replace(short_row.find(" 3|") + 3, 1, "");
    std::string unknown_symbol = good;
    unknown_symbol[unknown_symbol.rfind("|.") + 1] = 'q';
    // The file without its last attribute row: 52 lines of the 53.
    std::string last_row_missing = good.substr(0, good.rfind("24|"));
    const Case cases[] = {{"", "too few lines"},
                          {last_row_missing, "too few lines"},
                          {short_row, "row 3 holds 79 cells"},
                          {unknown_symbol, "missing from the legend"},
                          {"x" + good, "first line"}};
    for_each_row(cases, [](const Case& k) {
        std::string error;
        EXPECT_FALSE(parse_screen(k.input, &error));
        EXPECT_NE(error.find(k.expected), std::string::npos) << error;
    });
}

}  // namespace

namespace {

// Texts written as they look on screen become code page 437 bytes at compile time.
constexpr auto frame_top = cp437<12>("┌──────────┐");
static_assert(frame_top.bytes[0] == '\xDA' && frame_top.bytes[1] == '\xC4' &&
              frame_top.bytes[11] == '\xBF' && frame_top.bytes[12] == '\0');
static_assert(cp437<3>("·ù°").bytes == std::array<char, 4>{'\xFA', '\x97', '\xF8', '\0'});
static_assert(cp437<2>("→←").bytes == std::array<char, 3>{'\x1A', '\x1B', '\0'});
static_assert(repeated<3>(' ').bytes == std::array<char, 4>{' ', ' ', ' ', '\0'});

}  // namespace
