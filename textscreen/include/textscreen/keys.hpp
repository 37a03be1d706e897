// PC keyboard codes as the keyboard firmware's basic read reports them: scan code in the high
// byte, character code in the low byte (0 for an extended key).
#pragma once

#include <cstdint>

#include "textscreen/textscreen.hpp"

namespace textscreen {

namespace keys {

constexpr KeyCode extended(std::uint8_t scan) {
    return static_cast<KeyCode>(scan << 8);
}

// Keys with a character code.
inline constexpr KeyCode esc = 0x011B;
inline constexpr KeyCode enter = 0x1C0D;
inline constexpr KeyCode line_feed = 0x240A;   // Ctrl+J
inline constexpr KeyCode ctrl_enter = 0x1C0A;  // the Enter key's scan code with LF
inline constexpr KeyCode tab = 0x0F09;
inline constexpr KeyCode backspace = 0x0E08;
inline constexpr KeyCode ctrl_backspace = 0x0E7F;
inline constexpr KeyCode space = 0x3920;

// Scan codes of the extended keys.
namespace scan {
inline constexpr std::uint8_t f1 = 0x3B;  // F1 to F10 are 0x3B to 0x44
inline constexpr std::uint8_t f10 = 0x44;
// F11 and F12, plain and with Shift, Ctrl, Alt: the enhanced keyboard's read reports them, the
// basic read never delivers them.
inline constexpr std::uint8_t f11 = 0x85;
inline constexpr std::uint8_t f12 = 0x86;
inline constexpr std::uint8_t shift_f11 = 0x87;
inline constexpr std::uint8_t shift_f12 = 0x88;
inline constexpr std::uint8_t ctrl_f11 = 0x89;
inline constexpr std::uint8_t ctrl_f12 = 0x8A;
inline constexpr std::uint8_t alt_f11 = 0x8B;
inline constexpr std::uint8_t alt_f12 = 0x8C;
inline constexpr std::uint8_t home = 0x47;
inline constexpr std::uint8_t up = 0x48;
inline constexpr std::uint8_t page_up = 0x49;
inline constexpr std::uint8_t left = 0x4B;
inline constexpr std::uint8_t right = 0x4D;
inline constexpr std::uint8_t end = 0x4F;
inline constexpr std::uint8_t down = 0x50;
inline constexpr std::uint8_t page_down = 0x51;
inline constexpr std::uint8_t insert = 0x52;
inline constexpr std::uint8_t del = 0x53;
inline constexpr std::uint8_t shift_f1 = 0x54;  // Shift+F1 to Shift+F10: 0x54 to 0x5D
inline constexpr std::uint8_t ctrl_f1 = 0x5E;   // Ctrl+F1 to Ctrl+F10: 0x5E to 0x67
inline constexpr std::uint8_t alt_f1 = 0x68;    // Alt+F1 to Alt+F10: 0x68 to 0x71
inline constexpr std::uint8_t ctrl_left = 0x73;
inline constexpr std::uint8_t ctrl_right = 0x74;
inline constexpr std::uint8_t ctrl_end = 0x75;
inline constexpr std::uint8_t ctrl_page_down = 0x76;
inline constexpr std::uint8_t ctrl_home = 0x77;
inline constexpr std::uint8_t alt_1 = 0x78;  // Alt+1 to Alt+9, Alt+0: 0x78 to 0x81
inline constexpr std::uint8_t alt_minus = 0x82;
inline constexpr std::uint8_t alt_equals = 0x83;
inline constexpr std::uint8_t ctrl_page_up = 0x84;
inline constexpr std::uint8_t shift_tab = 0x0F;
}  // namespace scan

inline constexpr KeyCode up = extended(scan::up);
inline constexpr KeyCode down = extended(scan::down);
inline constexpr KeyCode left = extended(scan::left);
inline constexpr KeyCode right = extended(scan::right);
inline constexpr KeyCode home = extended(scan::home);
inline constexpr KeyCode end = extended(scan::end);
inline constexpr KeyCode page_up = extended(scan::page_up);
inline constexpr KeyCode page_down = extended(scan::page_down);
inline constexpr KeyCode insert = extended(scan::insert);
inline constexpr KeyCode del = extended(scan::del);
inline constexpr KeyCode ctrl_break = 0x0000;

constexpr KeyCode function_key(int n) {  // F1 to F10
    return extended(static_cast<std::uint8_t>(scan::f1 + n - 1));
}
inline constexpr KeyCode f1 = function_key(1);
inline constexpr KeyCode f10 = function_key(10);
static_assert(f10 == extended(scan::f10), "F1 to F10 have consecutive scan codes");

}  // namespace keys
}  // namespace textscreen
