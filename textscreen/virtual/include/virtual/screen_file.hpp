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
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "textscreen/video_memory.hpp"

namespace textscreen {

std::string format_screen(const VideoMemory& video);

// The glyph a text shows for a character: its code page 437 glyph, but U+2400 for 00, which the
// PC shows as a blank like 20.
char32_t shown_glyph(std::uint8_t character);

// The 80 glyphs of one row, in UTF-8, without a line end: the glyph rows of the screen file and
// the lines of a text snapshot.
std::string glyph_row(const VideoMemory& video, int row);

// The screen a text of that form describes; nullopt with a reason in `error` otherwise.
std::optional<VideoMemory> parse_screen(std::string_view text, std::string* error = nullptr);

// The screen in the file at `path`; nullopt with a reason (naming the file) otherwise.
std::optional<VideoMemory> read_screen_file(const std::string& path, std::string* error = nullptr);

// A short account of where two screens differ (cursor, shape, then cells), empty when they agree.
std::string describe_differences(const VideoMemory& expected, const VideoMemory& actual);

}  // namespace textscreen
