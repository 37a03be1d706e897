#pragma once

#include <cstdint>

namespace tris {

// Text mode, hidden cursor, the framed title, the framed menu line and the course banner:
// everything but the board.
void draw_tris_screen();

// One empty square of 10 columns by 5 rows, top-left corner at (row, column), in 0x0F.
void draw_square(std::uint8_t row, std::uint8_t column);

// The nine squares, row by row from the top, left to right within a row.
void draw_board();

// The board screen, one key, and the end with that key's character code.
void run();

}  // namespace tris
