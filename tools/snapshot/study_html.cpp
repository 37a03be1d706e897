/*
 * Builds the interactive parts of an HTML page: style rules, a numbered source listing, and a
 * script with one data record per traced call. The listing and the records both carry file name
 * and line number, and the browser code matches on these to go from a call to its line and back.
 * Screens are not stored whole; each record holds only the cells its call changed, and the browser
 * replays them over the starting screen. The text put into the page goes through one of two
 * escapers, one for HTML and one for string literals inside the script element.
 */
#include "study_html.hpp"

#include <cstdio>

#include "textscreen/attribute.hpp"
#include "textscreen/cp437.hpp"
#include "trace/trace_text.hpp"
#include "virtual/screen_file.hpp"

namespace snapshot {

namespace {

// A JSON string that a <script> element can hold: no "</" in it, so that no "</script" ends it.
std::string script_string(std::string_view s) {
    // In a JavaScript string "\/" means plain "/", so the value the script sees is unchanged. The
    // search can resume at the same position because the text there is now "<\/", which no longer
    // matches.
    std::string out = textscreen::trace::json_string(s);
    for (std::size_t at = out.find("</"); at != std::string::npos; at = out.find("</", at))
        out.replace(at, 2, "<\\/");
    return out;
}

// Runs as soon as it is parsed, so the elements it looks up must come earlier in the page. It
// needs the constants columns and calls declared just before it, and it closes the script element
// that study_script opens. Every click replays from the saved starting cells, so calls can be
// picked in any order and old outlines vanish with the reset class names. The buttons made for a
// line have the same class and data-call as the trace's calls, so one click handler serves both.
constexpr char script[] = R"js(
(() => {
  const shot = document.getElementById('screen-call');
  const cells = [...shot.children];
  const start = cells.map(s => [s.textContent, s.className.replace(/ ?cur/, '')]);
  const lines = [...document.querySelectorAll('.source .line')];
  function mark(element, kind) {
    document.querySelectorAll('.' + kind).forEach(e => e.classList.remove(kind));
    if (!element) return;
    element.classList.add(kind);
    element.scrollIntoView({block: 'nearest'});
  }
  function lineOf(file, line) {
    return lines.find(l => l.dataset.file === file && Number(l.dataset.line) === line);
  }
  // The screen right after call i: the one before the first call, with what each call changed.
  function showCall(i) {
    cells.forEach((s, k) => { s.textContent = start[k][0]; s.className = start[k][1]; });
    for (let n = 0; n <= i; n++) {
      const changed = calls[n].cells;
      for (let j = 0; j < changed.length; j += 3) {
        cells[changed[j]].textContent = changed[j + 1];
        cells[changed[j]].className = changed[j + 2];
      }
    }
    const c = calls[i];
    if (c.cursor) cells[c.cursor[0] * columns + c.cursor[1]].classList.add('cur');
    if (c.mark) {
      for (let k = 0; k < c.mark[2]; k++) {
        cells[c.mark[0] * columns + c.mark[1] + k].classList.add(c.mark[3] ? 'mark-cursor' : 'mark');
      }
    }
    document.querySelectorAll('pre.screen').forEach(p => { p.hidden = p !== shot; });
    const row = document.querySelector('.trace .call[data-call="' + i + '"]');
    if (row) row.closest('section').classList.add('shown');
    document.querySelectorAll('.call.picked').forEach(e => e.classList.remove('picked'));
    document.querySelectorAll('.call[data-call="' + i + '"]').forEach(e => e.classList.add('picked'));
    mark(c.file ? lineOf(c.file, c.line) : null, 'current');
    document.getElementById('call-now').textContent = 'the screen right after call #' + i +
      (c.file ? ', from ' + c.file + ':' + c.line : '');
  }
  // The calls one line made, each a button that shows its screen.
  function showLine(line) {
    mark(line, 'picked-line');
    const list = document.getElementById('line-calls');
    const file = line.dataset.file, number = Number(line.dataset.line);
    const made = [];
    calls.forEach((c, i) => { if (c.file === file && c.line === number) made.push(i); });
    list.textContent = file + ':' + number + ' made ' + made.length +
      (made.length === 1 ? ' call' : ' calls') + (made.length ? ':' : '');
    for (const i of made.slice(0, 500)) {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'call';
      b.dataset.call = i;
      b.textContent = '#' + i + ' ' + document.querySelector('.trace .call[data-call="' + i + '"]').textContent;
      list.append(document.createElement('br'), b);
    }
  }
  document.addEventListener('click', e => {
    const call = e.target.closest('.call[data-call]');
    if (call) return showCall(Number(call.dataset.call));
    const line = e.target.closest('.source .line');
    if (line) showLine(line);
  });
})();
</script>
)js";

}  // namespace

