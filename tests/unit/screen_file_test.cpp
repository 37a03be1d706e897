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
    ScreenFault fault;
    auto back = parse_screen(format_screen(video), &fault);
    ASSERT_TRUE(back) << fault.text();
    EXPECT_EQ(describe_differences(video, *back), "");
}

TEST(ScreenFile, BrokenFilesAreRefusedWithTheirPlaceAndAReason) {
    VideoMemory video;
    video.set_mode();
    video.cells[2][5].character = 0xDB;  // a glyph of three bytes before the cell at fault
    const std::string good = format_screen(video);
    // Rows of {text, where and why}: a broken screen file, the line and column of the fault, and
    // a part of the reason it is refused.
    using Case = TableCase<std::string, ScreenFault>;
    std::string short_row = good;
    short_row.replace(short_row.find(" 3|") + 3, 1, "");
    std::string unknown_symbol = good;
    unknown_symbol[unknown_symbol.rfind("|.") + 1] = 'q';
    std::string outside_cp437 = good;
    outside_cp437.replace(outside_cp437.find(" 2|") + 3 + 7 + 2, 1, "\xE2\x82\xAC");  // €
    std::string bad_entry = good;
    bad_entry.replace(bad_entry.find("attributes .=07"), 15, "attributes .=07 b=zz");
    // The file without its last attribute row: 52 lines of the 53.
    std::string last_row_missing = good.substr(0, good.rfind("24|"));
    const Case cases[] = {
        {"", {1, 1, "too few lines"}},
        {last_row_missing, {53, 1, "too few lines"}},
        {"x" + good, {1, 1, "first line"}},
        {std::string(good).replace(good.find("glyphs"), 1, "G"), {2, 1, "second line"}},
        {short_row, {6, 1, "row 3 holds 79 cells"}},
        {outside_cp437, {5, 11, "row 2 column 7 holds a character outside code page 437"}},
        {bad_entry, {28, 17, "bad legend entry 'b=zz'"}},
        {std::string(good).replace(good.rfind("24|"), 3, "24:"),
         {53, 1, "row 24 is not of the form"}},
        {unknown_symbol, {53, 4, "row 24 column 0 has an attribute symbol missing"}},
    };
    for_each_row(cases, [](const Case& k) {
        ScreenFault fault;
        EXPECT_FALSE(parse_screen(k.input, &fault));
        EXPECT_EQ(fault.line, k.expected.line) << fault.text();
        EXPECT_EQ(fault.column, k.expected.column) << fault.text();
        EXPECT_NE(fault.why.find(k.expected.why), std::string::npos) << fault.text();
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
