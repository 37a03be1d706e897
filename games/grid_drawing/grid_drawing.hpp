// The labelled 10 by 10 grid of the battleship boards and its dotted frame.
//
// A grid origin (top, left) is the first cell of the digit row:
//   row top           " 0123456789 " in 0x0F, digit k at column left + 1 + k
//   rows top+1..+12   the frame in 0x0E: top edge, ten rows of middle dots, bottom edge
//   rows top+2..+11   the letters A to J in 0x0F at column left - 2 (column left - 1 stays blank)
// So the field cell of letter i and digit k is (top + 2 + i, left + 1 + k). A labelled grid
// covers rows top to top + 12 and columns left - 2 to left + 11.
#pragma once

#include <cstdint>

namespace grid_drawing {

// The 12 by 12 frame with its ten rows of ten middle dots, top-left corner at (top, left), in
// 0x0E, the attribute stored again before each of its twelve lines. The cursor is left just
// behind the bottom-right corner.
void draw_grid_frame(std::uint8_t top, std::uint8_t left);

// The digit row, the frame from (top + 1, left), then the letters A to J; ends with 0x0F in
// current_attribute.
void draw_labelled_grid(std::uint8_t top, std::uint8_t left);

}  // namespace grid_drawing