// Works in a single pass, so the & of an entity just written is not escaped again: a<b&c becomes
// a&lt;b&amp;c. Single quotes pass through, so attribute values must stand in double quotes.
std::string html_escaped(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string cell_classes(const textscreen::Cell& cell) {
    // Foreground 15 on background 1, blinking, gives "f15 b1 k".
    std::string classes = "f" + std::to_string(textscreen::foreground_of(cell.attribute)) + " b" +
                          std::to_string(textscreen::background_of(cell.attribute));
    if (textscreen::blinks(cell.attribute)) classes += " k";
    return classes;
}

// The script switches current, picked-line, picked, mark and mark-cursor on and off by name, so
// rename them in both places. The block display of .line is what breaks the lines, as source_html
// writes no newline between them.
std::string study_style() {
    return ".source-pane{max-height:40vh;overflow:auto;background:#101010;margin-top:1em;"
           "max-width:90ch}\n"
           ".source-pane h3{font-size:0.9em;margin:0.3em 0.5em;color:#aaa}\n"
           ".source{margin:0;font-size:13px}\n"
           ".source .line{display:block;cursor:pointer;white-space:pre}\n"
           ".source .number{display:inline-block;width:3em;margin-right:1em;text-align:right;"
           "color:#6c6c6c;user-select:none}\n"
           ".source .current{background:#1c2f70}\n"
           ".source .picked-line{box-shadow:inset 3px 0 #55ffff}\n"
           ".trace .call{cursor:pointer}\n"
           ".call.picked{background:#0000aa;color:#fff}\n"
           "#line-calls .call{font-family:monospace;background:none;border:none;color:inherit;"
           "text-align:left;white-space:pre}\n"
           ".screen .mark{outline:2px solid #ff55ff;outline-offset:-2px}\n"
           ".screen .mark-cursor{outline:2px dashed #ffff55;outline-offset:-2px}\n";
}

std::string source_html(std::span<const SourceFile> files) {
    if (files.empty()) return "";
    std::string out = "<div class=\"source-pane\">\n";
    for (const SourceFile& f : files) {
        // The browser decodes the entities again, so data-file compares equal to the file name in
        // the call records.
        std::string file = html_escaped(f.file);
        out += "<h3>" + file + "</h3>\n<pre class=\"source\">";
        std::string_view text = f.text;
        // A final newline ends the last line and does not start another: "a\nb\n" gives two lines,
        // not three.
        if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
        int number = 0;
        while (true) {
            std::size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            std::string n = std::to_string(++number);
            out += "<span class=\"line\" data-file=\"" + file + "\" data-line=\"" + n +
                   "\"><span class=\"number\">" + n + "</span>" + html_escaped(line) + "</span>";
            // Must come before the prefix is removed: npos + 1 wraps to 0, nothing would be
            // removed and the loop would not end.
            if (end == std::string_view::npos) break;
            text.remove_prefix(end + 1);
        }
        out += "</pre>\n";
    }
    return out + "</div>\n";
}

std::string study_script(const Snapshot& s) {
    // The script finds a cell by its row and column in the cells of the screen, row by row.
    std::string out = "<script>\nconst columns = " + std::to_string(textscreen::screen_columns) +
                      ";\nconst calls = [\n";
    // Changes and trace entries pair up by index, and the shorter list sets the end. The position
    // in calls is the number the page's data-call refers to.
    for (std::size_t i = 0; i < s.changes.size() && i < s.trace.size(); ++i) {
        const CallChange& c = s.changes[i];
        const auto& place = s.trace[i].place;
        const auto& mark = s.trace[i].mark;
        out += "{";
        // Place, cursor and mark are left out when absent; the script then reads undefined and
        // skips them. Each ends in a comma because cells always follows.
        if (place) {
            out +=
                "file:" + script_string(place->file) + ",line:" + std::to_string(place->line) + ",";
        }
        if (c.cursor_shown) {
            out += "cursor:[" + std::to_string(c.cursor.row) + "," +
                   std::to_string(c.cursor.column) + "],";
        }
        if (mark) {
            out += "mark:[" + std::to_string(mark->at.row) + "," + std::to_string(mark->at.column) +
                   "," + std::to_string(mark->count) + "," + (mark->cursor ? "1" : "0") + "],";
        }
        // A flat list with three entries per cell: index, glyph, classes. The script steps through
        // it by three; with 80 columns, index 165 is row 2, column 5.
        out += "cells:[";
        bool first = true;
        for (const auto& [index, cell] : c.cells) {
            out += (first ? "" : ",") + std::to_string(index) + "," +
                   script_string(textscreen::virtual_pc::shown_glyph_utf8(cell.character)) + ",\"" +
                   cell_classes(cell) + "\"";
            first = false;
        }
        // JavaScript allows the comma after the last record and adds no element for it.
        out += "]},\n";
    }
    return out + "];" + script;
}

}  // namespace snapshot
