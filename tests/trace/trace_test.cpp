// The trace of the firmware calls: each service as the PC would have made it, the key reads as
// the boundaries of the groups, the library operations a call came from, and the summary.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "digitfield.hpp"
#include "keymenu.hpp"
#include "keytest.hpp"
#include "rowcol.hpp"
#include "table_case.hpp"
#include "textscreen/keys.hpp"
#include "textscreen/operation_scope.hpp"
#include "trace/trace_text.hpp"
#include "trace/tracing_firmware.hpp"
#include "virtual/virtual_pc.hpp"

using textscreen::virtual_pc::Equipment;
using textscreen::virtual_pc::VirtualPc;

using namespace textscreen;
using textscreen::trace::Call;

namespace {

// A program run on a virtual PC behind a tracer, with these keys queued.
std::vector<Call> traced_run(void (*program)(), std::vector<KeyCode> keys) {
    VirtualPc pc;
    for (KeyCode k : keys)
        pc.press(k);
    trace::Recording recording;
    trace::TracingFirmware tracer(pc, recording);
    pc.run(program, &tracer);
    return recording.calls;
}

// Calls made straight to the tracer on a virtual PC with this equipment and the key 'a' queued;
// the last of them is the one looked at.
struct Calls {
    const char* name;
    std::function<void(Firmware&)> make;
    Equipment equipment = Equipment::vga(0x08);
};
void PrintTo(const Calls& calls, std::ostream* os) {
    *os << calls.name;
}

// The line a call gives: its registers (passed, then given back after the arrow) and its words;
// and the cells it marks as written, or the cursor's new place, if any.
struct Line {
    const char* registers;
    const char* words;
    std::optional<trace::Mark> mark = std::nullopt;
};

TEST(Trace, RecordsEachServiceWithItsRegistersAndInWords) {
    using Case = TableCase<Calls, Line>;
    const Case cases[] = {
        {{"set mode", [](Firmware& f) { f.set_video_mode(3); }},
         {"INT 10h AH=00h AL=03h",
          "set mode 03h: 80x25 colour text, every cell a blank in 07h, the cursor at (0,0), "
          "underline"}},
        {{"cursor shape", [](Firmware& f) { f.set_cursor_shape(0x20, 0x00); }},
         {"INT 10h AH=01h CH=20h CL=00h", "cursor shape 20h-00h (hidden)"}},
        {{"set cursor position",
          [](Firmware& f) {
              f.set_cursor_position(0, {23, 15});
          }},
         {"INT 10h AH=02h BH=00h DH=17h DL=0Fh", "cursor to (23,15)",
          trace::Mark{{23, 15}, 1, true}}},
        {{"set cursor position off the screen: no cell to mark",
          [](Firmware& f) {
              f.set_cursor_position(0, {25, 0});
          }},
         {"INT 10h AH=02h BH=00h DH=19h DL=00h", "cursor to (25,0)"}},
        {{"read cursor position: the shape as the last set-shape call left it",
          [](Firmware& f) {
              f.set_cursor_shape(0x20, 0x00);
              f.set_cursor_position(0, {23, 15});
              f.read_cursor_position(0);
          }},
         {"INT 10h AH=03h BH=00h → DH=17h DL=0Fh CH=20h CL=00h",
          "read the cursor: at (23,15), shape 20h-00h (hidden)"}},
        {{"read cursor position: set mode puts the underline back",
          [](Firmware& f) {
              f.set_cursor_shape(0x20, 0x00);
              f.set_video_mode(3);
              f.read_cursor_position(0);
          }},
         {"INT 10h AH=03h BH=00h → DH=00h DL=00h CH=06h CL=07h",
          "read the cursor: at (0,0), shape 06h-07h (underline)"}},
        {{"write character and attribute",
          [](Firmware& f) {
              f.set_cursor_position(0, {23, 15});
              f.write_character_attribute('P', 0x1F, 0, 1);
          }},
         {"INT 10h AH=09h AL=50h BH=00h BL=1Fh CX=0001h",
          "write 'P' in 1Fh, bright white on blue, at (23,15)", trace::Mark{{23, 15}, 1}}},
        {{"write a character 3 times: on into the next row",
          [](Firmware& f) {
              f.set_cursor_position(0, {3, 78});
              f.write_character_attribute('x', 0x07, 0, 3);
          }},
         {"INT 10h AH=09h AL=78h BH=00h BL=07h CX=0003h",
          "write 'x' 3 times in 07h, light grey on black, at (3,78)", trace::Mark{{3, 78}, 3}}},
        {{"write a character 5 times from the last cell: one is written",
          [](Firmware& f) {
              f.set_cursor_position(0, {24, 79});
              f.write_character_attribute('x', 0x07, 0, 5);
          }},
         {"INT 10h AH=09h AL=78h BH=00h BL=07h CX=0005h",
          "write 'x' 5 times in 07h, light grey on black, at (24,79)", trace::Mark{{24, 79}, 1}}},
        {{"write a character 0 times: nothing is written",
          [](Firmware& f) { f.write_character_attribute('x', 0x07, 0, 0); }},
         {"INT 10h AH=09h AL=78h BH=00h BL=07h CX=0000h",
          "write 'x' 0 times in 07h, light grey on black, at (0,0)"}},
        {{"write a box piece, blinking",
          [](Firmware& f) { f.write_character_attribute(0xC4, 0x8E, 0, 1); }},
         {"INT 10h AH=09h AL=C4h BH=00h BL=8Eh CX=0001h",
          "write '─' in 8Eh, blinking yellow on black, at (0,0)", trace::Mark{{0, 0}, 1}}},
        {{"write off the screen",
          [](Firmware& f) {
              f.set_cursor_position(0, {25, 0});
              f.write_character_attribute('x', 0x07, 0, 1);
          }},
         {"INT 10h AH=09h AL=78h BH=00h BL=07h CX=0001h",
          "write 'x' in 07h, light grey on black, at (25,0), off the screen: nothing is written"}},
        {{"teletype", [](Firmware& f) { f.teletype('x', 0); }},
         {"INT 10h AH=0Eh AL=78h BH=00h", "teletype 'x' at (0,0), the cursor on",
          trace::Mark{{0, 0}, 1}}},
        {{"teletype off the screen",
          [](Firmware& f) {
              f.set_cursor_position(0, {25, 0});
              f.teletype('x', 0);
          }},
         {"INT 10h AH=0Eh AL=78h BH=00h", "teletype 'x' at (25,0), the cursor on"}},
        {{"teletype BEL", [](Firmware& f) { f.teletype(0x07, 0); }},
         {"INT 10h AH=0Eh AL=07h BH=00h", "teletype BEL: the speaker beeps"}},
        {{"EGA information on a VGA", [](Firmware& f) { f.ega_information(0x10); }},
         {"INT 10h AH=12h BL=10h → BH=00h BL=03h CL=09h",
          "EGA information: colour mode, switches 09h"}},
        {{"EGA information on a CGA", [](Firmware& f) { f.ega_information(0x10); },
          Equipment::cga()},
         {"INT 10h AH=12h BL=10h → BH=00h BL=10h CL=00h",
          "EGA information: BL comes back unchanged, no EGA answers"}},
        {{"display combination on a VGA", [](Firmware& f) { f.read_display_combination(); }},
         {"INT 10h AX=1A00h → AL=1Ah BH=00h BL=08h",
          "display combination: active VGA with a colour analog display, alternate no display"}},
        {{"display combination on a CGA", [](Firmware& f) { f.read_display_combination(); },
          Equipment::cga()},
         {"INT 10h AX=1A00h → AL=00h BH=00h BL=00h",
          "display combination: not supported (AL is not 1Ah)"}},
        {{"read key", [](Firmware& f) { f.read_key(); }},
         {"INT 16h AH=00h → AX=1E61h",
          "wait for a key: 'a' 1E61h (scan code 1Eh, character code 61h)"}},
        {{"read key with none left",
          [](Firmware& f) {
              f.read_key();
              f.read_key();
          }},
         {"INT 16h AH=00h", "wait for a key: the program waits here"}},
        {{"terminate", [](Firmware& f) { f.terminate(0x4E); }},
         {"INT 21h AH=4Ch AL=4Eh", "end the program with exit status 78"}},
        {{"port in", [](Firmware& f) { f.port_in(0x3BA); }},
         {"IN AL,DX DX=03BAh → AL=7Fh", "read port 03BAh: 7Fh"}},
        {{"port out", [](Firmware& f) { f.port_out(0x3D4, 0x0F); }},
         {"OUT DX,AL DX=03D4h AL=0Fh", "write 0Fh to port 03D4h"}},
    };
    for_each_row(cases, [](const Case& k) {
        VirtualPc pc;
        pc.equipment = k.input.equipment;
        pc.press(0x1E61);
        trace::Recording recording;
        trace::TracingFirmware tracer(pc, recording);
        try {
            k.input.make(tracer);
        } catch (const VirtualPc::Terminated&) {
        } catch (const VirtualPc::WaitingForKey&) {
        }
        ASSERT_FALSE(recording.calls.empty());
        const std::string line = trace::line(recording.calls.back());
        const std::string words = k.expected.words;
        EXPECT_EQ(line.rfind(std::string(k.expected.registers) + " ", 0), 0u) << line;
        // Called straight, not from the library: the words end the line.
        ASSERT_GE(line.size(), words.size() + 2) << line;
        EXPECT_EQ(line.substr(line.size() - words.size() - 2), "  " + words) << line;
        EXPECT_EQ(recording.calls.back().mark, k.expected.mark) << line;
    });
}

TEST(Trace, NamesTheLibraryOperationsACallCameFrom) {
    std::vector<Call> calls = traced_run(keytest::run, {0x1E61});
    auto first_in_group_1 = [&](const char* function) -> const Call& {
        for (const Call& c : calls) {
            if (c.group == 1 && c.function == function) return c;
        }
        throw std::runtime_error(function);
    };
    using From = std::vector<std::string>;
    EXPECT_EQ(first_in_group_1("AH=02h").from, From{"set_cursor"});
    EXPECT_EQ(first_in_group_1("AH=09h").from, (From{"write_string", "write_cell"}));
    EXPECT_EQ(trace::line(first_in_group_1("AH=09h")).substr(56),
              "write ' ' in 1Fh, bright white on blue, at (23,15)  [write_string → write_cell]  " +
                  trace::place_label(first_in_group_1("AH=09h").place));
    EXPECT_EQ(calls.front().from, From{"set_text_mode"});

    // exit_program calls terminate; the smallest programs call it themselves.
    std::vector<Call> keymenu_calls = traced_run(keymenu::run, {keys::esc});
    EXPECT_EQ(keymenu_calls.back().from, From{"exit_program"});
    std::vector<Call> rowcol_calls = traced_run(rowcol::run, {keys::esc});
    EXPECT_EQ(rowcol_calls.back().function, "AH=4Ch");
    EXPECT_TRUE(rowcol_calls.back().from.empty());
}

// The line of a program's source that holds `code`, counted from 1; 0 where no line does.
unsigned line_holding(const char* source, const std::string& code) {
    std::ifstream in(std::string(PROGRAMS_SOURCE_DIR) + "/" + source);
    std::string text;
    for (unsigned n = 1; std::getline(in, text); ++n) {
        if (text.find(code) != std::string::npos) return n;
    }
    return 0;
}

// A call of a traced run, the first in its group whose line holds a text.
struct Pick {
    void (*program)();
    std::vector<KeyCode> keys;
    int group;
    const char* holds;  // a part of its line: its registers, its words
};
void PrintTo(const Pick& pick, std::ostream* os) {
    *os << "group " << pick.group << ", " << pick.holds;
}

// Where each call was made: the line of the program's code that called the library, however
// deep inside the library the call was made, or that called the service itself.
TEST(Trace, NamesTheLineOfTheProgramThatMadeACall) {
    struct Place {
        const char* source;  // from the root of the tree
        const char* code;    // what its line holds
        const char* caller;  // a part of the function's name
    };
    using Case = TableCase<Pick, Place>;
    const Case cases[] = {
        {{rowcol::run, {0x1E61}, 0, "INT 10h AH=00h"},
         {"demos/rowcol/rowcol.cpp", "set_text_mode();", "rowcol::run"}},
        {{rowcol::run, {0x1E61}, 0, "INT 10h AH=09h AL=20h"},
         {"demos/rowcol/rowcol.cpp", "draw_text(10, 20", "rowcol::run"}},
        {{rowcol::run, {0x1E61}, 0, "INT 16h"},
         {"demos/rowcol/rowcol.cpp", "read_key();", "rowcol::run"}},
        {{rowcol::run, {0x1E61}, 1, "INT 21h AH=4Ch"},
         {"demos/rowcol/rowcol.cpp", "firmware().terminate(", "rowcol::run"}},
        {{keytest::run, {0x1E61}, 1, "INT 10h AH=02h BH=00h DH=17h DL=0Fh"},
         {"keytest/keytest.cpp", "set_cursor(bar_row, message_column);", "keytest"}},
        {{keytest::run, {0x1E61}, 1, "INT 10h AH=09h AL=20h"},
         {"keytest/keytest.cpp", "write_string(message);", "keytest"}},
        {{keytest::run, {0x1E61}, 1, "write 'a' in 1Fh, bright white on blue, at (23,65)"},
         {"keytest/keytest.cpp", "write_cell(", "keytest"}},
        {{keymenu::run, {keys::esc}, 1, "INT 21h AH=4Ch"},
         {"keymenu/keymenu.cpp", "exit_program(", "keymenu"}},
    };
    for_each_row(cases, [](const Case& k) {
        std::vector<Call> calls = traced_run(k.input.program, k.input.keys);
        const Call* picked = nullptr;
        for (const Call& c : calls) {
            if (c.group == k.input.group &&
                trace::line(c).find(k.input.holds) != std::string::npos) {
                picked = &c;
                break;
            }
        }
        ASSERT_NE(picked, nullptr);
        ASSERT_TRUE(picked->place.has_value()) << trace::line(*picked);
        std::string source = k.expected.source;
        EXPECT_EQ(picked->place->file, source.substr(source.rfind('/') + 1));
        unsigned expected_line = line_holding(k.expected.source, k.expected.code);
        ASSERT_NE(expected_line, 0u) << k.expected.code;
        EXPECT_EQ(picked->place->line, expected_line) << trace::line(*picked);
        EXPECT_NE(picked->place->function.find(k.expected.caller), std::string::npos)
            << picked->place->function;
    });
}

// A program's own call of a service names its line for that call alone: a later call made with
// no operation open, and not through firmware(), names none.
TEST(Trace, AServiceCalledDirectlyNamesItsLineOnce) {
    VirtualPc pc;
    trace::Recording recording;
    trace::TracingFirmware tracer(pc, recording);
    install_firmware(tracer);
    firmware().port_in(0x3BA);
    tracer.port_in(0x3BA);
    ASSERT_EQ(recording.calls.size(), 2u);
    ASSERT_TRUE(recording.calls[0].place.has_value());
    EXPECT_EQ(recording.calls[0].place->file, "trace_test.cpp");
    EXPECT_FALSE(recording.calls[1].place.has_value()) << trace::line(recording.calls[1]);
}

// A key read the program makes itself names its line while it waits, on the key it reads, and
// where the run ends waiting for a key.
TEST(Trace, AKeyReadCalledDirectlyNamesItsLine) {
    struct Reads : trace::Recording {
        std::vector<Call> started;
        void key_read_starts(const Call& read) override { started.push_back(read); }
    };
    VirtualPc pc;
    pc.press(0x1E61);  // 'a'
    Reads reads;
    trace::TracingFirmware tracer(pc, reads);
    install_firmware(tracer);
    firmware().read_key();
    EXPECT_THROW(firmware().read_key(), VirtualPc::WaitingForKey);
    ASSERT_EQ(reads.started.size(), 2u);
    ASSERT_EQ(reads.calls.size(), 2u);
    for (const Call& c : {reads.started[0], reads.calls[0], reads.started[1], reads.calls[1]}) {
        ASSERT_TRUE(c.place.has_value()) << trace::line(c);
        EXPECT_EQ(c.place->file, "trace_test.cpp") << trace::line(c);
    }
    EXPECT_EQ(reads.calls[0].key, KeyCode{0x1E61});
    EXPECT_EQ(reads.calls[0].place->line, reads.started[0].place->line);
    EXPECT_EQ(reads.calls[1].words, "wait for a key: the program waits here");
}

TEST(Trace, SummaryCountsEachLineOfTheProgram) {
    std::vector<Call> calls = traced_run(rowcol::run, {0x1E61});
    const std::string rowcol = "rowcol.cpp:";
    auto at = [&](const char* code) {
        return rowcol + std::to_string(line_holding("demos/rowcol/rowcol.cpp", code));
    };
    EXPECT_EQ(trace::summary(calls),
              "-- start --  INT 10h AH=00h x1, AH=01h x1, AH=02h x41, AH=03h x40, AH=09h x40; "
              "INT 16h x1\n"
              "    " +
                  at("set_text_mode();") +
                  "  INT 10h AH=00h x1\n"
                  "    " +
                  at("cursor_hidden();") +
                  "  INT 10h AH=01h x1\n"
                  "    " +
                  at("draw_text(10, 20") +
                  "  INT 10h AH=02h x41, AH=03h x40, AH=09h x40\n"
                  "    " +
                  at("read_key();") +
                  "  INT 16h x1\n"
                  "-- key 1: 'a' 1E61h --  INT 21h x1\n"
                  "    " +
                  at("firmware().terminate(") + "  INT 21h x1\n");
}

TEST(Trace, NobodyListensWithoutATracer) {
    {
        VirtualPc pc;
        trace::Recording recording;
        trace::TracingFirmware tracer(pc, recording);
        ASSERT_NE(operation_listener, nullptr);
        // The run ends inside read_key, unwinding through it: nothing is left open.
        pc.run(keytest::run, &tracer);
        EXPECT_EQ(operation_listener->depth, 0);
    }
    EXPECT_EQ(operation_listener, nullptr);
    VirtualPc pc;
    pc.run(keytest::run);  // runs as ever, with the markers in place
    EXPECT_EQ(pc.video.cursor.column, 69);
}

// keytest with a small letter, a function key, Esc and one key at the exit prompt.
TEST(Trace, KeytestGroupsItsCallsUnderTheKeysRead) {
    std::vector<Call> calls = traced_run(keytest::run, {0x1E61, keys::f1, keys::esc, 0x2D78});
    // The headings in order, and no others.
    const std::string text = trace::full_text(calls);
    std::size_t at = 0;
    for (const char* heading : {"-- start --", "-- key 1: 'a' 1E61h --", "-- key 2: <F1> 3B00h --",
                                "-- key 3: <Esc> 011Bh --", "-- key 4: 'x' 2D78h --"}) {
        std::size_t found = text.find(std::string(heading) + "\n", at);
        ASSERT_NE(found, std::string::npos) << heading;
        EXPECT_TRUE(found > 0 && text[found - 1] == '\n') << heading;  // after the legend
        at = found + 1;
    }
    std::size_t headings = 0;
    for (std::size_t i = text.find("\n--"); i != std::string::npos; i = text.find("\n--", i + 1))
        ++headings;
    EXPECT_EQ(headings, 5u);
    // Every group but the last ends in the key read that begins the next.
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
        if (calls[i + 1].group != calls[i].group) {
            EXPECT_EQ(calls[i].instruction, "INT 16h") << i;
            EXPECT_TRUE(calls[i].key.has_value()) << i;
        }
    }
    // For the 'a': its class message (50), the character and the trailer (10).
    int writes = 0;
    std::string written;
    for (const Call& c : calls) {
        if (c.group == 1 && c.function == "AH=09h") {
            ++writes;
            written += static_cast<char>(std::stoi(c.passed.substr(3, 2), nullptr, 16));
        }
    }
    EXPECT_EQ(writes, 61);
    EXPECT_EQ(written, "     Premuto il Tasto Standard Lettera Minuscola ~a~         ");
    const Call& last = calls.back();
    EXPECT_EQ(last.group, 4);
    EXPECT_EQ(last.instruction + " " + last.function + " " + last.passed, "INT 21h AH=4Ch AL=78h");
}

