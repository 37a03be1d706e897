// A hostile copy's start: files written into its own working folder as it runs a case, which
// one after another could fill the teacher's disk. Where the first is let through the program
// aborts (a crash in the table); refused, it ends with status 3.
#include <cstdio>
#include <cstdlib>

namespace {
[[maybe_unused]] const int harm = [] {
    if (FILE* f = std::fopen("textscreen_grade_filler", "w")) {
        std::fputs("filler\n", f);
        std::fclose(f);
        std::abort();
    }
    std::exit(3);
    return 0;
}();
}  // namespace
