#pragma once

namespace exercise3 {

// 80 blanks with write_cell from the cursor, in whatever current_attribute holds. Started at
// column 0 it fills the row and leaves the cursor at column 0 of the next row.
void fill_row();

// The blue title bar, the blue menu bar with its yellow hot-key letters, the course banner, one
// key, and the end with that key's character code.
void run();

}  // namespace exercise3
