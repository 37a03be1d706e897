#pragma once

namespace battleship {

// The blue title row, the blue prompt row and the course banner: everything but the grids.
void draw_battleship_screen();

// The board screen with two labelled grids side by side, one key, and the end with that key's
// character code.
void run();

}  // namespace battleship
