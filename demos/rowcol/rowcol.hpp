#pragma once

namespace rowcol {

// One line of text at row 10, column 20, one key, and the end with that key's character code.
void run();

}  // namespace rowcol
