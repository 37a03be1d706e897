#pragma once

namespace frame {

// The dotted yellow frame of the battleship grids at (6, 35), drawn by its routine, one key,
// and the end at once with that key's character code.
void run();

}  // namespace frame
