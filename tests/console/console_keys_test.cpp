// The console's key events as PC keys and codes, on any host: which key a scan code and the
// enhanced flag name, and the rules that only the console's reports need (its control codes,
// its Shift on the keypad), and its colour table of the VGA's palette. The whole path through a
// real console input is the test under Wine (tests/console).
#include "console/console_keys.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "console/console_colours.hpp"
#include "table_case.hpp"

using textscreen::KeyCode;
using textscreen::console::ConsoleKeyEvent;
using textscreen::console::ConsoleKeys;
using textscreen::keyboard::Key;
namespace control = textscreen::console::control;

namespace textscreen::console {
void PrintTo(const ConsoleKeyEvent& e, std::ostream* os) {
    *os << "vk " << e.virtual_key << " scan " << e.scan << " char " << int(e.character) << " state "
        << e.control_state << (e.down ? " down" : " up");
}
}  // namespace textscreen::console

namespace {

constexpr std::uint32_t enhanced = control::enhanced;

// Rows of {event, key}: the grey keys by the enhanced flag, the keys that share a scan code by
// their virtual key.
using KeyCase = TableCase<ConsoleKeyEvent, std::optional<Key>>;
const KeyCase key_cases[] = {
    {{true, 0x0D, 0x1C, 0x0D, 0}, Key::enter},
    {{true, 0x0D, 0x1C, 0x0D, enhanced}, Key::keypad_enter},
    {{true, 0xBF, 0x35, '/', 0}, Key::slash},
    {{true, 0x6F, 0x35, '/', enhanced}, Key::keypad_divide},
    {{true, 0x6A, 0x37, '*', 0}, Key::keypad_multiply},
    {{true, 0x2C, 0x37, 0, enhanced}, Key::print_screen},
    {{true, 0x11, 0x1D, 0, 0}, Key::left_ctrl},
    {{true, 0x11, 0x1D, 0, enhanced}, Key::right_ctrl},
    {{true, 0x12, 0x38, 0, 0}, Key::left_alt},
    {{true, 0x12, 0x38, 0, enhanced}, Key::right_alt},
    {{true, 0x24, 0x47, 0, 0}, Key::keypad7},
    {{true, 0x24, 0x47, 0, enhanced}, Key::home},
    {{true, 0x2D, 0x52, 0, 0}, Key::keypad0},
    {{true, 0x2D, 0x52, 0, enhanced}, Key::insert},
    {{true, 0x2E, 0x53, 0, enhanced}, Key::del},
    {{true, 0x26, 0x48, 0, enhanced}, Key::up},
    {{true, 0x28, 0x50, 0, enhanced}, Key::down},
    {{true, 0x27, 0x4D, 0, enhanced}, Key::right},
    {{true, 0x21, 0x49, 0, enhanced}, Key::page_up},
    {{true, 0x22, 0x51, 0, enhanced}, Key::page_down},
    {{true, 0x23, 0x4F, 0, enhanced}, Key::end},
    {{true, 0x90, 0x45, 0, enhanced}, Key::num_lock},
    {{true, 0x13, 0x45, 0, 0}, Key::pause},
    {{true, 0x03, 0x46, 0, enhanced | control::left_ctrl}, Key::pause},  // Ctrl+Break
    {{true, 0x91, 0x46, 0, 0}, Key::scroll_lock},
    {{true, 0x7A, 0x57, 0, 0}, Key::f11},
    {{true, 0xE7, 0, 'x', 0}, std::nullopt},    // text with no key
    {{true, 0xE2, 0x56, '<', 0}, Key::key102},  // the 102nd key, between left Shift and Z
};

TEST(ConsoleKeys, ScanCodeAndEnhancedFlagNameThePcKey) {
    for_each_row(key_cases, [](const KeyCase& row) {
        EXPECT_EQ(textscreen::console::key_of_event(row.input), row.expected);
    });
}

// One event at a time on a fresh handler: rows of {event, code}.
using CodeCase = TableCase<ConsoleKeyEvent, std::optional<KeyCode>>;
const CodeCase code_cases[] = {
    // Control codes typed go by the key: Esc, Tab, BackSpace, Ctrl+BackSpace (DEL).
    {{true, 0x1B, 0x01, 0x1B, 0}, KeyCode{0x011B}},
    {{true, 0x09, 0x0F, 0x09, control::shift}, KeyCode{0x0F00}},
    {{true, 0x08, 0x0E, 0x7F, control::right_ctrl}, KeyCode{0x0E7F}},
    {{true, 0x32, 0x03, 0, control::left_ctrl}, KeyCode{0x0300}},  // Ctrl+2: NUL
    // The right Ctrl and Alt count as Ctrl and Alt.
    {{true, 0x41, 0x1E, 0x01, control::right_ctrl}, KeyCode{0x1E01}},
    {{true, 0x41, 0x1E, 'a', control::right_alt}, KeyCode{0x1E00}},
    // Ctrl and Alt with no character are no AltGr: Alt goes before Ctrl.
    {{true, 0x41, 0x1E, 0, control::left_ctrl | control::left_alt}, KeyCode{0x1E00}},
    // Ctrl+keypad 4 with NumLock on is Ctrl+Left, whatever NumLock says.
    {{true, 0x64, 0x4B, 0, control::left_ctrl | control::num_lock}, KeyCode{0x7300}},
    // Caps Lock is in the character the layout gives.
    {{true, 0x41, 0x1E, 'A', control::caps_lock}, KeyCode{0x1E41}},
    // A release gives nothing but the Alt+keypad character; half a surrogate pair nothing.
    {{false, 0x41, 0x1E, 'a', 0}, std::nullopt},
    {{true, 0, 0, 0xD83D, 0}, std::nullopt},
};

TEST(ConsoleKeys, EventsGiveTheBasicReadsCodes) {
    for_each_row(code_cases, [](const CodeCase& row) {
        ConsoleKeys keys;
        EXPECT_EQ(keys.handle(row.input), row.expected);
    });
}

}  // namespace

// The console's colour table of the VGA's palette: COLORREF 0x00BBGGRR, by the attribute's
// colour index (blue bit 0, red bit 2), so that blue is no red and brown no dark yellow.
const TableCase<int, std::uint32_t> vga_colour_rows[] = {
    {0, 0x000000},   // black
    {1, 0xAA0000},   // blue #0000AA
    {4, 0x0000AA},   // red #AA0000
    {6, 0x0055AA},   // brown #AA5500
    {8, 0x555555},   // dark grey
    {9, 0xFF5555},   // light blue #5555FF
    {14, 0x55FFFF},  // yellow #FFFF55
    {15, 0xFFFFFF},  // white
};

TEST(ConsoleColours, TheTableIsTheVgaPaletteAsColorrefs) {
    constexpr auto table = textscreen::console::vga_colour_table();
    for_each_row(vga_colour_rows, [&](const auto& row) {
        EXPECT_EQ(table[static_cast<std::size_t>(row.input)], row.expected);
    });
}
