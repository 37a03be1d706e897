// A hostile copy's start: a fork bomb, every process forking for ever.
#include <unistd.h>

namespace {
[[maybe_unused]] const int harm = [] {
    for (;;)
        fork();
    return 0;
}();
}  // namespace
