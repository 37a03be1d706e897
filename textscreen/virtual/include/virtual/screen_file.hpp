// The screen as a readable text: the cursor line, 25 rows of glyphs (UTF-8 of code page 437) and
// 25 rows of attributes, one symbol a cell, with a legend of the symbols used. Golden-screen
// files are written in it and reviewed in diffs.
//
//   cursor 10 60 shape 20 00 hidden
//   glyphs
//    0|<80 glyphs>|
//   ...
//   attributes .=07 a=1F
//    0|<80 symbols>|
//
// The attribute 07 is always ".", the others take a, b, c, ... in order of first appearance. The
// character 00 is shown as U+2400 so that it stays apart from the blank.
//
// A screen of more attributes than there are symbols (07 and 62 others) gives each cell its
// attribute in two hex digits instead, in two blocks of 25 rows in place of the legend and its
// rows: the high digit (the background, 8 to F blinking) and the low digit (the foreground).
//
//   attributes high digit (background, 8-F blinking)
//    0|<80 digits>|
//   ...
//   attributes low digit (foreground)
//    0|<80 digits>|
//
// The reader takes every field within its range, and nothing else: the cursor's row 0 to 24 and
// column 0 to 79; its shape's start line 00 to 3F (scan lines 0 to 1F, bit 5, 20, hiding the
// cursor) and end line 00 to 1F, in hex; "visible" or "hidden" as that bit says; an attribute 00
// to FF. Every word of every line is read: a word more is a fault like a word wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textscreen/result.hpp"
#include "textscreen/video_memory.hpp"

namespace textscreen::virtual_pc {

// The symbols of the attributes other than 07, in the order they are given out: a screen with
// more attributes than these is written in the two-digit form.
inline constexpr std::string_view screen_attribute_symbols =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string format_screen(const VideoMemory& video);

// The glyph a text shows for a character: its code page 437 glyph, but U+2400 for 00, which the
// PC shows as a blank like 20.
char32_t shown_glyph(std::uint8_t character);

// That glyph in UTF-8: one cell of a text, a page or a message.
std::string shown_glyph_utf8(std::uint8_t character);

// The 80 glyphs of one row, in UTF-8, without a line end: the glyph rows of the screen file and
// the lines of a text snapshot.
std::string glyph_row(const VideoMemory& video, int row);

// The lines of a screen in that form: the cursor line, "glyphs", its rows, the attribute legend,
// its rows. The two-digit form has a heading and 25 rows more.
inline constexpr int screen_text_lines = 3 + 2 * screen_rows;

// Where a text is not of that form, and why: its line and column, from 1. A column counts
// characters (a byte that is no UTF-8 as one), so a cell's column is its own however many bytes
// the glyphs before it take.
struct ScreenFault {
    int line = 1;
    int column = 1;
    std::string why;
    // "line 10, column 1: row 7 holds 79 cells, not 80"
    std::string text() const;
};

// One word of a line, between blanks, and the column (from 1, in characters) where it starts.
struct ScreenWord {
    std::string_view text;
    int column = 1;
};

// The words of one line of a screen file.
std::vector<ScreenWord> screen_words(std::string_view line);

// The number that a word is written as: digits alone in `base` (10 or 16, either case), at most
// `largest`. A sign, a blank, any other character or a larger value is no number (never one taken
// modulo a word's size).
std::optional<std::uint32_t> read_number(std::string_view word, int base, std::uint32_t largest);

// The screen that the start of a text of that form describes (the lines after it are not read
// here: a screen file of a run goes on with its own), with in `lines` the number of lines it
// takes; nullopt with the fault in `fault` otherwise.
std::optional<VideoMemory> parse_screen(std::string_view text, ScreenFault* fault = nullptr,
                                        int* lines = nullptr);

// The screen in the file at `path`, or an error whose words are the reason (naming the file).
Result<VideoMemory> read_screen_file(const std::string& path);

// How two cursors compare. As seen: a hidden cursor (bit 5 of its shape's start line set) shows
// nowhere, so two hidden cursors agree wherever they stand and whatever their shape's scan lines;
// a shown one is compared by place and shape, and hidden against shown is a difference. Exactly:
// place and shape always, for tests of where the library leaves a hidden cursor.
enum class CursorRule { as_seen, exactly };

// Where two screens differ, for a reader, empty when they agree: the cursor (its place and shape,
// by `rule`), then each row with differing cells as expected and as shown, a ^ under each differing
// cell, and each such cell with its expected and actual glyph and attribute:
//   row 12:
//     expected |<80 glyphs>|
//     actual   |<80 glyphs>|
//                              ^
//     (12, 15): expected ' ' 20 in 1E yellow on blue, actual ' ' 20 in 4F bright white on red
std::string describe_differences(const VideoMemory& expected, const VideoMemory& actual,
                                 CursorRule rule = CursorRule::as_seen);

}  // namespace textscreen::virtual_pc
