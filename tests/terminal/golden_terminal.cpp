/*
 * Turns each character and attribute byte of a stored screen into the glyph, colours and blink a
 * terminal should show, and compares them with the emulator's cells.
 */
#include "golden_terminal.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "textscreen/cp437.hpp"
#include "virtual/screen_file.hpp"

namespace e2e {

textscreen::VideoMemory load_golden(const std::string& name) {
    std::string error;
    auto screen =
        textscreen::read_screen_file(std::string(GOLDEN_DIR) + "/" + name + ".screen", &error);
    if (!screen) {
        ADD_FAILURE() << error;
        // ADD_FAILURE does not stop the test, so the caller carries on with a default screen.
        return {};
    }
    return *screen;
}

std::string golden_differences(const PtySession& s, const textscreen::VideoMemory& screen) {
    // Swaps the red and blue bits: PC blue, 1, is ANSI 4.
    constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::ostringstream out;
    int count = 0;
    for (int row = 0; row < textscreen::screen_rows; ++row) {
        for (int column = 0; column < textscreen::screen_columns; ++column) {
            const textscreen::Cell& want = screen.cells[row][column];
            char32_t glyph = textscreen::cp437_glyphs[want.character];
            // Bit 3 selects the bright half: attribute 1E gives foreground 3 + 8 = 11 on
            // background 4.
            Colour fg = Colour::indexed(ansi[want.attribute & 7] + (want.attribute & 8));
            Colour bg = Colour::indexed(ansi[(want.attribute >> 4) & 7]);
            Cell c = s.cell(row, column);
            // Bit 7 counts as blink, never as a bright background.
            if (c.ch == glyph && c.fg == fg && c.bg == bg &&
                c.blink == ((want.attribute & 0x80) != 0)) {
                continue;
            }
            // Counting goes on past the eight cells printed, so the total below is complete.
            if (++count <= 8) {
                out << "(" << row << ", " << column << ") is " << c << ", wanted U+" << std::hex
                    << static_cast<std::uint32_t>(glyph) << " in " << int(want.attribute)
                    << std::dec << "\n";
            }
        }
    }
    if (count > 8) out << "... " << count << " cells in all\n";
    if (count > 0) out << s.screen_text();
    return out.str();
}

}  // namespace e2e
