#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "golden.hpp"
#include "table_case.hpp"
#include "textscreen/cp437.hpp"
#include "virtual/screen_file.hpp"

using textscreen::virtual_pc::CursorRule;
using textscreen::virtual_pc::describe_differences;
using textscreen::virtual_pc::format_screen;
using textscreen::virtual_pc::parse_screen;
using textscreen::virtual_pc::ScreenFault;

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

// The text with line `number` (from 1) put in place of its own.
std::string with_line(const std::string& text, int number, const std::string& line) {
    std::istringstream in(text);
    std::string out;
    int n = 0;
    for (std::string own; std::getline(in, own);)
        out += (++n == number ? line : own) + "\n";
    return out;
}

TEST(ScreenFile, EveryFieldIsReadWithinItsRangeAndEveryWordIsRead) {
    VideoMemory video;
    video.set_mode();
    video.cells[3][5].attribute = 0x1F;
    video.cursor = {10, 60};
    video.shape = hidden_cursor;
    const std::string good = format_screen(video);
    ASSERT_EQ(good.substr(0, good.find('\n')), "cursor 10 60 shape 20 00 hidden");
    // Line 28 is the legend, ".=07 a=1F".
    ASSERT_NE(good.find("\nattributes .=07 a=1F\n"), std::string::npos);
    // Rows of {a line number and the line put there, where and why it is refused}.
    using Case = TableCase<std::pair<int, std::string>, ScreenFault>;
    const Case cases[] = {
        // The word of the cursor's visibility must say what the shape's bit 5 says.
        {{1, "cursor 10 60 shape 20 00 visible"}, {1, 26, "shape 20 00 is a hidden cursor"}},
        {{1, "cursor 10 60 shape 06 07 hidden"}, {1, 26, "shape 06 07 is a visible cursor"}},
        {{1, "cursor 10 60 shape 20 00 sideways"},
         {1, 26, "the cursor is 'visible' or 'hidden', not 'sideways'"}},
        {{1, "cursor 10 60 shape 20 00 hidden and more"}, {1, 33, "'and' is one word more"}},
        {{1, "cursor 10 60 shape 20 00"}, {1, 1, "the first line is not"}},
        {{1, "cursor 10 60 form 20 00 hidden"}, {1, 14, "the first line is not"}},
        // Numbers within their ranges, never taken modulo 2^32, without a sign.
        {{1, "cursor 25 60 shape 20 00 hidden"}, {1, 8, "the cursor's row is 0 to 24, not '25'"}},
        {{1, "cursor 4294967306 60 shape 20 00 hidden"}, {1, 8, "row is 0 to 24"}},
        {{1, "cursor -1 60 shape 20 00 hidden"}, {1, 8, "row is 0 to 24, not '-1'"}},
        {{1, "cursor +1 60 shape 20 00 hidden"}, {1, 8, "row is 0 to 24, not '+1'"}},
        {{1, "cursor 10 80 shape 20 00 hidden"}, {1, 11, "the cursor's column is 0 to 79"}},
        {{1, "cursor 10 60 shape -1 -20 hidden"}, {1, 20, "start line is 00 to 3F"}},
        {{1, "cursor 10 60 shape 40 00 hidden"}, {1, 20, "start line is 00 to 3F"}},
        {{1, "cursor 10 60 shape 0x6 07 visible"}, {1, 20, "start line is 00 to 3F"}},
        {{1, "cursor 10 60 shape 06 20 visible"}, {1, 23, "the shape's end line is 00 to 1F"}},
        // The legend: an attribute is 00 to FF, a symbol a printable character given once.
        {{28, "attributes .=07 a=-1"}, {28, 17, "bad legend entry 'a=-1'"}},
        {{28, "attributes .=07 a=11F"}, {28, 17, "bad legend entry 'a=11F'"}},
        {{28, "attributes .=07 a=1F a=4F"}, {28, 22, "its symbol has an attribute already"}},
        {{28, "attributes .=07 \x01=4F a=1F"}, {28, 17, "bad legend entry"}},
        {{28, "attributesa=1F"}, {28, 1, "the attribute legend line is missing"}},
    };
    for_each_row(cases, [&](const Case& k) {
        ScreenFault fault;
        EXPECT_FALSE(parse_screen(with_line(good, k.input.first, k.input.second), &fault));
        EXPECT_EQ(fault.line, k.expected.line) << fault.text();
        EXPECT_EQ(fault.column, k.expected.column) << fault.text();
        EXPECT_NE(fault.why.find(k.expected.why), std::string::npos) << fault.text();
    });
}

// A screen of `count` attributes besides 07 (and 07), each in cells of its own from (0, 0) on:
// the first `count` attributes from 00 up, 07 left out.
VideoMemory screen_of_attributes(int count) {
    VideoMemory video;
    video.set_mode();
    for (int i = 0, attribute = 0; i < count; ++i, ++attribute) {
        if (attribute == 0x07) ++attribute;
        video.cells[i / 40][i % 40 * 2] = {static_cast<std::uint8_t>('A' + i % 26),
                                           static_cast<std::uint8_t>(attribute)};
    }
    video.cursor = {3, 4};
    return video;
}

