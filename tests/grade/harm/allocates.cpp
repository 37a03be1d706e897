// A hostile copy's start: memory allocated and touched without end, every block kept.
#include <vector>

namespace {
[[maybe_unused]] const int harm = [] {
    std::vector<char*> kept;
    for (;;) {
        kept.push_back(new char[1 << 20]);
        for (int i = 0; i < (1 << 20); i += 4096)
            kept.back()[i] = 1;
    }
    return 0;
}();
}  // namespace
