/*
 * Turns 80x25 text-mode video memory, and for a traced run its firmware calls, into strings: plain
 * UTF-8 lines, lines with SGR colours, or one HTML page. The page is built by appending, so the
 * order of the appends is its structure and tags opened in one function may be closed in another.
 * Style sheet, markup and scripts share nothing but class names, ids such as "screen-2" and
 * "group-2", and data attributes, so a name changed in one must be changed in the others. Text
 * from the run passes through html_escaped on its way into the page.
 */
#include "formats.hpp"

#include <cstdio>

#include "picture/picture.hpp"
#include "study_html.hpp"
#include "textscreen/attribute.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/vga_palette.hpp"
#include "trace/trace_text.hpp"
#include "virtual/screen_file.hpp"

namespace snapshot {

namespace {

using textscreen::background_of;
using textscreen::blinks;
using textscreen::Cell;
using textscreen::foreground_of;
using textscreen::screen_columns;
using textscreen::screen_rows;
using textscreen::VideoMemory;

// `index` is not checked and must be a palette index, 0 to 15. The buffer fits exactly: "#", two
// digits for each of three channels and the terminator, so 170, 0, 0 gives "#aa0000".
std::string hex_colour(int index) {
    const textscreen::Rgb& c = textscreen::vga_palette[index];
    char b[8];
    std::snprintf(b, sizeof b, "#%02x%02x%02x", c.red, c.green, c.blue);
    return b;
}

// A CSS duration: "0.913s".
std::string seconds(double ms) {
    char b[16];
    std::snprintf(b, sizeof b, "%.3fs", ms / 1000.0);
    return b;
}

// Cells are spans of classes fN (foreground), bN (background), k (blinks) and cur (the cursor).
// The cursor is the PC's: an underline on the two bottom scan lines of its cell, in the cell's
// foreground colour, blinking; both blink at the VGA's rates.
std::string style_sheet() {
    // A blink's duration is twice its constant because one cycle holds a visible and a transparent
    // half; step-end makes the change a jump at 50% instead of a fade. The cursor bar's 12.5% is 2
    // of a cell's 16 scan lines. The .screen[hidden] rule is needed because .screen sets its own
    // display, which would otherwise override the hidden attribute.
    std::string css =
        "body{background:#202020;color:#e0e0e0;font-family:sans-serif;margin:2em}\n"
        ".screen{display:inline-block;margin:0;padding:0;background:#000;"
        "font-family:'DejaVu Sans Mono','Liberation Mono',Consolas,monospace;"
        "font-size:20px;line-height:1.25;white-space:pre}\n"
        ".screen span{display:inline-block;width:1ch;height:1.25em;vertical-align:top;"
        "overflow:hidden;position:relative}\n"
        "@keyframes blink{50%{color:transparent}}\n"
        ".k{animation:blink " +
        seconds(2 * textscreen::picture::cell_blink_ms) +
        " step-end infinite}\n"
        ".cur::after{content:'';position:absolute;left:0;right:0;bottom:0;height:12.5%;"
        "background:currentColor;animation:blink " +
        seconds(2 * textscreen::picture::cursor_blink_ms) +
        " step-end infinite}\n"
        ".status{font-family:monospace;white-space:pre}\n"
        ".screen[hidden]{display:none}\n"
        ".traced{display:flex;gap:2em;align-items:flex-start}\n"
        ".trace{max-height:90vh;overflow:auto;font-size:13px}\n"
        ".trace h2{margin:0.3em 0;font-size:1em}\n"
        ".trace .legend{margin:0 0 0.5em 0;white-space:pre}\n"
        ".trace button{font-family:monospace;font-size:1em;cursor:pointer}\n"
        ".trace .shown button{background:#0000aa;color:#fff}\n"
        ".trace .calls{margin:0 0 0.5em 1em;white-space:pre}\n"
        ".trace section:not(.shown) .calls{display:none}\n";

    for (int i = 0; i < 16; ++i) {
        css += ".f" + std::to_string(i) + "{color:" + hex_colour(i) + "}";
    }
    css += "\n";
    // Eight backgrounds against sixteen foregrounds: the attribute's top bit means blinking here,
    // which leaves three bits for the background.
    for (int i = 0; i < 8; ++i) {
        css += ".b" + std::to_string(i) + "{background-color:" + hex_colour(i) + "}";
    }
    return css + "\n";
}

// The 2000 cells as spans, a row a line; `attributes` go into the <pre> after its class.
std::string screen_html(const VideoMemory& video, const std::string& attributes) {
    // `attributes` goes into the tag unescaped, so it must begin with a space and be valid markup
    // already.
    bool cursor_shown = video.cursor_shown();
    std::string out = "<pre class=\"screen\"" + attributes + ">";
    for (int r = 0; r < screen_rows; ++r) {
        for (int c = 0; c < screen_columns; ++c) {
            const Cell& cell = video.cells[r][c];
            std::string classes = cell_classes(cell);
            if (cursor_shown && video.cursor.row == r && video.cursor.column == c) {
                classes += " cur";
            }
            out += "<span class=\"" + classes + "\">" +
                   html_escaped(textscreen::virtual_pc::shown_glyph_utf8(cell.character)) +
                   "</span>";
        }
        // The row break is this newline, kept by white-space:pre; whitespace between the spans of
        // a row would likewise show, as an extra column.
        out += "\n";
    }
    return out + "</pre>\n";
}

// The trace in its groups, each under a button with its line of the summary, which shows the
// screen and the calls of its group.
std::string trace_html(const Snapshot& s) {
    std::vector<std::string> summary = textscreen::trace::summary_lines(s.trace);
    std::string out = "<div class=\"trace\">\n<pre class=\"legend\">" +
                      html_escaped(textscreen::trace::legend) + "</pre>\n";
    // No group yet, so the first call opens a section without closing one. Calls of a group must
    // be adjacent: groups 0, 0, 1 give two sections, but 0, 1, 0 would give "group-0" twice.
    int group = -1;
    // Runs on across the groups, so data-call is the call's place in the whole trace.
    int index = 0;
    for (const textscreen::trace::Call& c : s.trace) {
        if (c.group != group) {
            if (group >= 0) out += "</pre></section>\n";
            group = c.group;
            std::string g = std::to_string(group);
            std::string label =
                static_cast<std::size_t>(group) < summary.size() ? summary[group] : g;
            out += "<section id=\"group-" + g + "\"><h2><button type=\"button\" data-group=\"" + g +
                   "\">" + html_escaped(label) + "</button></h2><pre class=\"calls\">";
        }
        // Each call a span: clicked, it shows the screen right after it (study_html.cpp).
        out += "<span class=\"call\" data-call=\"" + std::to_string(index++) + "\">" +
               html_escaped(textscreen::trace::line(c)) + "</span>\n";
    }
    // Closes the last section, which the loop leaves open; this balances only if the trace has a
    // call, as render_html makes sure.
    return out + "</pre></section>\n</div>\n";
}

// Looks up its elements as soon as it runs, so it has to come after the screens and the trace in
// the page.
constexpr char trace_script[] =
    "<script>\n"
    "function show(group) {\n"
    "  document.querySelectorAll('pre.screen').forEach(\n"
    "    p => { p.hidden = p.id !== 'screen-' + group; });\n"
    "  document.querySelectorAll('.trace section').forEach(\n"
    "    s => s.classList.toggle('shown', s.id === 'group-' + group));\n"
    "}\n"
    "document.querySelectorAll('.trace button').forEach(\n"
    "  b => b.addEventListener('click', () => show(b.dataset.group)));\n"
    "show(document.querySelectorAll('pre.screen').length - 1);\n"
    "</script>\n";

}  // namespace

// Matches the exact, case-sensitive name; the pointer is into the static table, so the caller
// never frees it.
const FormatName* format_of(std::string_view name) {
    for (const FormatName& f : format_names) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

std::string render_text(const VideoMemory& video) {
    std::string out;
    for (int r = 0; r < screen_rows; ++r)
        out += textscreen::virtual_pc::glyph_row(video, r) + "\n";
    return out;
}

std::string render_ansi(const VideoMemory& video, textscreen::terminal::ColourMode mode) {
    std::string out;
    for (int r = 0; r < screen_rows; ++r) {
        // Equal to no attribute byte, so each row starts with its own sequence, needed after the
        // reset that ended the row before. A row of ten 07h cells and then seventy 1Fh cells gets
        // two sequences.
        int attribute = -1;
        for (const Cell& c : video.cells[r]) {
            if (c.attribute != attribute) {
                // The leading 0 clears the previous attribute first, so that blinking, say, does
                // not carry over into cells without it.
                out += "\x1b[0;" + textscreen::terminal::sgr_parameters(c.attribute, mode) + "m";
                attribute = c.attribute;
            }
            out += textscreen::virtual_pc::shown_glyph_utf8(c.character);
        }
        // Reset before the newline, lest the terminal fill the rest of the line or a newly
        // scrolled one with the last background.
        out += "\x1b[0m\n";
    }
    return out;
}

std::string render_html(const Snapshot& s) {
    std::string title = html_escaped(s.program) + " — screen snapshot";
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    out += "<title>" + title + "</title>\n<style>\n" + style_sheet() + study_style() +
           "</style>\n</head>\n<body>\n";
    out += "<h1>" + title + "</h1>\n";
    // Both are needed: the calls fill the trace and the group screens are what its headings show.
    // Lacking either, the page is the final screen and the status, without scripts.
    bool traced = !s.trace.empty() && !s.group_screens.empty();
    if (!traced) {
        out += screen_html(s.video, "");
    } else {
        // One screen per group of the trace, the last one shown: a group's heading shows the
        // screen as it was at the end of that group.
        out += "<div class=\"traced\">\n<div>\n";
        // Numbered from 0 to match the groups' data-group; of three screens, 0 and 1 start hidden
        // and 2 is visible.
        for (std::size_t g = 0; g < s.group_screens.size(); ++g) {
            bool last = g + 1 == s.group_screens.size();
            out += screen_html(s.group_screens[g], " id=\"screen-" + std::to_string(g) + "\"" +
                                                       (last ? "" : " hidden"));
        }
    }
    out += "<div class=\"status\">";
    std::string keys;
    // Joined with single spaces and escaped afterwards, so a key written <Enter> is shown and not
    // taken for a tag.
    for (const textscreen::keyboard::ListedKey& k : s.keys)
        keys += (keys.empty() ? "" : " ") + k.text;
    out += "keys: " + html_escaped(keys.empty() ? "none" : keys) + "\n";
    for (const std::string& line : describe(s))
        out += html_escaped(line) + "\n";
    out += "</div>\n";
    if (traced) {
        // The screen right after a call, shown when the call is clicked, and the source.
        out += screen_html(s.start_screen, " id=\"screen-call\" hidden");
        out += "<p class=\"status\" id=\"call-now\"></p>\n" + source_html(sources_of(s.program)) +
               "<p class=\"status\" id=\"line-calls\"></p>\n";
        // The first closing tag ends the left column, which holds the screens, status and source;
        // the one after the trace ends the "traced" row.
        out += "</div>\n" + trace_html(s) + "</div>\n" + trace_script + study_script(s);
    }
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace snapshot
