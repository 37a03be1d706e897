// What the environment says of the terminal, read once where a program starts and handed to the
// renderer and the firmware: how its output is to look, and how long its input may take.
#pragma once

#include "terminal/renderer.hpp"

namespace textscreen::terminal {

// The mode the environment asks for: truecolor where COLORTERM says truecolor or 24bit.
ColourMode colour_mode_from_environment();

// True where the terminal erases (ED, EL, ECH) in the current background colour.
bool erase_uses_background();

// True where the terminal cannot or is not to show colour: NO_COLOR set (not empty), TERM=dumb.
bool colour_unwanted();

// True where the terminal is asked what it can do (its keyboard modes, its cursor style, its
// attributes) when it is a terminal on both sides: not where TERM=dumb, which answers nothing.
bool terminal_answers_queries();

// True where the cursor style is asked for among those queries: not on the Linux console (TERM
// linux or linux-*), which does not answer that one. A terminal not asked, or that does not
// answer, is never given a cursor style: its cursor is shown in its own.
bool cursor_style_answered();

// How long a lone ESC waits for the rest of a sequence before it counts as the Esc key, where
// the kitty keyboard protocol is not there: 10 ms on a local terminal, whose key sequences come
// in one write; 50 ms over ssh (SSH_CONNECTION or SSH_TTY set), where a network may split them.
int esc_delay_ms_from_environment();

}  // namespace textscreen::terminal
