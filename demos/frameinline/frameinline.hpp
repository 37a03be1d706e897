#pragma once

namespace frameinline {

// The same dotted yellow frame at (6, 35) as the frame demo, its twelve lines written out one
// after the other, one key, and the end at once with that key's character code.
void run();

}  // namespace frameinline
