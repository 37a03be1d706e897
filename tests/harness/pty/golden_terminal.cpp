#include "golden_terminal.hpp"

#include <sstream>

#include "textscreen/attribute.hpp"
#include "textscreen/cp437.hpp"

namespace e2e {

Colour ansi_colour(int dos_colour) {
    constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return Colour::indexed(ansi[dos_colour & 7] + (dos_colour & 8));
}

namespace {

// The colour the terminal shows, with its default read as `defaults` says.
Colour shown_colour(Colour colour, DefaultColours defaults, int console_default) {
    if (defaults == DefaultColours::console && colour == Colour::terminal_default())
        return ansi_colour(console_default);
    return colour;
}

}  // namespace

bool shows_cell(const Cell& shown, const textscreen::Cell& cell, DefaultColours defaults) {
    using namespace textscreen;
    return shown.ch == cp437_glyphs[cell.character] &&
           shown_colour(shown.fg, defaults, 7) == ansi_colour(foreground_of(cell.attribute)) &&
           shown_colour(shown.bg, defaults, 0) == ansi_colour(background_of(cell.attribute)) &&
           shown.blink == blinks(cell.attribute);
}

bool shows_screen(const PtySession& s, const textscreen::VideoMemory& screen) {
    for (int row = 0; row < textscreen::screen_rows; ++row) {
        for (int column = 0; column < textscreen::screen_columns; ++column) {
            if (!shows_cell(s.terminal().cell(row, column), screen.cells[row][column]))
                return false;
        }
    }
    return true;
}

std::string golden_differences(const PtySession& s, const textscreen::VideoMemory& screen,
                               DefaultColours defaults) {
    std::ostringstream out;
    int count = 0;
    for (int row = 0; row < textscreen::screen_rows; ++row) {
        for (int column = 0; column < textscreen::screen_columns; ++column) {
            const textscreen::Cell& want = screen.cells[row][column];
            Cell c = s.terminal().cell(row, column);
            if (shows_cell(c, want, defaults)) continue;
            if (++count <= 8) {
                out << "(" << row << ", " << column << ") is " << c << ", wanted U+" << std::hex
                    << static_cast<std::uint32_t>(textscreen::cp437_glyphs[want.character])
                    << " in " << int(want.attribute) << std::dec << "\n";
            }
        }
    }
    if (count > 8) out << "... " << count << " cells in all\n";
    if (count > 0) out << s.terminal().screen_text();
    return out.str();
}

}  // namespace e2e
