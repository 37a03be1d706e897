#include "console/console_keys.hpp"

#include <utility>

namespace textscreen::console {

using keyboard::Key;

namespace {

// The enhanced keyboard's own keys: their scan code is a keypad key's (or Ctrl's, Alt's), the
// console tells them apart by the enhanced flag.
// clang-format off
constexpr std::pair<std::uint16_t, Key> enhanced_keys[] = {
    {0x1C, Key::keypad_enter},
    {0x35, Key::keypad_divide},
    {0x1D, Key::right_ctrl},
    {0x38, Key::right_alt},
    {0x37, Key::print_screen},
    {0x45, Key::num_lock},
    {0x52, Key::insert},
    {0x53, Key::del},
    {0x47, Key::home},
    {0x4F, Key::end},
    {0x49, Key::page_up},
    {0x51, Key::page_down},
    {0x48, Key::up},
    {0x50, Key::down},
    {0x4B, Key::left},
    {0x4D, Key::right},
};
// clang-format on

bool keypad_digit_reported(std::uint16_t vk) {
    return (vk >= virtual_key::numpad0 && vk <= virtual_key::numpad0 + 9) ||
           vk == virtual_key::decimal;
}

// The character of an event, leaving out the control codes that Esc, Tab, Enter, BackSpace and
// Ctrl with a letter type: those keys go by their PC key. A half of a surrogate pair is no
// character of the code page either.
std::optional<char32_t> character_of(const ConsoleKeyEvent& event) {
    char32_t c = event.character;
    if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return c;
}

}  // namespace

std::optional<Key> key_of_event(const ConsoleKeyEvent& event) {
    switch (event.virtual_key) {
        case virtual_key::cancel:
        case virtual_key::pause:
            return Key::pause;
        case virtual_key::num_lock:
            return Key::num_lock;
        case virtual_key::snapshot:
            return Key::print_screen;
        default:
            break;
    }
    if (event.scan == 0 || event.scan > 0xFF) return std::nullopt;
    if (event.control_state & control::enhanced) {
        for (const auto& [scan, key] : enhanced_keys) {
            if (scan == event.scan) return key;
        }
    }
    return keyboard::key_of_scan(static_cast<std::uint8_t>(event.scan));
}

std::optional<KeyCode> ConsoleKeys::handle(const ConsoleKeyEvent& event) {
    std::uint32_t state = event.control_state;
    keyboard::Keystroke stroke{
        .key = key_of_event(event),
        .modifiers = {(state & control::shift) != 0,
                      (state & (control::left_ctrl | control::right_ctrl)) != 0,
                      (state & (control::left_alt | control::right_alt)) != 0},
        // A grey key is no keypad key: NumLock is nothing to it.
        .num_lock = (state & control::num_lock) != 0 && !(state & control::enhanced),
        .down = event.down,
        .text = character_of(event)};
    keyboard::Modifiers& held = stroke.modifiers;
    // Ctrl and Alt together with a character are the layout's AltGr (which the console reports
    // as right Alt with left Ctrl): the character is typed.
    if (held.ctrl && held.alt && stroke.text) held.ctrl = held.alt = false;
    // With NumLock on, Shift on the keypad gives the cursor function, and Windows reports the
    // key as released Shift with the function's virtual key: the key it reports tells whether
    // Shift was held.
    if (stroke.key && keyboard::num_lock_key(*stroke.key) && stroke.num_lock)
        held.shift = !keypad_digit_reported(event.virtual_key);
    return handler_.handle(stroke);
}

}  // namespace textscreen::console
