#pragma once

namespace grid {

// One labelled grid alone on a black screen (letters in column 33, frame in columns 35 to 46),
// one key, and the end with that key's character code.
void run();

}  // namespace grid
