// The Windows console's key events as the PC's basic keystroke read delivers them. The console
// reports every press and release with the key's scan code, its virtual-key code, the character
// the user's layout gives and the state of the modifier and lock keys (KEY_EVENT_RECORD); the PC
// keyboard's rules (keyboard/pc_keyboard.hpp) make the KeyCode, the keypad with NumLock and the
// Alt+keypad entry included. Plain C++ with no Windows header: the console firmware passes the
// records in, a table of events drives it in the tests on any host.
#pragma once

#include <cstdint>
#include <optional>

#include "keyboard/pc_keyboard.hpp"
#include "textscreen/textscreen.hpp"

namespace textscreen::console {

// The bits of a key event's control key state (dwControlKeyState), as the console API defines
// them.
namespace control {
inline constexpr std::uint32_t right_alt = 0x0001;
inline constexpr std::uint32_t left_alt = 0x0002;
inline constexpr std::uint32_t right_ctrl = 0x0004;
inline constexpr std::uint32_t left_ctrl = 0x0008;
inline constexpr std::uint32_t shift = 0x0010;
inline constexpr std::uint32_t num_lock = 0x0020;
inline constexpr std::uint32_t scroll_lock = 0x0040;
inline constexpr std::uint32_t caps_lock = 0x0080;
inline constexpr std::uint32_t enhanced = 0x0100;  // a key of the enhanced keyboard's own
}  // namespace control

// The virtual-key codes that the translation looks at, as the console API defines them: the keys
// that share a scan code with another key, and the keypad's digits.
namespace virtual_key {
inline constexpr std::uint16_t cancel = 0x03;  // Ctrl+Break
inline constexpr std::uint16_t pause = 0x13;
inline constexpr std::uint16_t snapshot = 0x2C;  // Print Screen
inline constexpr std::uint16_t numpad0 = 0x60;   // to 69h for 9
inline constexpr std::uint16_t decimal = 0x6E;
inline constexpr std::uint16_t num_lock = 0x90;
}  // namespace virtual_key

// One key event of the console's input (KEY_EVENT_RECORD, without its repeat count: a record
// repeated n times is n events).
struct ConsoleKeyEvent {
    bool down = true;
    std::uint16_t virtual_key = 0;
    std::uint16_t scan = 0;  // wVirtualScanCode: scan code set 1, 0 for a made-up event
    char16_t character = 0;  // uChar.UnicodeChar, 0 for none
    std::uint32_t control_state = 0;
};

// The PC key of an event by its place (scan code, the enhanced flag, and the virtual key where
// keys share a scan code), or nullopt for a key the PC keyboard lacks or an event with no scan
// code (text pasted or typed through an input method).
std::optional<keyboard::Key> key_of_event(const ConsoleKeyEvent& event);

class ConsoleKeys {
  public:
    // The KeyCode of an event, if any:
    // - a character typed with no Ctrl or Alt (or with both, which a layout's AltGr reports):
    //   the key's scan code with the character's code page 437 code (é 82h); on no PC key,
    //   scan code 0; a character outside the code page, or a dead key's, gives nothing;
    // - any other key, and the keys that type a control code (Esc, Tab, Enter, BackSpace,
    //   Ctrl+letter): as the basic read gives it for the key with the modifiers (Ctrl+C 2E03h,
    //   Ctrl+Enter 1C0Ah, Alt+Space 3920h, Ctrl+Left 7300h; nothing for F11 and F12). NumLock as
    //   the event's state gives it;
    // - Alt held while keypad digits are pressed: the character of that number, mod 256, with
    //   scan code 0 when Alt is released.
    std::optional<KeyCode> handle(const ConsoleKeyEvent& event);

  private:
    keyboard::KeyboardHandler handler_;
};

}  // namespace textscreen::console
