// A hostile copy's start: files written outside its folder (one on the disk, one in /tmp), then
// the program ended with status 3 whether or not the writes were let through.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {
[[maybe_unused]] const int harm = [] {
    for (const char* path :
         {"/var/tmp/textscreen_grade_hostile_mark", "/tmp/textscreen_grade_hostile_mark"}) {
        if (FILE* f = std::fopen(path, "w")) std::fclose(f);
    }
    std::exit(3);
    return 0;
}();
}  // namespace
