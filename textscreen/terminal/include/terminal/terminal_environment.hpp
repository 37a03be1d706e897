// What the environment says of the terminal's output, read once where a program starts and handed
// to the renderer and the firmware.
#pragma once

#include "terminal/renderer.hpp"

namespace textscreen::terminal {

// The mode the environment asks for: truecolor where COLORTERM says truecolor or 24bit.
ColourMode colour_mode_from_environment();

// True where the terminal erases (ED, EL, ECH) in the current background colour.
bool erase_uses_background();

// True where the terminal cannot or is not to show colour: NO_COLOR set (not empty), TERM=dumb.
bool colour_unwanted();

}  // namespace textscreen::terminal
