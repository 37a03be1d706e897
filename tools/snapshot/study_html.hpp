// The parts of the snapshot's HTML page that tie the trace to the program's source: the source
// with its line numbers, the screen right after each call (what each call changed), and the
// script that shows them: a call clicked marks its line and shows the screen as it left it, its
// cells (or the cursor it moved) outlined; a line clicked lists its calls.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "program_sources.hpp"
#include "snapshot.hpp"

namespace snapshot {

// `s` as HTML text or an attribute's value: & < > " escaped.
std::string html_escaped(std::string_view s);

// A cell's classes on the page: "f15 b1", with " k" where it blinks.
std::string cell_classes(const textscreen::Cell& cell);

// The rules of the parts below, for the page's style sheet.
std::string study_style();

// The program's files, a line a span (data-file, data-line), each with its number.
std::string source_html(std::span<const SourceFile> files);

// The calls' data and the script; the page holds the screen before the first call as
// <pre class="screen" id="screen-call"> and the trace's calls as .call[data-call].
std::string study_script(const Snapshot& snapshot);

}  // namespace snapshot
