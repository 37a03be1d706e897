#pragma once

namespace exercise2 {

// The title in a red box at the top, the menu line in a red box at the bottom, the course
// banner, one key, and the end with that key's character code.
void run();

}  // namespace exercise2