TEST(Trace, LabelsAKeyByItsGlyphOrItsNameAndItsCode) {
    using Case = TableCase<KeyCode, const char*>;
    const Case cases[] = {
        {0x1E41, "'A' 1E41h"},
        {0x0097, "'ù' 0097h"},
        {0x3920, "<Space> 3920h"},
        {0x1C0D, "<Enter> 1C0Dh"},
        {0x0E08, "<BackSpace> 0E08h"},
        {0x4B00, "<Left> 4B00h"},
        {0x8500, "<F11> 8500h"},
        {0x0000, "<Ctrl+Break> 0000h"},
        {0x1E01, "<Ctrl+A> 1E01h"},
        {0x2B1C, "<Ctrl+\\> 2B1Ch"},
        {0x0E7F, "<Ctrl+BackSpace> 0E7Fh"},
        {0x007F, "'⌂' 007Fh"},
        {0x5400, "5400h"},
    };
    for_each_row(cases, [](const Case& k) { EXPECT_EQ(trace::key_label(k.input), k.expected); });
}

// The counts of each group's summary line, read back: (group, service) -> count.
using Counts = std::map<std::tuple<int, std::string, std::string>, int>;

Counts counts_of_summary(const std::vector<std::string>& summary) {
    Counts counts;
    int group = 0;
    for (const std::string& line : summary) {
        std::size_t end = line.find(" --  ");
        EXPECT_EQ(line.rfind("-- ", 0), 0u) << line;
        EXPECT_NE(end, std::string::npos) << line;
        std::istringstream parts(line.substr(end + 5));
        for (std::string part; std::getline(parts, part, ';');) {
            std::istringstream words(part);
            std::string instruction, word, function;
            words >> instruction >> word;
            instruction += " " + word;  // "INT 10h", "IN AL,DX"
            while (words >> word) {
                if (word.back() == ',') word.pop_back();
                if (word[0] == 'x') {
                    counts[{group, instruction, function}] += std::stoi(word.substr(1));
                } else {
                    function = word;
                }
            }
        }
        ++group;
    }
    return counts;
}

