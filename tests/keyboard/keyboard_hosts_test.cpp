// Every key of the 102-key keyboard, alone and with Shift, Ctrl or Alt, NumLock on and off, as
// each host reports it: the terminal's keyboard protocol bytes, the browser's KeyboardEvent and
// the console's key record. Each host only reads its own form; the codes are the PC's, the same
// from all three.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/console_keys.hpp"
#include "keyboard/pc_keyboard.hpp"
#include "terminal/key_decoder.hpp"
#include "web/key_events.hpp"

namespace {

using textscreen::KeyCode;
using textscreen::keyboard::Key;
using textscreen::keyboard::Modifiers;

// A key as the three hosts name it. The layout types on it what a US layout does, and the 102nd
// key < and > as the layouts that have it do.
struct HostKey {
    Key key;
    const char* code;        // KeyboardEvent.code
    unsigned kitty;          // the keyboard protocol's number (on the keypad, with NumLock)
    char final_byte = 'u';   // its form: CSI number;modifiers u or ~, or CSI 1;modifiers X
    char32_t plain = 0;      // the character typed on the key alone, 0 for none
    char32_t shifted = 0;    // and with Shift
    unsigned kitty_off = 0;  // on the keypad, the protocol's number with NumLock off
    std::uint16_t vk = 0;    // the console's virtual key, where keys share a scan code
    bool enhanced = false;   // the console's flag of the grey keys
};

constexpr bool grey = true;

// clang-format off
const HostKey keys[] = {
    {Key::escape, "Escape", 27},
    {Key::digit1, "Digit1", '1', 'u', '1', '!'}, {Key::digit2, "Digit2", '2', 'u', '2', '@'},
    {Key::digit3, "Digit3", '3', 'u', '3', '#'}, {Key::digit4, "Digit4", '4', 'u', '4', '$'},
    {Key::digit5, "Digit5", '5', 'u', '5', '%'}, {Key::digit6, "Digit6", '6', 'u', '6', '^'},
    {Key::digit7, "Digit7", '7', 'u', '7', '&'}, {Key::digit8, "Digit8", '8', 'u', '8', '*'},
    {Key::digit9, "Digit9", '9', 'u', '9', '('}, {Key::digit0, "Digit0", '0', 'u', '0', ')'},
    {Key::minus, "Minus", '-', 'u', '-', '_'}, {Key::equals, "Equal", '=', 'u', '=', '+'},
    {Key::backspace, "Backspace", 127}, {Key::tab, "Tab", 9},
    {Key::q, "KeyQ", 'q', 'u', 'q', 'Q'}, {Key::w, "KeyW", 'w', 'u', 'w', 'W'},
    {Key::e, "KeyE", 'e', 'u', 'e', 'E'}, {Key::r, "KeyR", 'r', 'u', 'r', 'R'},
    {Key::t, "KeyT", 't', 'u', 't', 'T'}, {Key::y, "KeyY", 'y', 'u', 'y', 'Y'},
    {Key::u, "KeyU", 'u', 'u', 'u', 'U'}, {Key::i, "KeyI", 'i', 'u', 'i', 'I'},
    {Key::o, "KeyO", 'o', 'u', 'o', 'O'}, {Key::p, "KeyP", 'p', 'u', 'p', 'P'},
    {Key::bracket_left, "BracketLeft", '[', 'u', '[', '{'},
    {Key::bracket_right, "BracketRight", ']', 'u', ']', '}'},
    {Key::enter, "Enter", 13},
    {Key::a, "KeyA", 'a', 'u', 'a', 'A'}, {Key::s, "KeyS", 's', 'u', 's', 'S'},
    {Key::d, "KeyD", 'd', 'u', 'd', 'D'}, {Key::f, "KeyF", 'f', 'u', 'f', 'F'},
    {Key::g, "KeyG", 'g', 'u', 'g', 'G'}, {Key::h, "KeyH", 'h', 'u', 'h', 'H'},
    {Key::j, "KeyJ", 'j', 'u', 'j', 'J'}, {Key::k, "KeyK", 'k', 'u', 'k', 'K'},
    {Key::l, "KeyL", 'l', 'u', 'l', 'L'},
    {Key::semicolon, "Semicolon", ';', 'u', ';', ':'}, {Key::quote, "Quote", '\'', 'u', '\'', '"'},
    {Key::backquote, "Backquote", '`', 'u', '`', '~'},
    {Key::backslash, "Backslash", '\\', 'u', '\\', '|'},
    {Key::key102, "IntlBackslash", '<', 'u', '<', '>'},
    {Key::z, "KeyZ", 'z', 'u', 'z', 'Z'}, {Key::x, "KeyX", 'x', 'u', 'x', 'X'},
    {Key::c, "KeyC", 'c', 'u', 'c', 'C'}, {Key::v, "KeyV", 'v', 'u', 'v', 'V'},
    {Key::b, "KeyB", 'b', 'u', 'b', 'B'}, {Key::n, "KeyN", 'n', 'u', 'n', 'N'},
    {Key::m, "KeyM", 'm', 'u', 'm', 'M'},
    {Key::comma, "Comma", ',', 'u', ',', '<'}, {Key::period, "Period", '.', 'u', '.', '>'},
    {Key::slash, "Slash", '/', 'u', '/', '?'}, {Key::space, "Space", ' ', 'u', ' ', ' '},
    {Key::f1, "F1", 1, 'P'}, {Key::f2, "F2", 1, 'Q'}, {Key::f3, "F3", 13, '~'},
    {Key::f4, "F4", 1, 'S'}, {Key::f5, "F5", 15, '~'}, {Key::f6, "F6", 17, '~'},
    {Key::f7, "F7", 18, '~'}, {Key::f8, "F8", 19, '~'}, {Key::f9, "F9", 20, '~'},
    {Key::f10, "F10", 21, '~'}, {Key::f11, "F11", 23, '~'}, {Key::f12, "F12", 24, '~'},
    {Key::keypad0, "Numpad0", 57399, 'u', '0', '0', 57425, 0x60},
    {Key::keypad1, "Numpad1", 57400, 'u', '1', '1', 57424, 0x61},
    {Key::keypad2, "Numpad2", 57401, 'u', '2', '2', 57420, 0x62},
    {Key::keypad3, "Numpad3", 57402, 'u', '3', '3', 57422, 0x63},
    {Key::keypad4, "Numpad4", 57403, 'u', '4', '4', 57417, 0x64},
    {Key::keypad5, "Numpad5", 57404, 'u', '5', '5', 57427, 0x65},
    {Key::keypad6, "Numpad6", 57405, 'u', '6', '6', 57418, 0x66},
    {Key::keypad7, "Numpad7", 57406, 'u', '7', '7', 57423, 0x67},
    {Key::keypad8, "Numpad8", 57407, 'u', '8', '8', 57419, 0x68},
    {Key::keypad9, "Numpad9", 57408, 'u', '9', '9', 57421, 0x69},
    {Key::keypad_decimal, "NumpadDecimal", 57409, 'u', '.', '.', 57426, 0x6E},
    {Key::keypad_plus, "NumpadAdd", 57413, 'u', '+', '+'},
    {Key::keypad_minus, "NumpadSubtract", 57412, 'u', '-', '-'},
    {Key::keypad_multiply, "NumpadMultiply", 57411, 'u', '*', '*'},
    {Key::keypad_divide, "NumpadDivide", 57410, 'u', '/', '/', 0, 0, grey},
    {Key::keypad_enter, "NumpadEnter", 57414, 'u', 0, 0, 0, 0, grey},
    {Key::insert, "Insert", 2, '~', 0, 0, 0, 0, grey},
    {Key::del, "Delete", 3, '~', 0, 0, 0, 0, grey},
    {Key::home, "Home", 1, 'H', 0, 0, 0, 0, grey}, {Key::end, "End", 1, 'F', 0, 0, 0, 0, grey},
    {Key::page_up, "PageUp", 5, '~', 0, 0, 0, 0, grey},
    {Key::page_down, "PageDown", 6, '~', 0, 0, 0, 0, grey},
    {Key::up, "ArrowUp", 1, 'A', 0, 0, 0, 0, grey}, {Key::down, "ArrowDown", 1, 'B', 0, 0, 0, 0, grey},
    {Key::left, "ArrowLeft", 1, 'D', 0, 0, 0, 0, grey},
    {Key::right, "ArrowRight", 1, 'C', 0, 0, 0, 0, grey},
    {Key::print_screen, "PrintScreen", 57361, 'u', 0, 0, 0, 0x2C, grey},
    {Key::pause, "Pause", 57362, 'u', 0, 0, 0, 0x13},
    {Key::scroll_lock, "ScrollLock", 57359, 'u', 0, 0, 0, 0x91},
    {Key::num_lock, "NumLock", 57360, 'u', 0, 0, 0, 0x90, grey},
    {Key::caps_lock, "CapsLock", 57358, 'u', 0, 0, 0, 0x14},
    {Key::left_shift, "ShiftLeft", 57441}, {Key::right_shift, "ShiftRight", 57447},
    {Key::left_ctrl, "ControlLeft", 57442}, {Key::right_ctrl, "ControlRight", 57448, 'u', 0, 0, 0, 0, grey},
    {Key::left_alt, "AltLeft", 57443}, {Key::right_alt, "AltRight", 57449, 'u', 0, 0, 0, 0, grey},
};
// clang-format on

static_assert(std::size(keys) == 102, "the 102 keys");
static_assert(std::size(keys) == textscreen::keyboard::key_count, "every key of the PC's");

// One press: the key with Shift, Ctrl or Alt (or none), NumLock on or off.
struct Press {
    Modifiers modifiers;
    bool num_lock;
};

// The keypad shows its digit where NumLock is in effect: on, or off with Shift.
bool digit_shown(const HostKey& k, const Press& p) {
    return k.kitty_off != 0 && p.num_lock != p.modifiers.shift;
}

// The character the layout types for this press, if any: none with Ctrl or Alt, none on the
// keypad's cursor functions.
std::optional<char32_t> typed(const HostKey& k, const Press& p) {
    if (p.modifiers.ctrl || p.modifiers.alt || k.plain == 0) return std::nullopt;
    if (k.kitty_off != 0)
        return digit_shown(k, p) ? std::optional<char32_t>(k.plain) : std::nullopt;
    return p.modifiers.shift ? k.shifted : k.plain;
}

// The keyboard protocol's bytes (every key as a sequence, with its text): CSI number[:shifted] ;
// modifiers [; text] u, CSI number ; modifiers ~, CSI 1 ; modifiers X.
std::string kitty_bytes(const HostKey& k, const Press& p) {
    const Modifiers& m = p.modifiers;
    unsigned bits = (m.shift ? 1 : 0) | (m.alt ? 2 : 0) | (m.ctrl ? 4 : 0) | (p.num_lock ? 128 : 0);
    std::string number =
        std::to_string(k.kitty_off != 0 && !digit_shown(k, p) ? k.kitty_off : k.kitty);
    if (k.final_byte == 'u' && m.shift && k.shifted != 0 && k.shifted != k.plain &&
        k.kitty_off == 0)
        number += ":" + std::to_string(k.shifted);
    std::string bytes = "\x1b[" + number + ";" + std::to_string(1 + bits);
    if (std::optional<char32_t> text = typed(k, p); text && k.final_byte == 'u')
        bytes += ";" + std::to_string(*text);
    return bytes + k.final_byte;
}

std::optional<KeyCode> from_terminal(const HostKey& k, const Press& p) {
    textscreen::terminal::KeyDecoder decoder;
    std::vector<KeyCode> got;
    decoder.feed(kitty_bytes(k, p), got);
    EXPECT_LE(got.size(), 1u) << kitty_bytes(k, p);
    if (got.empty()) return std::nullopt;
    return got.front();
}

std::optional<KeyCode> from_browser(const HostKey& k, const Press& p) {
    // The key value: the character typed (the unshifted one with Ctrl or Alt, as browsers give
    // it), else a name of the key's function.
    std::string value = k.code;
    std::optional<char32_t> text = typed(k, p);
    if (!text && k.plain != 0 && (k.kitty_off == 0 || digit_shown(k, p)))
        text = p.modifiers.shift ? k.shifted : k.plain;
    if (text) value = std::string(1, static_cast<char>(*text));  // all ASCII here
    textscreen::web::KeyEvents events;
    const Modifiers& m = p.modifiers;
    return events.handle({k.code, value, m.shift, m.ctrl, m.alt, false, true}).key;
}

std::optional<KeyCode> from_console(const HostKey& k, const Press& p) {
    namespace control = textscreen::console::control;
    const Modifiers& m = p.modifiers;
    textscreen::console::ConsoleKeyEvent event;
    event.scan = textscreen::keyboard::scan_code(k.key);
    event.character = static_cast<char16_t>(typed(k, p).value_or(0));
    if (m.alt && !m.ctrl && k.kitty_off == 0)
        event.character = static_cast<char16_t>(m.shift ? k.shifted : k.plain);
    event.virtual_key = k.vk;
    std::uint32_t state = (m.alt ? control::left_alt : 0) | (m.ctrl ? control::left_ctrl : 0) |
                          (p.num_lock ? control::num_lock : 0) |
                          (k.enhanced ? control::enhanced : 0);
    if (m.shift) state |= control::shift;
    if (k.kitty_off != 0) {
        // The keypad's virtual key is its digit's where the digit is shown, its function's (here
        // 0) where not; with NumLock on, Shift comes released.
        if (!digit_shown(k, p)) event.virtual_key = 0;
        if (p.num_lock) state &= ~control::shift;
    }
    event.control_state = state;
    textscreen::console::ConsoleKeys console;
    return console.handle(event);
}

// What the PC gives: its keyboard table on a US layout; on the 102nd key the characters its
// layout types, with the key's scan code 56h, and nothing with Ctrl or Alt.
std::optional<KeyCode> pc_code(const HostKey& k, const Press& p) {
    if (k.key == Key::key102) {
        if (p.modifiers.ctrl || p.modifiers.alt) return std::nullopt;
        return KeyCode(p.modifiers.shift ? 0x563E : 0x563C);
    }
    return textscreen::keyboard::basic_read(k.key, p.modifiers, p.num_lock);
}

TEST(KeyboardHosts, EveryKeyGivesThePcsCodeFromEveryHost) {
    const Press presses[] = {
        {{}, false}, {{.shift = true}, false}, {{.ctrl = true}, false}, {{.alt = true}, false},
        {{}, true},  {{.shift = true}, true},  {{.ctrl = true}, true},  {{.alt = true}, true},
    };
    for (const HostKey& k : keys) {
        SCOPED_TRACE(k.code);
        for (const Press& p : presses) {
            SCOPED_TRACE(::testing::Message()
                         << "shift " << p.modifiers.shift << " ctrl " << p.modifiers.ctrl << " alt "
                         << p.modifiers.alt << " NumLock " << p.num_lock);
            std::optional<KeyCode> pc = pc_code(k, p);
            EXPECT_EQ(from_terminal(k, p), pc) << "terminal";
            EXPECT_EQ(from_browser(k, p), pc) << "browser";
            EXPECT_EQ(from_console(k, p), pc) << "console";
        }
    }
}

}  // namespace
