// The screen of a snapshot as text, ANSI, HTML, PNG or the screen file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "snapshot.hpp"
#include "terminal/renderer.hpp"

namespace snapshot {

// screen: the screen file of the run (screen_check.hpp).
enum class Format { text, ansi, html, png, screen };

std::optional<Format> format_of(std::string_view name);

// 25 lines of 80 glyphs in UTF-8: the glyph rows of a golden-screen file, without the row labels.
std::string render_text(const textscreen::VideoMemory& video);

// The same lines with the colours as SGR sequences, for `cat` in a terminal: the attribute set
// where it changes along a line, and reset at each line end. Blinking cells blink.
std::string render_ansi(const textscreen::VideoMemory& video,
                        textscreen::terminal::ColourMode mode);

// One self-contained page: the 2000 cells as spans in the VGA palette on a monospace grid,
// blinking cells and the cursor blinking, and the account of the run under it. With a trace:
// the screen at the end of each group of calls, and the trace beside it, whose group headings
// show their screen.
std::string render_html(const Snapshot& snapshot);

}  // namespace snapshot
