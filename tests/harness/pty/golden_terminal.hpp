// A terminal's picture against a golden screen of the virtual PC: the same file that the
// virtual-PC tests compare with, read by the same parser.
#pragma once

#include <string>

#include "pty_session.hpp"
#include "textscreen/video_memory.hpp"

namespace e2e {

// The colour a terminal shows for a DOS colour index (0 to 15) as the 16 ANSI colours, the
// terminal firmware's default: red and blue change places, intensity is colours 8 to 15.
Colour ansi_colour(int dos_colour);

// What the terminal's own default colours (SGR 39 and 49) stand for: no PC colour (the terminal
// firmware writes every colour explicitly), or the Windows console's default attribute, light
// grey on black, which Wine's console on a terminal writes as the terminal's default colours.
enum class DefaultColours { none, console };

// The terminal's cell shows the PC's: its glyph, its foreground and background as the 16 ANSI
// colours, and its blink.
bool shows_cell(const Cell& shown, const textscreen::Cell& cell,
                DefaultColours defaults = DefaultColours::none);

// Every cell of the emulated terminal shows the cell of `screen`.
bool shows_screen(const PtySession& session, const textscreen::VideoMemory& screen);

// Where the emulated terminal differs from `screen`: a few cells, empty when it agrees.
std::string golden_differences(const PtySession& session, const textscreen::VideoMemory& screen,
                               DefaultColours defaults = DefaultColours::none);

}  // namespace e2e
