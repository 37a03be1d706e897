// The PC keyboard as its firmware reads it: physical keys, with Shift, Ctrl and Alt, turned into
// the codes that the basic keystroke read (INT 16h function 00h) returns, and the Alt+keypad
// entry of a character by its number. A host that reports physical keys (the browser's key
// events, the console's key records, a terminal's keyboard protocol) goes through this one table
// and this one handler (KeyboardHandler::handle): the host only reads its own form of an event
// into a Keystroke; nothing else holds the keyboard's rules.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "textscreen/textscreen.hpp"

namespace textscreen::keyboard {

// The keys of the enhanced keyboard by their place on a US keyboard, and the 102nd key of its
// international form (between left Shift and Z). The grey cursor keys, the keypad's Enter and its
// slash have keys of their own, though they share their scan code with a keypad key.
// clang-format off
enum class Key : std::uint8_t {
    escape,
    digit1, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9, digit0,
    minus, equals, backspace, tab,
    q, w, e, r, t, y, u, i, o, p, bracket_left, bracket_right, enter,
    a, s, d, f, g, h, j, k, l, semicolon, quote, backquote, backslash, key102,
    z, x, c, v, b, n, m, comma, period, slash, space,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    keypad0, keypad1, keypad2, keypad3, keypad4, keypad5, keypad6, keypad7, keypad8, keypad9,
    keypad_decimal, keypad_plus, keypad_minus, keypad_multiply, keypad_divide, keypad_enter,
    insert, del, home, end, page_up, page_down, up, down, left, right,
    print_screen, pause, scroll_lock, num_lock, caps_lock,
    left_shift, right_shift, left_ctrl, right_ctrl, left_alt, right_alt,
};
// clang-format on

inline constexpr int key_count = static_cast<int>(Key::right_alt) + 1;

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The key's scan code: its make code in scan code set 1 (a grey key gives its keypad twin's).
std::uint8_t scan_code(Key key);

// What the basic read returns for the key pressed with these modifiers on a US layout, with
// NumLock as given (Shift inverts it on the keypad). Alt goes before Ctrl and Ctrl before Shift,
// as in the keyboard handler. nullopt where the basic read returns nothing: the codes that only
// the enhanced read reports (F11, F12, Ctrl+Up, Alt+Esc, Ctrl+Tab, keypad 5 without NumLock ...),
// the keys with no code at all (Ctrl+3, Alt+;), and the shift and lock keys themselves.
std::optional<KeyCode> basic_read(Key key, Modifiers modifiers, bool num_lock);

// A character that the user's own layout typed on `key` with no Ctrl or Alt: the key's scan code
// with the character's code page 437 code, as the keyboard handler stores a typed character.
constexpr KeyCode typed(std::uint8_t scan, std::uint8_t character) {
    return static_cast<KeyCode>((scan << 8) | character);
}
KeyCode typed(Key key, std::uint8_t character);

// The key of each byte below 0x80 on a US keyboard, from the table above: a character as its key
// types it alone or with Shift ('A' and 'a' are both the A key), a control byte as Ctrl with the
// key of its letter or sign. BS and DEL are both the BackSpace key (terminals send either); TAB,
// LF, CR are Tab, Ctrl+J and Enter; ESC is the Esc key.
extern const std::array<KeyCode, 128> ascii_keys;

// The key that types a byte below 0x80 as ascii_keys gives it, and the modifiers held: 'a' the A
// key alone, 'A' and '*' (the 8 key) with Shift, CR the Enter key alone, ^A the A key with Ctrl.
// Its basic read is the byte's code in ascii_keys. nullopt from 0x80 on.
struct TypingKey {
    Key key;
    Modifiers modifiers;
};
std::optional<TypingKey> key_typing(std::uint8_t byte);

// The code of a typed code page 437 character (typed_character) where no key is known: below 80h
// the key that types it on a US keyboard, from 80h the character with scan code 0, as the
// Alt+keypad entry gives it.
KeyCode key_of_typed(std::uint8_t character);

// The key with this scan code; where keys share one, the first in the order of Key (the main
// keyboard's Enter and slash before the keypad's). nullopt for a code no key has.
std::optional<Key> key_of_scan(std::uint8_t scan);

// The keypad digit on `key` (0 to 9), or nullopt for any other key.
std::optional<int> keypad_digit(Key key);

// The keypad keys that NumLock (or Shift) turns from a cursor function into a digit or the
// decimal point.
bool num_lock_key(Key key);

// The code page 437 code of a character that a layout typed. The glyphs that the code page shows
// for the control codes (☺, ←, ⌂ ...) are not control codes when typed: they, like every
// character outside the code page, give nothing.
std::optional<std::uint8_t> typed_character(char32_t c);

// One event of the keyboard as a host reports it, once its own form (a terminal's bytes, a
// browser's KeyboardEvent, a console's key record) is read.
struct Keystroke {
    std::optional<Key> key;  // nullopt: a key the PC keyboard lacks, or text with no key
    Modifiers modifiers;
    bool num_lock = false;  // NumLock on (Shift inverts it on the keypad)
    bool down = true;       // pressed or repeated; false for a release
    // The character the user's layout typed on the key (Caps Lock and AltGr included), if any.
    std::optional<char32_t> text;
};

// Press and release events in, basic-read codes out, with the Alt+keypad entry: while Alt is
// held, the keypad's digit keys (by place, whatever NumLock says) build a number; when Alt is
// released the number modulo 256 arrives with scan code 0, and nothing if it is 0. Any other key
// pressed meanwhile ends the entry without a character.
class KeyboardHandler {
  public:
    // The code of one event, by the keyboard handler's rule for every host:
    // - a key released: nothing, but the character of an Alt+keypad entry at Alt's release;
    // - a character typed with neither Ctrl nor Alt held: the key's scan code with the
    //   character's code page 437 code (on no PC key, scan code 0); a character outside the code
    //   page, or a control code's glyph, gives nothing;
    // - any other key pressed: the basic read's code for the key with its modifiers (press).
    std::optional<KeyCode> handle(const Keystroke& stroke);

    // A key pressed, or repeated while held.
    std::optional<KeyCode> press(Key key, Modifiers modifiers, bool num_lock);
    // A key released: the release of Alt may deliver an entry's character.
    std::optional<KeyCode> release(Key key);

  private:
    std::uint8_t entry_ = 0;
    bool entering_ = false;
};

}  // namespace textscreen::keyboard
