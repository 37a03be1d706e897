// A run stopped after N calls, what each call changed on the screen, the keys written back as a
// list holds them, and the programs' sources that the HTML page shows beside the trace.
#include <gtest/gtest.h>

#include <sstream>

#include "cli.hpp"
#include "keyboard/key_list.hpp"
#include "program_sources.hpp"
#include "snapshot.hpp"
#include "table_case.hpp"
#include "textscreen/keys.hpp"
#include "textscreen/video_memory.hpp"

namespace {

using snapshot::Snapshot;
using textscreen::KeyCode;
using textscreen::screen_columns;

const snapshot::Program& program(std::string_view name) {
    const snapshot::Program* p = snapshot::find_program(name);
    EXPECT_NE(p, nullptr) << name;
    return *p;
}

std::vector<textscreen::keyboard::ListedKey> keys_of(std::string_view list) {
    auto keys = textscreen::keyboard::parse_key_list(list, nullptr);
    EXPECT_TRUE(keys.has_value()) << list;
    return keys.value_or(std::vector<textscreen::keyboard::ListedKey>{});
}

Snapshot kept_run(std::string_view name, std::string_view keys, std::size_t calls = 0) {
    snapshot::Tracing tracing;
    tracing.keep = true;
    tracing.stop_after_calls = calls;
    return snapshot::take_snapshot(program(name), keys_of(keys), tracing);
}

// The screen before the first call with the changes of calls 0 to n - 1 made.
textscreen::VideoMemory rebuilt(const Snapshot& s, std::size_t n) {
    textscreen::VideoMemory video = s.start_screen;
    for (std::size_t i = 0; i < n; ++i) {
        for (const auto& [index, cell] : s.changes[i].cells)
            video.cells[index / screen_columns][index % screen_columns] = cell;
    }
    return video;
}

// The screen the tool shows after --calls N is the one the page rebuilds from the changes of
// the first N calls, at every N of the run: both are the virtual PC's right after that call.
TEST(Steps, TheScreenAfterNCallsIsTheOneTheChangesRebuild) {
    for (auto [name, keys] : {std::pair{"rowcol", ""}, std::pair{"keytest", "a <F1>"}}) {
        SCOPED_TRACE(name);
        Snapshot whole = kept_run(name, keys);
        ASSERT_EQ(whole.changes.size(), whole.trace.size());
        ASSERT_GT(whole.trace.size(), 10u);
        // Every call of rowcol; keytest's every 97th (it makes thousands).
        std::size_t stride = whole.trace.size() < 200 ? 1 : 97;
        for (std::size_t n = 1; n <= whole.trace.size(); n += stride) {
            Snapshot part = kept_run(name, keys, n);
            ASSERT_EQ(part.stopped_after_calls, n);
            ASSERT_EQ(part.trace.size(), n);
            EXPECT_EQ(part.video.cells, rebuilt(whole, n).cells) << "after " << n << " calls";
            EXPECT_EQ(part.video.cursor.row, whole.changes[n - 1].cursor.row);
            EXPECT_EQ(part.video.cursor.column, whole.changes[n - 1].cursor.column);
        }
        // The whole run's changes end on the screen it waits with.
        EXPECT_EQ(rebuilt(whole, whole.trace.size()).cells, whole.video.cells);
    }
}

// What a call marks on the page, as the tracer knows it: the cell it wrote, or the place it moved
// the cursor to, which is where the virtual PC's cursor stands after it (a write leaves it).
TEST(Steps, EachCallMarksTheCellsItWroteOrTheCursorItMoved) {
    Snapshot s = kept_run("rowcol", "");
    int writes = 0, moves = 0;
    for (std::size_t i = 0; i < s.trace.size(); ++i) {
        const auto& call = s.trace[i];
        const snapshot::CallChange& c = s.changes[i];
        SCOPED_TRACE(call.words);
        if (call.function == "AH=09h") {
            ++writes;
            EXPECT_EQ(call.mark, (textscreen::trace::Mark{c.cursor, 1, false}));
            ASSERT_EQ(c.cells.size(), 1u);
            EXPECT_EQ(c.cells[0].first, c.cursor.row * screen_columns + c.cursor.column);
        } else if (call.function == "AH=02h") {
            ++moves;
            EXPECT_EQ(call.mark, (textscreen::trace::Mark{c.cursor, 1, true}));
        } else {
            EXPECT_EQ(call.mark, std::nullopt);
        }
    }
    // rowcol's 40 cells: the cursor to the first, then each written and the cursor moved on.
    EXPECT_EQ(writes, 40);
    EXPECT_EQ(moves, 41);
}

TEST(Steps, TheReportSaysWhereTheRunStopped) {
    std::ostringstream out, err;
    ASSERT_EQ(snapshot::run_command({"rowcol", "--calls", "3"}, out, err), 0) << err.str();
    EXPECT_EQ(err.str().rfind("snapshot: rowcol stopped after 3 calls, before any key\n", 0), 0u)
        << err.str();
}

TEST(WrittenKey, EachKeyIsWrittenAsAListReadsItBack) {
    namespace keys = textscreen::keys;
    using Case = TableCase<KeyCode, std::string>;
    const Case cases[] = {
        {0x1E61, "a"},
        {0x1E41, "A"},
        {0x0221, "!"},
        {keys::function_key(1), "<F1>"},
        {keys::enter, "<Enter>"},
        {keys::esc, "<Esc>"},
        {keys::space, "<Space>"},
        {0x0001 | 0x1E00, "<Ctrl+A>"},
        {0x1E00, "<Alt+A>"},
        {keys::page_up, "<PgUp>"},
        // As the trace writes them.
        {keys::page_down, "<PgDn>"},
        {keys::backspace, "<BackSpace>"},
        {keys::ctrl_backspace, "<Ctrl+BackSpace>"},
        {keys::line_feed, "<LF>"},
        {keys::ctrl_break, "<Ctrl+Break>"},
        {0x2B1C, "<Ctrl+\\>"},
        {0x071E, "<Ctrl+^>"},
        // Names the trace has none for.
        {0x5400, "<Shift+F1>"},
        {0x8400, "<Ctrl+PgUp>"},
        // '<' would start a name: it is written by its code.
        {0x333C, "<0x333C>"},
        // A code no key of the list's names gives.
        {0x1E00 | 0x7F, "<0x1E7F>"},
    };
    for_each_row(cases, [](const Case& k) {
        std::string written = textscreen::keyboard::written_key(k.input);
        EXPECT_EQ(written, k.expected);
        auto back = textscreen::keyboard::parse_key_list(written, nullptr);
        ASSERT_TRUE(back.has_value());
        ASSERT_EQ(back->size(), 1u);
        EXPECT_EQ(back->front().code, k.input);
    });
}

TEST(ProgramSources, EachProgramHoldsItsOwnFilesAndTheRoutinesItLinks) {
    using Case = TableCase<std::string, std::vector<std::string>>;
    const Case cases[] = {
        {"rowcol", {"rowcol.cpp", "rowcol.hpp"}},
        {"keytest", {"keytest.cpp", "keytest.hpp"}},
        {"grid", {"grid.cpp", "grid.hpp", "grid_drawing.cpp", "grid_drawing.hpp"}},
        // Built before the library it links is defined in the tree's order of folders, it
        // holds the library's files all the same.
        {"frame", {"frame.cpp", "frame.hpp", "grid_drawing.cpp", "grid_drawing.hpp"}},
    };
    for_each_row(cases, [](const Case& k) {
        std::vector<std::string> files;
        for (const snapshot::SourceFile& f : snapshot::sources_of(k.input))
            files.emplace_back(f.file);
        EXPECT_EQ(files, k.expected);
    });
    auto keytest = snapshot::sources_of("keytest");
    ASSERT_FALSE(keytest.empty());
    EXPECT_NE(keytest[0].text.find("write_string(message);"), std::string_view::npos);
}

// The page ties the trace to the source: each call a span of its own, the source's lines with
// their numbers, and each call's line and changes for the script.
TEST(ProgramSources, TheHtmlPageHoldsTheSourceBesideTheCalls) {
    std::ostringstream out, err;
    ASSERT_EQ(
        snapshot::run_command({"keytest", "--keys", "a", "--format", "html", "--trace"}, out, err),
        0)
        << err.str();
    const std::string page = out.str();
    EXPECT_NE(page.find("<span class=\"call\" data-call=\"0\">INT 10h AH=00h"), std::string::npos);
    EXPECT_NE(page.find("<span class=\"line\" data-file=\"keytest.cpp\" data-line=\"149\">"
                        "<span class=\"number\">149</span>    write_string(message);</span>"),
              std::string::npos);
    EXPECT_NE(page.find("<pre class=\"screen\" id=\"screen-call\" hidden>"), std::string::npos);
    // Set mode, at keytest.cpp:179, leaves the cursor at (0,0) and blanks every cell.
    EXPECT_NE(page.find("{file:\"keytest.cpp\",line:179,cursor:[0,0],cells:["), std::string::npos);
}

}  // namespace
