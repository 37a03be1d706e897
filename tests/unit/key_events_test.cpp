// The browser's keyboard events (code, key, modifiers, down or up) as the KeyCodes the web page
// hands the program, and whether the page takes the key.
#include "web/key_events.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using textscreen::KeyCode;
using textscreen::KeyEvent;
using textscreen::KeyEvents;

namespace {

// Feeds hand-written browser key events to the keyboard handler and compares the key codes that
// come out. Two tables drive it: one of single events, each given to a handler of its own, and one
// of event sequences that share a handler so that an Alt+keypad entry can build up. Both go
// through the same conversion from the short table form to the handler's event type. The single
// events also check whether the page takes the key; the sequences check only the codes delivered
// and their order.
constexpr std::optional<KeyCode> nothing = std::nullopt;

struct Event {
    const char* code;
    const char* key;
    // The state the event itself reports: in the sequences AltLeft going down carries "a", while
    // its release carries "". Use "" for no modifiers, never null, since a std::string is built
    // from it.
    const char* modifiers;  // any of "s" Shift, "c" Ctrl, "a" Alt, "g" AltGraph
    // Presses can leave this out; a release must spell out false.
    bool down = true;
};

// Looks for each letter separately, so their order is free: "cag" sets Ctrl, Alt and AltGraph and
// leaves Shift off. The values are matched by position, so their order here must stay that of
// KeyEvent's members.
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

struct Case {
    const char* name;
    Event event;
    // Independent of the code expected: F11 is taken yet gives nothing.
    bool taken;
    // The scan code is in the high byte and the character code in the low byte: 0x1E61 is scan
    // code 1E with 'a' (61h). An empty optional means no key, which differs from 0x0000, the code
    // that Ctrl+Pause delivers.
    std::optional<KeyCode> expected;
};

// One event on its own, as a browser reports it.
const Case cases[] = {
    {"a", {"KeyA", "a", ""}, true, 0x1E61},
    {"Shift+A", {"KeyA", "A", "s"}, true, 0x1E41},
    {"Ctrl+A", {"KeyA", "a", "c"}, true, 0x1E01},
    {"Alt+A", {"KeyA", "a", "a"}, true, 0x1E00},
    {"Alt+1", {"Digit1", "1", "a"}, true, 0x7800},
    {"space", {"Space", " ", ""}, true, 0x3920},
    {"Enter", {"Enter", "Enter", ""}, true, 0x1C0D},
    {"Esc", {"Escape", "Escape", ""}, true, 0x011B},
    {"BackSpace", {"Backspace", "Backspace", ""}, true, 0x0E08},
    {"Tab", {"Tab", "Tab", ""}, true, 0x0F09},
    {"Shift+Tab", {"Tab", "Tab", "s"}, true, 0x0F00},
    {"F1", {"F1", "F1", ""}, true, 0x3B00},
    {"Shift+F1", {"F1", "F1", "s"}, true, 0x5400},
    {"Ctrl+F10", {"F10", "F10", "c"}, true, 0x6700},
    {"Alt+F10", {"F10", "F10", "a"}, true, 0x7100},
    {"F11 is taken, never delivered", {"F11", "F11", ""}, true, nothing},
    {"F12 is taken, never delivered", {"F12", "F12", ""}, true, nothing},
    {"Left", {"ArrowLeft", "ArrowLeft", ""}, true, 0x4B00},
    {"Ctrl+Left", {"ArrowLeft", "ArrowLeft", "c"}, true, 0x7300},
    {"Ctrl+Up: only the enhanced read has it", {"ArrowUp", "ArrowUp", "c"}, true, nothing},
    {"Ctrl+Pause is Break", {"Pause", "Pause", "c"}, true, 0x0000},
    {"Ctrl+Pause reported as Cancel", {"Pause", "Cancel", "c"}, true, 0x0000},
    {"Numpad5 with NumLock", {"Numpad5", "5", ""}, true, 0x4C35},
    {"Numpad5 without NumLock", {"Numpad5", "Clear", ""}, true, nothing},
    {"Numpad1 without NumLock", {"Numpad1", "End", ""}, true, 0x4F00},
    {"Shift+Numpad4 with NumLock: the arrow", {"Numpad4", "ArrowLeft", "s"}, true, 0x4B00},
    {"Shift+Numpad4 without NumLock: the digit", {"Numpad4", "4", "s"}, true, 0x4B34},
    {"keypad +", {"NumpadAdd", "+", ""}, true, 0x4E2B},
    {"the keypad's Enter", {"NumpadEnter", "Enter", ""}, true, 0x1C0D},
    {"an Italian layout's ù", {"Backslash", "ù", ""}, true, 0x2B97},
    {"an Italian layout's é, Shift and the è key", {"BracketLeft", "é", "s"}, true, 0x1A82},
    {"AltGr+è gives [ on an Italian layout", {"BracketLeft", "[", "cag"}, true, 0x1A5B},
    {"a French layout's A where the US has Q", {"KeyQ", "a", ""}, true, 0x1061},
    {"a character outside code page 437", {"KeyE", "€", "g"}, true, nothing},
    {"a control code's glyph typed is no control code", {"KeyA", "☺", ""}, true, nothing},
    {"a dead key waits for its character", {"BracketLeft", "Dead", ""}, true, nothing},
    {"the 102nd key: its character, scan code 0", {"IntlBackslash", "<", ""}, true, 0x003C},
    {"a key the PC lacks, with no character",
     {"AudioVolumeUp", "AudioVolumeUp", ""},
     false,
     nothing},
    {"a key the PC lacks, with Ctrl", {"IntlBackslash", "<", "c"}, false, nothing},
    {"Shift alone", {"ShiftLeft", "Shift", "s"}, true, nothing},
    {"a release", {"KeyA", "a", "", false}, true, nothing},
};

TEST(KeyEvents, EachEventGivesThePcsCodeOrNothing) {
    for (const Case& c : cases) {
        // A fresh handler for each case, so no Alt entry or held key can carry over from the case
        // before.
        KeyEvents events;
        KeyEvents::Result result = events.handle(event_of(c.event));
        EXPECT_EQ(result.taken, c.taken) << c.name;
        EXPECT_EQ(result.key, c.expected) << c.name;
    }
}

struct Sequence {
    const char* name;
    std::vector<Event> events;
    // Codes in order of delivery, empty when none is due. An entry's code has scan code 0: the
    // digits 3, 2, 1 make 321, and 321 mod 256 is 65, so 0x0041.
    std::vector<KeyCode> expected;
};

// Events in order, through one handler: the Alt+keypad entry.
const Sequence sequences[] = {
    {"Alt+130 gives é (82h), whatever key the browser reports",
     {{"AltLeft", "Alt", "a"},
      {"Numpad1", "End", "a"},
      {"Numpad1", "End", "a", false},
      {"Numpad3", "3", "a"},
      {"Numpad0", "Insert", "a"},
      {"AltLeft", "Alt", "", false}},
     {0x0082}},
    {"the number is taken mod 256",
     {{"AltLeft", "Alt", "a"},
      {"Numpad3", "3", "a"},
      {"Numpad2", "2", "a"},
      {"Numpad1", "1", "a"},
      {"AltLeft", "Alt", "", false}},
     {0x0041}},
    {"Alt released with no digit gives nothing",
     {{"AltLeft", "Alt", "a"}, {"AltLeft", "Alt", "", false}},
     {}},
    {"the digits of the top row are no entry",
     {{"AltLeft", "Alt", "a"},
      {"Digit6", "6", "a"},
      {"Digit5", "5", "a"},
      {"AltLeft", "Alt", "", false}},
     {0x7D00, 0x7C00}},
    {"keys typed before and after an entry",
     {{"KeyX", "x", ""},
      {"AltRight", "Alt", "a"},
      {"Numpad6", "6", "a"},
      {"Numpad5", "5", "a"},
      {"AltRight", "Alt", "", false},
      {"KeyY", "y", ""}},
     {0x2D78, 0x0041, 0x1579}},
};

TEST(KeyEvents, TheAltKeypadEntryDeliversItsCharacterAtAltsRelease) {
    for (const Sequence& s : sequences) {
        // One handler for the whole sequence, because the digits must be remembered from Alt's
        // press to its release.
        KeyEvents events;
        std::vector<KeyCode> got;
        for (const Event& e : s.events) {
            // The condition tests whether a key is present, not its value, so a delivered 0x0000
            // would be kept too.
            if (auto key = events.handle(event_of(e)).key) got.push_back(*key);
        }
        // Comparing whole vectors also catches a surplus, missing or misplaced key, such as an
        // entry's character arriving after the y typed next.
        EXPECT_EQ(got, s.expected) << s.name;
    }
}

}  // namespace
