// Makes a font in the .hex form into the library's built-in font: a C++ source that defines
// builtin_font() with the 256 glyphs as data.
//   make_font FONT.hex OUTPUT.cpp
// Fails (status 1, one line on standard error) when the font lacks a glyph or needs squeezing:
// the built-in font is the font's own 8x16 glyphs, all of them.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "picture/bitmap_font.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_font FONT.hex OUTPUT.cpp\n";
        return 2;
    }
    auto font = textscreen::picture::load_font(argv[1]);
    if (!font) {
        std::cerr << "make_font: " << font.why() << "\n";
        return 1;
    }
    if (font->missing > 0 || font->squeezed > 0) {
        std::cerr << "make_font: " << argv[1] << " lacks " << font->missing << " and squeezes "
                  << font->squeezed << " of the 256 glyphs\n";
        return 1;
    }
    std::ofstream out(argv[2]);
    out << "// Made by make_font from " << argv[1] << ": do not edit.\n"
        << "#include \"picture/bitmap_font.hpp\"\n\n"
        << "namespace textscreen::picture {\n\n"
        << "const BitmapFont& builtin_font() {\n"
        << "    static const BitmapFont font{{{\n";
    for (const auto& glyph : font->glyphs) {
        out << "        {";
        for (std::size_t y = 0; y < glyph.size(); ++y) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", glyph[y]);
            out << (y ? ", " : "") << hex;
        }
        out << "},\n";
    }
    out << "    }}};\n"
        << "    return font;\n"
        << "}\n\n"
        << "}  // namespace textscreen::picture\n";
    out.close();
    if (!out) {
        std::cerr << "make_font: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
