// The screen of a snapshot as text, ANSI, HTML, PNG or the screen file; the formats by name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "snapshot.hpp"
#include "terminal/renderer.hpp"

namespace snapshot {

// screen: the screen file of the run (screen_check.hpp); cast and apng: recordings of the run,
// frame by frame (recording.hpp).
enum class Format { text, ansi, html, png, screen, cast, apng };

// The formats as the command line names them, in the order its help lists them.
struct FormatName {
    std::string_view name;
    Format format;
    std::string_view note;    // said after the name in the help, or empty
    std::string_view binary;  // for a format not for the terminal: its name in a refusal
    bool drawn;               // drawn in pixels, with the font of --font
};
inline constexpr FormatName format_names[] = {
    {"text", Format::text, "(the default)", "", false},
    {"ansi", Format::ansi, "", "", false},
    {"html", Format::html, "", "", false},
    {"png", Format::png, "", "a PNG", true},
    {"screen", Format::screen, "(the screen file, as --expect reads it)", "", false},
    {"cast", Format::cast, "(an asciicast v2 recording of the run)", "", false},
    {"apng", Format::apng, "(the run as an animated PNG)", "an animated PNG", true},
};

const FormatName* format_of(std::string_view name);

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