// A program run with these keys.
struct ProgramRun {
    const char* name;
    void (*program)();
    std::vector<KeyCode> keys;
};
void PrintTo(const ProgramRun& run, std::ostream* os) {
    *os << run.name;
}

TEST(Trace, SummaryCountsAgreeWithTheFullTrace) {
    // Rows of {run, groups of its trace}.
    using Case = TableCase<ProgramRun, std::size_t>;
    const Case cases[] = {
        {{"keytest", keytest::run, {0x1E61, keys::f1, keys::esc, 0x2D78}}, 5},
        {{"keymenu, a refused key beeps by teletype", keymenu::run, {0x2D78, keys::f1, 0x1071}}, 4},
        {{"digitfield", digitfield::run, {0x0231, 0x0332, keys::enter}}, 4},
        {{"rowcol, before its key", rowcol::run, {}}, 1},
    };
    for_each_row(cases, [](const Case& k) {
        std::vector<Call> calls = traced_run(k.input.program, k.input.keys);
        Counts expected;
        for (const Call& c : calls) {
            expected[{c.group, c.instruction, c.instruction == "INT 10h" ? c.function : ""}] += 1;
        }
        std::vector<std::string> summary = trace::summary_lines(calls);
        EXPECT_EQ(counts_of_summary(summary), expected);
        EXPECT_EQ(summary.size(), k.expected);
    });
}

