// The names that the traces, the key lists and the screen checks write: where two of them name
// the same key or the same colour, they spell it alike.
#include <gtest/gtest.h>

#include <string>

#include "keyboard/key_list.hpp"
#include "names/names.hpp"
#include "trace/tracing_firmware.hpp"
#include "virtual/screen_file.hpp"
#include "virtual/virtual_pc.hpp"

using textscreen::virtual_pc::describe_differences;
using textscreen::virtual_pc::VirtualPc;

using namespace textscreen;

namespace {

// The name in a trace's label ("<PgUp> 4900h" gives "PgUp"), or "" for a key it names by glyph
// or code alone.
std::string traced_name(KeyCode code) {
    std::string label = trace::key_label(code);
    if (label.rfind('<', 0) != 0) return "";
    return label.substr(1, label.rfind("> ") - 1);
}

// The name a key list writes ("<PgUp>" gives "PgUp"), or "" for a character or a raw code.
std::string listed_name(KeyCode code) {
    std::string written = keyboard::written_key(code);
    if (written.size() < 3 || written[0] != '<' || written.rfind("<0x", 0) == 0) return "";
    return written.substr(1, written.size() - 2);
}

TEST(Names, AKeyNamedByTheTraceAndTheListIsSpelledAlike) {
    int both = 0;
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        auto key = static_cast<KeyCode>(code);
        std::string traced = traced_name(key);
        if (traced.empty()) continue;
        std::string listed = listed_name(key);
        if (listed.empty()) continue;
        ++both;
        EXPECT_EQ(listed, traced) << "key " << names::hex_word(code);
    }
    // The named keys, the function keys, the Ctrl letters at least.
    EXPECT_GT(both, 50);
}

// The colours of an attribute as the trace says them: "write 'A' in 4Fh, bright white on red,
// at (0,0)" gives "bright white on red".
std::string traced_colours(std::uint8_t attribute) {
    VirtualPc pc;
    trace::Recording recording;
    trace::TracingFirmware tracer(pc, recording);
    tracer.write_character_attribute('A', attribute, 0, 1);
    const std::string& words = recording.calls.back().words;
    std::size_t from = words.find(", ") + 2;
    return words.substr(from, words.rfind(", at ") - from);
}

// The colours of an attribute as a screen check says them: "(0, 0): expected 'A' 41 in 07
// light grey on black, actual 'A' 41 in 4F bright white on red" gives "bright white on red".
std::string checked_colours(std::uint8_t attribute) {
    VideoMemory expected, actual;
    expected.cells[0][0] = {'A', 0x07};
    actual.cells[0][0] = {'A', attribute};
    if (attribute == 0x07) expected.cells[0][0].attribute = 0x70;
    std::string report = describe_differences(expected, actual);
    std::string marker = "actual 'A' 41 in " + names::hex_byte(attribute) + " ";
    std::size_t from = report.find(marker);
    if (from == std::string::npos) return "(not in: " + report + ")";
    from += marker.size();
    return report.substr(from, report.find('\n', from) - from);
}

TEST(Names, TheTraceAndTheScreenCheckNameEachAttributesColoursAlike) {
    for (unsigned a = 0; a <= 0xFF; ++a) {
        auto attribute = static_cast<std::uint8_t>(a);
        EXPECT_EQ(checked_colours(attribute), traced_colours(attribute))
            << "attribute " << names::hex_byte(a);
    }
    EXPECT_EQ(traced_colours(0x8F), "blinking bright white on black");
}

}  // namespace
