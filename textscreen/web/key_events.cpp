#include "web/key_events.hpp"

#include <array>
#include <utility>

#include "textscreen/utf8.hpp"

namespace textscreen::web {

using keyboard::Key;

namespace {

// KeyboardEvent.code of every key of the PC keyboard (UI Events KeyboardEvent code values).
// clang-format off
constexpr std::pair<std::string_view, Key> code_table[] = {
    {"Escape", Key::escape},
    {"Digit1", Key::digit1},
    {"Digit2", Key::digit2},
    {"Digit3", Key::digit3},
    {"Digit4", Key::digit4},
    {"Digit5", Key::digit5},
    {"Digit6", Key::digit6},
    {"Digit7", Key::digit7},
    {"Digit8", Key::digit8},
    {"Digit9", Key::digit9},
    {"Digit0", Key::digit0},
    {"Minus", Key::minus},
    {"Equal", Key::equals},
    {"Backspace", Key::backspace},
    {"Tab", Key::tab},
    {"KeyQ", Key::q},
    {"KeyW", Key::w},
    {"KeyE", Key::e},
    {"KeyR", Key::r},
    {"KeyT", Key::t},
    {"KeyY", Key::y},
    {"KeyU", Key::u},
    {"KeyI", Key::i},
    {"KeyO", Key::o},
    {"KeyP", Key::p},
    {"BracketLeft", Key::bracket_left},
    {"BracketRight", Key::bracket_right},
    {"Enter", Key::enter},
    {"KeyA", Key::a},
    {"KeyS", Key::s},
    {"KeyD", Key::d},
    {"KeyF", Key::f},
    {"KeyG", Key::g},
    {"KeyH", Key::h},
    {"KeyJ", Key::j},
    {"KeyK", Key::k},
    {"KeyL", Key::l},
    {"Semicolon", Key::semicolon},
    {"Quote", Key::quote},
    {"Backquote", Key::backquote},
    {"Backslash", Key::backslash},
    {"IntlBackslash", Key::key102},
    {"KeyZ", Key::z},
    {"KeyX", Key::x},
    {"KeyC", Key::c},
    {"KeyV", Key::v},
    {"KeyB", Key::b},
    {"KeyN", Key::n},
    {"KeyM", Key::m},
    {"Comma", Key::comma},
    {"Period", Key::period},
    {"Slash", Key::slash},
    {"Space", Key::space},
    {"F1", Key::f1},
    {"F2", Key::f2},
    {"F3", Key::f3},
    {"F4", Key::f4},
    {"F5", Key::f5},
    {"F6", Key::f6},
    {"F7", Key::f7},
    {"F8", Key::f8},
    {"F9", Key::f9},
    {"F10", Key::f10},
    {"F11", Key::f11},
    {"F12", Key::f12},
    {"Numpad0", Key::keypad0},
    {"Numpad1", Key::keypad1},
    {"Numpad2", Key::keypad2},
    {"Numpad3", Key::keypad3},
    {"Numpad4", Key::keypad4},
    {"Numpad5", Key::keypad5},
    {"Numpad6", Key::keypad6},
    {"Numpad7", Key::keypad7},
    {"Numpad8", Key::keypad8},
    {"Numpad9", Key::keypad9},
    {"NumpadDecimal", Key::keypad_decimal},
    {"NumpadAdd", Key::keypad_plus},
    {"NumpadSubtract", Key::keypad_minus},
    {"NumpadMultiply", Key::keypad_multiply},
    {"NumpadDivide", Key::keypad_divide},
    {"NumpadEnter", Key::keypad_enter},
    {"Insert", Key::insert},
    {"Delete", Key::del},
    {"Home", Key::home},
    {"End", Key::end},
    {"PageUp", Key::page_up},
    {"PageDown", Key::page_down},
    {"ArrowUp", Key::up},
    {"ArrowDown", Key::down},
    {"ArrowLeft", Key::left},
    {"ArrowRight", Key::right},
    {"PrintScreen", Key::print_screen},
    {"Pause", Key::pause},
    {"ScrollLock", Key::scroll_lock},
    {"NumLock", Key::num_lock},
    {"CapsLock", Key::caps_lock},
    {"ShiftLeft", Key::left_shift},
    {"ShiftRight", Key::right_shift},
    {"ControlLeft", Key::left_ctrl},
    {"ControlRight", Key::right_ctrl},
    {"AltLeft", Key::left_alt},
    {"AltRight", Key::right_alt},
};
// clang-format on

// The one character a `key` value holds, or nullopt for a named key ("Enter", "Dead") or a text
// of several characters.
std::optional<char32_t> single_character(std::string_view key) {
    if (key.empty()) return std::nullopt;
    Utf8Character c = decode_utf8(key, 0);
    if (c.length == 0 || c.length != key.size()) return std::nullopt;
    return c.code_point;
}

}  // namespace

std::optional<Key> key_of_code(std::string_view code) {
    for (const auto& [name, key] : code_table) {
        if (name == code) return key;
    }
    return std::nullopt;
}

std::optional<CharacterKey> key_of_character(char32_t character) {
    if (character == '\n') character = '\r';
    if (character != '\r' && character != '\t' && (character < 0x20 || character > 0x7E))
        return std::nullopt;
    // The main block's key that types it, with Shift or without (* is Shift+8, not the keypad's
    // *), by its first name in the table.
    std::optional<keyboard::TypingKey> typing =
        keyboard::key_typing(static_cast<std::uint8_t>(character));
    if (!typing) return std::nullopt;
    for (const auto& [name, key] : code_table) {
        if (key == typing->key) return CharacterKey{name, typing->modifiers.shift};
    }
    return std::nullopt;
}

KeyEvents::Result KeyEvents::handle(const KeyEvent& event) {
    keyboard::Keystroke stroke;
    stroke.key = key_of_code(event.code);
    stroke.down = event.down;
    Result result;
    // A key the PC keyboard lacks (a Japanese key, a media key ...) is taken where it types.
    result.taken = stroke.key.has_value();
    if (event.down && event.key == "Dead") return result;  // the character comes with the next
    stroke.text = single_character(event.key);
    // AltGr is the layout's: its character is typed, its Ctrl and Alt left out.
    stroke.modifiers = {event.shift, event.ctrl && !event.altgraph, event.alt && !event.altgraph};
    // The keypad's keys report a digit (or the decimal point) where NumLock is in effect, a
    // cursor function where it is not; Shift inverts NumLock, so it is on where the two differ.
    bool digit_shown = stroke.text && ((*stroke.text >= '0' && *stroke.text <= '9') ||
                                       *stroke.text == '.' || *stroke.text == ',');
    stroke.num_lock =
        stroke.key && keyboard::num_lock_key(*stroke.key) && digit_shown != event.shift;
    result.key = handler_.handle(stroke);
    if (!stroke.key && result.key) result.taken = true;
    return result;
}

}  // namespace textscreen::web