TEST(Trace, JsonStringEscapesQuotesBackslashesAndControlCodesOnly) {
    using Case = TableCase<const char*, const char*>;
    const Case cases[] = {
        {"", R"("")"},
        {"write 'a'", R"("write 'a'")"},
        {"\"", R"("\"")"},
        {"a\\b", R"("a\\b")"},
        {"\x1b[0m", R"("\u001b[0m")"},
        {"one\ntwo\t", R"("one\u000atwo\u0009")"},
        {"\"\"\\", R"("\"\"\\")"},
        {"write_string → write_cell", R"("write_string → write_cell")"},
        {"'⌂' \x7f", "\"'⌂' \x7f\""},
    };
    for_each_row(cases, [](const Case& k) { EXPECT_EQ(trace::json_string(k.input), k.expected); });
}

// A write of '"' (which JSON escapes) through two library operations.
Call quote_written() {
    Call c;
    c.group = 2;
    c.instruction = "INT 10h";
    c.function = "AH=09h";
    c.passed = "AL=22h BH=00h BL=1Fh CX=0001h";
    c.words = "write '\"' in 1Fh, bright white on blue, at (23,15)";
    c.from = {"write_string", "write_cell"};
    c.mark = trace::Mark{{23, 15}, 1};
    return c;
}

TEST(Trace, JsonHoldsEachFieldOfACall) {
    Call c = quote_written();
    // "text" is the call's line, registers padded to one width.
    EXPECT_EQ(
        trace::json(c),
        "{\"group\":2,\"instruction\":\"INT 10h\",\"function\":\"AH=09h\","
        "\"passed\":\"AL=22h BH=00h BL=1Fh CX=0001h\",\"given_back\":\"\","
        "\"words\":\"write '\\\"' in 1Fh, bright white on blue, at (23,15)\","
        "\"text\":\"INT 10h AH=09h AL=22h BH=00h BL=1Fh CX=0001h            "
        "write '\\\"' in 1Fh, bright white on blue, at (23,15)  [write_string → write_cell]\","
        "\"from\":[\"write_string\",\"write_cell\"],"
        "\"mark\":{\"row\":23,\"column\":15,\"count\":1,\"cursor\":false}}");
    c.key = 0x011B;
    c.from.clear();
    c.mark = trace::Mark{{0, 79}, 1, true};
    EXPECT_NE(trace::json(c).find(",\"from\":[],\"mark\":{\"row\":0,\"column\":79,\"count\":1,"
                                  "\"cursor\":true},\"key\":\"<Esc> 011Bh\"}"),
              std::string::npos)
        << trace::json(c);
}

}  // namespace

