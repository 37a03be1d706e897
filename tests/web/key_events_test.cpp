// The browser's keyboard events (code, key, modifiers, down or up) as the KeyCodes the web page
// hands the program, and whether the page takes the key.
#include "web/key_events.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "table_case.hpp"

using textscreen::web::KeyEvent;
using textscreen::web::KeyEvents;

using textscreen::KeyCode;
using textscreen::web::KeyEvent;
using textscreen::web::KeyEvents;

namespace {

constexpr std::optional<KeyCode> nothing = std::nullopt;

struct Event {
    const char* code;
    const char* key;
    const char* modifiers;  // any of "s" Shift, "c" Ctrl, "a" Alt, "g" AltGraph
    bool down = true;
};

// In a failing row's message: "KeyA "a" +sc down".
void PrintTo(const Event& e, std::ostream* os) {
    *os << e.code << " \"" << e.key << "\" +" << e.modifiers << (e.down ? " down" : " up");
}

KeyEvent event_of(const Event& e) {
    std::string m = e.modifiers;
    return {e.code,
            e.key,
            m.find('s') != std::string::npos,
            m.find('c') != std::string::npos,
            m.find('a') != std::string::npos,
            m.find('g') != std::string::npos,
            e.down};
}

struct Taken {
    bool taken;
    std::optional<KeyCode> key;
};

// One event on its own, as a browser reports it: whether the page takes it, and the KeyCode.
// clang-format off
const TableCase<Event, Taken> cases[] = {
    {{"KeyA", "a", ""}, {true, 0x1E61}},
    {{"KeyA", "A", "s"}, {true, 0x1E41}},                  // Shift+A
    {{"KeyA", "a", "c"}, {true, 0x1E01}},                  // Ctrl+A
    {{"KeyA", "a", "a"}, {true, 0x1E00}},                  // Alt+A
    {{"Digit1", "1", "a"}, {true, 0x7800}},                // Alt+1
    {{"Space", " ", ""}, {true, 0x3920}},
    {{"Enter", "Enter", ""}, {true, 0x1C0D}},
    {{"Escape", "Escape", ""}, {true, 0x011B}},
    {{"Backspace", "Backspace", ""}, {true, 0x0E08}},
    {{"Tab", "Tab", ""}, {true, 0x0F09}},
    {{"Tab", "Tab", "s"}, {true, 0x0F00}},                 // Shift+Tab
    {{"F1", "F1", ""}, {true, 0x3B00}},
    {{"F1", "F1", "s"}, {true, 0x5400}},                   // Shift+F1
    {{"F10", "F10", "c"}, {true, 0x6700}},
    {{"F10", "F10", "a"}, {true, 0x7100}},
    {{"F11", "F11", ""}, {true, nothing}},                 // taken, never delivered
    {{"F12", "F12", ""}, {true, nothing}},
    {{"ArrowLeft", "ArrowLeft", ""}, {true, 0x4B00}},
    {{"ArrowLeft", "ArrowLeft", "c"}, {true, 0x7300}},     // Ctrl+Left
    {{"ArrowUp", "ArrowUp", "c"}, {true, nothing}},        // only the enhanced read has it
    {{"Pause", "Pause", "c"}, {true, 0x0000}},             // Ctrl+Pause is Break
    {{"Pause", "Cancel", "c"}, {true, 0x0000}},            // as some browsers name it
    {{"Numpad5", "5", ""}, {true, 0x4C35}},                // NumLock on
    {{"Numpad5", "Clear", ""}, {true, nothing}},           // NumLock off
    {{"Numpad1", "End", ""}, {true, 0x4F00}},
    {{"Numpad4", "ArrowLeft", "s"}, {true, 0x4B00}},       // Shift with NumLock on: the arrow
    {{"Numpad4", "4", "s"}, {true, 0x4B34}},               // Shift with NumLock off: the digit
    {{"NumpadAdd", "+", ""}, {true, 0x4E2B}},
    {{"NumpadEnter", "Enter", ""}, {true, 0x1C0D}},
    {{"Backslash", "ù", ""}, {true, 0x2B97}},         // an Italian layout's ù
    {{"BracketLeft", "é", "s"}, {true, 0x1A82}},      // its é, Shift on the è key
    {{"BracketLeft", "[", "cag"}, {true, 0x1A5B}},         // its AltGr+è
    {{"KeyQ", "a", ""}, {true, 0x1061}},                   // a French layout's A
    {{"KeyE", "€", "g"}, {true, nothing}},            // € is outside code page 437
    {{"KeyA", "☺", ""}, {true, nothing}},             // a control code's glyph typed
    {{"BracketLeft", "Dead", ""}, {true, nothing}},        // the character comes with the next
    {{"IntlBackslash", "<", ""}, {true, 0x563C}},          // the 102nd key, scan code 56h
    {{"AudioVolumeUp", "AudioVolumeUp", ""}, {false, nothing}},  // no key of the PC's
    {{"IntlYen", "¥", ""}, {true, 0x009D}},                // a key the PC lacks: scan code 0
    {{"IntlBackslash", "<", "c"}, {true, nothing}},
    {{"ShiftLeft", "Shift", "s"}, {true, nothing}},
    {{"KeyA", "a", "", false}, {true, nothing}},           // a release
};
// clang-format on

TEST(KeyEvents, EachEventGivesThePcsCodeOrNothing) {
    for_each_row(cases, [](const TableCase<Event, Taken>& row) {
        KeyEvents events;
        KeyEvents::Result result = events.handle(event_of(row.input));
        EXPECT_EQ(result.taken, row.expected.taken);
        EXPECT_EQ(result.key, row.expected.key);
    });
}

// Events in order, through one handler: the Alt+keypad entry.
const TableCase<std::vector<Event>, std::vector<KeyCode>> sequences[] = {
    // Alt+130 gives é (82h), whatever key the browser reports for the keypad.
    {{{"AltLeft", "Alt", "a"},
      {"Numpad1", "End", "a"},
      {"Numpad1", "End", "a", false},
      {"Numpad3", "3", "a"},
      {"Numpad0", "Insert", "a"},
      {"AltLeft", "Alt", "", false}},
     {0x0082}},
    // The number is taken mod 256.
    {{{"AltLeft", "Alt", "a"},
      {"Numpad3", "3", "a"},
      {"Numpad2", "2", "a"},
      {"Numpad1", "1", "a"},
      {"AltLeft", "Alt", "", false}},
     {0x0041}},
    // Alt released with no digit gives nothing.
    {{{"AltLeft", "Alt", "a"}, {"AltLeft", "Alt", "", false}}, {}},
    // The digits of the top row are no entry.
    {{{"AltLeft", "Alt", "a"},
      {"Digit6", "6", "a"},
      {"Digit5", "5", "a"},
      {"AltLeft", "Alt", "", false}},
     {0x7D00, 0x7C00}},
    // Keys typed before and after an entry.
    {{{"KeyX", "x", ""},
      {"AltRight", "Alt", "a"},
      {"Numpad6", "6", "a"},
      {"Numpad5", "5", "a"},
      {"AltRight", "Alt", "", false},
      {"KeyY", "y", ""}},
     {0x2D78, 0x0041, 0x1579}},
};

TEST(KeyEvents, TheAltKeypadEntryDeliversItsCharacterAtAltsRelease) {
    for_each_row(sequences, [](const TableCase<std::vector<Event>, std::vector<KeyCode>>& row) {
        KeyEvents events;
        std::vector<KeyCode> got;
        for (const Event& e : row.input) {
            if (auto key = events.handle(event_of(e)).key) got.push_back(*key);
        }
        EXPECT_EQ(got, row.expected);
    });
}

// Text typed on a soft keyboard or pasted: each character the key that types it on the PC's
// keyboard, and through that key the KeyCode the program reads.
struct Typed {
    std::optional<std::string> code;
    bool shift = false;
    std::optional<KeyCode> key;
};

// clang-format off
const TableCase<char32_t, Typed> characters[] = {
    {U'a', {"KeyA", false, 0x1E61}},
    {U'A', {"KeyA", true, 0x1E41}},
    {U'1', {"Digit1", false, 0x0231}},  // the top row's, not the keypad's
    {U'!', {"Digit1", true, 0x0221}},
    {U' ', {"Space", false, 0x3920}},
    {U'~', {"Backquote", true, 0x297E}},
    {U'|', {"Backslash", true, 0x2B7C}},
    {U'*', {"Digit8", true, 0x092A}},
    {U'\n', {"Enter", false, 0x1C0D}},
    {U'\r', {"Enter", false, 0x1C0D}},
    {U'\t', {"Tab", false, 0x0F09}},
    {U'é', {std::nullopt, false, nothing}},     // in code page 437, but no key of the PC's types it
    {U'€', {std::nullopt, false, nothing}},
    {U'\x01', {std::nullopt, false, nothing}},  // a control code is no text
    {U'\x7F', {std::nullopt, false, nothing}},
};
// clang-format on

TEST(KeyEvents, ACharacterOfTextIsTheKeyThatTypesIt) {
    for_each_row(characters, [](const TableCase<char32_t, Typed>& row) {
        auto key = textscreen::web::key_of_character(row.input);
        ASSERT_EQ(key.has_value(), row.expected.code.has_value());
        if (!key) return;
        EXPECT_EQ(std::string(key->code), *row.expected.code);
        EXPECT_EQ(key->shift, row.expected.shift);
        KeyEvents events;
        EXPECT_EQ(events.handle({key->code, "", key->shift}).key, row.expected.key);
    });
}

}  // namespace
