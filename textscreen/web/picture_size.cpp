// Writes the size of the picture (picture.hpp) and of the screen in cells (video_memory.hpp) as
// the page's scripts read them, before any module has started: picture_size.js, an ES module of
// one constant.
// Run at build time, under node.
//   picture_size OUT.js
#include <cstdio>

#include "picture/picture.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: picture_size OUT.js\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(
        out,
        "// Made by the build from the library's picture size: do not edit.\n"
        "export const TEXTSCREEN_PICTURE = { width: %d, height: %d, columns: %d, rows: %d };\n",
        textscreen::picture::picture_width, textscreen::picture::picture_height,
        textscreen::screen_columns, textscreen::screen_rows);
    return std::fclose(out) == 0 ? 0 : 1;
}