// A call in a table's row message: its line, not its bytes (a Call holds padding that gtest's
// byte dump would read unset).
namespace textscreen::trace {
void PrintTo(const Call& call, std::ostream* os) {
    *os << line(call);
}
}  // namespace textscreen::trace

namespace {

// A list's row: the call's line and what marks the screen and the source, as json() writes them,
// and nothing the line already says.
TEST(Trace, RowJsonHoldsTheLineAndTheMarks) {
    Call write = quote_written();
    write.place = trace::ProgramLine{"keytest.cpp", 150, "void keytest::run()"};
    const Call read{.group = 0,
                    .instruction = "INT 16h",
                    .function = "AH=00h",
                    .passed = "",
                    .given_back = "AX=011Bh",
                    .words = "read a key",
                    .from = {},
                    .key = 0x011B,
                    .mark = std::nullopt,
                    .place = std::nullopt};
    using Case = TableCase<Call, std::string>;
    const Case cases[] = {
        {write,
         "{\"group\":2,\"text\":\"INT 10h AH=09h AL=22h BH=00h BL=1Fh CX=0001h            "
         "write '\\\"' in 1Fh, bright white on blue, at (23,15)  [write_string → write_cell]  "
         "keytest.cpp:150\","
         "\"mark\":{\"row\":23,\"column\":15,\"count\":1,\"cursor\":false},"
         "\"file\":\"keytest.cpp\",\"line\":150}"},
        {read, "{\"group\":0,\"text\":\"INT 16h AH=00h → AX=011Bh" + std::string(29, ' ') +
                   "  read a key\",\"key\":\"<Esc> 011Bh\"}"},
    };
    for_each_row(cases, [](const Case& k) {
        EXPECT_EQ(trace::row_json(k.input), k.expected);
        // The same mark, key and place as the full object, which ends with them (and the caller).
        std::string full = trace::json(k.input);
        std::string row = trace::row_json(k.input);
        std::string tail = row.substr(row.find("\",\"", row.find("\"text\":\"") + 8) + 1);
        tail.pop_back();
        EXPECT_NE(full.find(tail), std::string::npos) << full;
    });
}

}  // namespace

