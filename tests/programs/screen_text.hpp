// Reading a program's texts back off the virtual PC's screen.
#pragma once

#include <string>

#include "textscreen/cp437.hpp"
#include "textscreen/video_memory.hpp"

// The glyphs of row `row`, columns `from` to `to`, as UTF-8.
inline std::string text_at(const textscreen::VideoMemory& video, int row, int from, int to) {
    std::string out;
    for (int c = from; c <= to; ++c) {
        textscreen::append_utf8(out, textscreen::cp437_glyphs[video.cells[row][c].character]);
    }
    return out;
}