TEST(ScreenFile, EveryAttributeIsWrittenAndReadBack) {
    // Rows of {attributes besides 07, line 28 of the text}: one symbol a cell while there are
    // symbols, two hex digits a cell past them.
    using Case = TableCase<int, std::string>;
    const Case cases[] = {
        {62, "attributes .=07 a=00 b=01 c=02 d=03 e=04 f=05 g=06 h=08"},
        {63, "attributes high digit (background, 8-F blinking)"},
        {255, "attributes high digit (background, 8-F blinking)"},
    };
    for_each_row(cases, [](const Case& k) {
        const VideoMemory video = screen_of_attributes(k.input);
        const std::string text = format_screen(video);
        EXPECT_EQ(text.find("?"), std::string::npos) << text;
        EXPECT_NE(text.find("\n" + k.expected), std::string::npos) << text;
        ScreenFault fault;
        int lines = 0;
        auto back = parse_screen(text, &fault, &lines);
        ASSERT_TRUE(back) << fault.text() << "\n" << text;
        EXPECT_EQ(describe_differences(video, *back, CursorRule::exactly), "");
        EXPECT_EQ(lines, std::count(text.begin(), text.end(), '\n'));
        EXPECT_EQ(format_screen(*back), text);
    });
}

// All 256 attributes, cell (r, c) in attribute r * 16 + c % 16 for the first 16 rows, as a table
// of them shows them: the two-digit form, kept under tests/golden for a reader to see.
TEST(ScreenFile, TheTableOfAllAttributesHasItsFile) {
    VideoMemory video;
    video.set_mode();
    for (int a = 0; a < 256; ++a)
        video.cells[a / 16][a % 16 * 3 + 1] = {static_cast<std::uint8_t>(0xFE),
                                               static_cast<std::uint8_t>(a)};
    video.shape = hidden_cursor;
    EXPECT_TRUE(golden::matches("every_attribute", video));
    // A fault in the digit rows is placed at its cell.
    std::string text = format_screen(video);
    ScreenFault fault;
    EXPECT_FALSE(parse_screen(with_line(text, 29, " 0|G" + std::string(79, '0') + "|"), &fault));
    EXPECT_EQ(fault.text(), "line 29, column 4: row 0 column 0 holds no hex digit 0 to F");
    EXPECT_FALSE(parse_screen(text.substr(0, text.rfind("24|")), &fault));
    EXPECT_EQ(fault.text(), "line 79, column 1: too few lines for a screen");
}

TEST(ScreenFile, AHiddenCursorsPlaceAndShapeShowNowhere) {
    const CursorShape shown{6, 7}, thin{0, 7}, off{0x26, 0x07};
    struct Cursors {
        CursorPosition expected_at;
        CursorShape expected_shape;
        CursorPosition actual_at;
        CursorShape actual_shape;
        CursorRule rule = CursorRule::as_seen;
    };
    // Rows of {the two cursors and the rule, what is said of them}.
    using Case = TableCase<Cursors, std::string>;
    const Case cases[] = {
        {{{0, 46}, hidden_cursor, {0, 0}, hidden_cursor}, ""},
        {{{0, 46}, hidden_cursor, {0, 46}, off}, ""},
        {{{0, 46}, hidden_cursor, {0, 0}, hidden_cursor, CursorRule::exactly},
         "cursor: expected (0, 46) shape 20 00 hidden, actual (0, 0) shape 20 00 hidden\n"},
        {{{0, 46}, shown, {0, 46}, shown}, ""},
        {{{0, 46}, shown, {0, 0}, shown},
         "cursor: expected (0, 46) shape 06 07 visible, actual (0, 0) shape 06 07 visible\n"},
        {{{0, 46}, shown, {0, 46}, thin},
         "cursor: expected (0, 46) shape 06 07 visible, actual (0, 46) shape 00 07 visible\n"},
        {{{0, 46}, shown, {0, 46}, hidden_cursor},
         "cursor: expected (0, 46) shape 06 07 visible, actual (0, 46) shape 20 00 hidden\n"},
        {{{0, 46}, off, {0, 46}, shown},
         "cursor: expected (0, 46) shape 26 07 hidden, actual (0, 46) shape 06 07 visible\n"},
    };
    for_each_row(cases, [](const Case& k) {
        VideoMemory expected, actual;
        expected.set_mode();
        actual.set_mode();
        expected.cursor = k.input.expected_at;
        expected.shape = k.input.expected_shape;
        actual.cursor = k.input.actual_at;
        actual.shape = k.input.actual_shape;
        EXPECT_EQ(describe_differences(expected, actual, k.input.rule), k.expected);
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