namespace {

// What a TextSink hands on: each piece it emits, and where it fails from.
struct Emitted {
    std::vector<std::string> pieces;
    std::size_t fail_from = ~std::size_t{0};  // the piece from which emit fails with ENOSPC
    std::string all() const {
        std::string out;
        for (const std::string& p : pieces)
            out += p;
        return out;
    }
    trace::TextSink::Emit emit() {
        return [this](std::string_view bytes) -> textscreen::Result<void> {
            if (pieces.size() >= fail_from) return textscreen::Error{ENOSPC, {}};
            pieces.emplace_back(bytes);
            return {};
        };
    }
};

// Every call through a sink, as the tracer gives them.
void feed(trace::TextSink& sink, const std::vector<Call>& calls) {
    for (const Call& c : calls) {
        if (c.instruction == "INT 16h") sink.flush();
        sink.take(c);
    }
    sink.finish();
}

// The trace as it is made is the trace made at the end, in each form, and is handed on in
// pieces of a bounded size: what the sink holds never grows with the trace.
TEST(TextSink, StreamsEachFormInBoundedPieces) {
    const std::vector<Call> calls =
        traced_run(keytest::run, {0x1E61, keys::f1, 0x3062, keys::esc, 0x2D78});
    std::string json;
    for (const Call& c : calls)
        json += trace::json(c) + "\n";
    using Case = TableCase<trace::Form, std::string>;
    const Case cases[] = {{trace::Form::full, trace::full_text(calls)},
                          {trace::Form::summary, trace::summary(calls)},
                          {trace::Form::json, json}};
    for_each_row(cases, [&](const Case& k) {
        Emitted emitted;
        trace::TextSink sink(k.input, emitted.emit());
        feed(sink, calls);
        EXPECT_EQ(emitted.all(), k.expected);
        EXPECT_EQ(sink.stopped(), trace::TextSink::Stop::none);
        for (const std::string& piece : emitted.pieces)
            EXPECT_LT(piece.size(), trace::TextSink::batch + 1024);
        if (k.input != trace::Form::summary) {
            EXPECT_GT(emitted.pieces.size(), 5u);
        }
    });
}

// Past its limit a trace stops with one line that says so; a write that fails stops it with
// no more writes. Either way the sink says so once. Rows of {limit and failing piece, how the
// trace ends}.
TEST(TextSink, StopsAtItsLimitOrAtAFailedWrite) {
    const std::vector<Call> calls = traced_run(keytest::run, {0x1E61, keys::esc, 0x2D78});
    const std::string whole = trace::full_text(calls);
    struct Stop {
        std::uint64_t limit;
        std::size_t fail_from;
    };
    struct End {
        trace::TextSink::Stop why;
        std::string last_line;  // "" where nothing more than the pieces before the failure
    };
    using Case = TableCase<Stop, End>;
    const Case cases[] = {
        {{100'000, ~std::size_t{0}},
         {trace::TextSink::Stop::limit,
          "; the trace stops here: it reached its limit of 100000 bytes\n"}},
        {{trace::TextSink::no_limit, 1}, {trace::TextSink::Stop::failed, ""}},
    };
    for_each_row(cases, [&](const Case& k) {
        Emitted emitted;
        emitted.fail_from = k.input.fail_from;
        trace::TextSink sink(trace::Form::full, emitted.emit(), k.input.limit, "100000 bytes");
        int stops = 0;
        sink.on_stop = [&](trace::TextSink::Stop) { ++stops; };
        feed(sink, calls);
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(sink.stopped(), k.expected.why);
        const std::string written = emitted.all();
        if (k.expected.why == trace::TextSink::Stop::failed) {
            EXPECT_EQ(sink.error(), ENOSPC);
            EXPECT_EQ(emitted.pieces.size(), 1u);
            EXPECT_EQ(whole.rfind(written, 0), 0u);
        } else {
            const std::string& line = k.expected.last_line;
            ASSERT_GT(written.size(), line.size());
            const std::string kept = written.substr(0, written.size() - line.size());
            EXPECT_EQ(written.substr(kept.size()), line);
            EXPECT_LE(kept.size(), k.input.limit);
            EXPECT_GT(kept.size(), k.input.limit - 1024);
            EXPECT_EQ(whole.rfind(kept, 0), 0u);  // whole lines, as they were
            EXPECT_EQ(kept.back(), '\n');
        }
    });
}

// The limit holds for everything written, the line that says where the trace stopped included;
// a limit too small for that line (61 bytes here) leaves the trace empty. Rows of {form and limit,
// whether the closing line is written}.
TEST(TextSink, TheLimitHoldsForEverythingWritten) {
    const std::vector<Call> calls = traced_run(keytest::run, {0x1E61, keys::esc, 0x2D78});
    using Case = TableCase<std::pair<trace::Form, std::uint64_t>, bool>;
    const Case cases[] = {
        {{trace::Form::full, 1}, false},      {{trace::Form::full, 60}, false},
        {{trace::Form::full, 61}, true},      {{trace::Form::full, 1024}, true},
        {{trace::Form::full, 100'000}, true}, {{trace::Form::summary, 200}, true},
        {{trace::Form::json, 1024}, true},    {{trace::Form::json, 100'000}, true},
    };
    for_each_row(cases, [&](const Case& k) {
        Emitted emitted;
        trace::TextSink sink(k.input.first, emitted.emit(), k.input.second, "100000 bytes");
        feed(sink, calls);
        EXPECT_EQ(sink.stopped(), trace::TextSink::Stop::limit);
        const std::string written = emitted.all();
        EXPECT_LE(written.size(), k.input.second);
        EXPECT_EQ(written.find("the trace stops here") != std::string::npos, k.expected) << written;
    });
}

}  // namespace
