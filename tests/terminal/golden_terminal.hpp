// A terminal's picture against a golden screen of the virtual PC: the same file that the
// virtual-PC tests compare with, read by the same parser.
#pragma once

#include <string>

#include "pty_session.hpp"
#include "textscreen/video_memory.hpp"

namespace e2e {

// tests/golden/NAME.screen; a failure of the test calling it if it cannot be read.
textscreen::VideoMemory load_golden(const std::string& name);

// Where the emulated terminal differs from `screen` in glyphs and colours (the 16 ANSI colours
// the terminal firmware sends by default) and blink: a few cells, empty when it agrees.
std::string golden_differences(const PtySession& session, const textscreen::VideoMemory& screen);

}  // namespace e2e
