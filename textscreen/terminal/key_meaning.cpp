#include "terminal/key_meaning.hpp"

#include <optional>

#include "textscreen/cp437.hpp"
#include "textscreen/keys.hpp"

namespace textscreen::terminal {

namespace {

using keyboard::Key;
using keyboard::Modifiers;

// The physical key of each byte below 0x80 on a US keyboard, the key that types it alone, with
// Shift or with Ctrl: 'A' and 'a' are both the A key, BS and DEL the BackSpace key, CR Enter.
std::optional<Key> key_of_character(unsigned character) {
    if (character >= 0x80) return std::nullopt;
    std::optional<keyboard::TypingKey> typing =
        keyboard::key_typing(static_cast<std::uint8_t>(character));
    if (!typing) return std::nullopt;
    return typing->key;
}

// A number of a sequence and the key it stands for.
struct NumberedKey {
    unsigned number;
    Key key;
};

template <std::size_t n>
std::optional<Key> find_key(const std::array<NumberedKey, n>& table, unsigned number) {
    for (const NumberedKey& entry : table) {
        if (entry.number == number) return entry.key;
    }
    return std::nullopt;
}

// The keyboard protocol's numbers of the keys that have no character: the keypad (by place,
// whatever NumLock says), the locks and the modifier keys.
// clang-format off
constexpr std::array<NumberedKey, 39> protocol_keys = {{
    {57399, Key::keypad0}, {57400, Key::keypad1}, {57401, Key::keypad2}, {57402, Key::keypad3},
    {57403, Key::keypad4}, {57404, Key::keypad5}, {57405, Key::keypad6}, {57406, Key::keypad7},
    {57407, Key::keypad8}, {57408, Key::keypad9}, {57409, Key::keypad_decimal},
    {57410, Key::keypad_divide}, {57411, Key::keypad_multiply}, {57412, Key::keypad_minus},
    {57413, Key::keypad_plus}, {57414, Key::keypad_enter},
    // The keypad without NumLock: Left, Right, Up, Down, PgUp, PgDn, Home, End, Ins, Del, Begin.
    {57417, Key::keypad4}, {57418, Key::keypad6}, {57419, Key::keypad8}, {57420, Key::keypad2},
    {57421, Key::keypad9}, {57422, Key::keypad3}, {57423, Key::keypad7}, {57424, Key::keypad1},
    {57425, Key::keypad0}, {57426, Key::keypad_decimal}, {57427, Key::keypad5},
    {57358, Key::caps_lock}, {57359, Key::scroll_lock}, {57360, Key::num_lock},
    {57361, Key::print_screen}, {57362, Key::pause},
    {57441, Key::left_shift}, {57442, Key::left_ctrl}, {57443, Key::left_alt},
    {57447, Key::right_shift}, {57448, Key::right_ctrl}, {57449, Key::right_alt},
    // A key's own number is the character it types without Shift: only the 102nd key types <
    // so, wherever a layout has it.
    {'<', Key::key102},
}};

// CSI n ~ in the legacy form and in the keyboard protocol.
constexpr std::array<NumberedKey, 20> tilde_keys = {{
    {1, Key::home}, {2, Key::insert}, {3, Key::del}, {4, Key::end}, {5, Key::page_up},
    {6, Key::page_down}, {7, Key::home}, {8, Key::end},
    {11, Key::f1}, {12, Key::f2}, {13, Key::f3}, {14, Key::f4}, {15, Key::f5},
    {17, Key::f6}, {18, Key::f7}, {19, Key::f8}, {20, Key::f9}, {21, Key::f10},
    {23, Key::f11}, {24, Key::f12},
}};

// CSI [1;m] X by its final byte, and SS3 X.
constexpr std::array<NumberedKey, 11> final_byte_keys = {{
    {'A', Key::up}, {'B', Key::down}, {'C', Key::right}, {'D', Key::left}, {'H', Key::home},
    {'F', Key::end}, {'E', Key::keypad5},  // the keypad's middle key without NumLock
    {'P', Key::f1}, {'Q', Key::f2}, {'R', Key::f3}, {'S', Key::f4},
}};

// SS3 X of the keypad in application mode, sent with NumLock on.
constexpr std::array<NumberedKey, 16> ss3_keypad_keys = {{
    {'p', Key::keypad0}, {'q', Key::keypad1}, {'r', Key::keypad2}, {'s', Key::keypad3},
    {'t', Key::keypad4}, {'u', Key::keypad5}, {'v', Key::keypad6}, {'w', Key::keypad7},
    {'x', Key::keypad8}, {'y', Key::keypad9}, {'n', Key::keypad_decimal},
    {'o', Key::keypad_divide}, {'j', Key::keypad_multiply}, {'m', Key::keypad_minus},
    {'k', Key::keypad_plus}, {'M', Key::keypad_enter},
}};
// clang-format on

std::optional<Key> key_of_protocol_number(unsigned number) {
    if (std::optional<Key> key = find_key(protocol_keys, number)) return key;
    // A key that types a character, by its character without Shift; of the control characters
    // only those of Tab, Enter, Esc and BackSpace.
    if (number < 0x20 && number != 0x08 && number != 0x09 && number != 0x0D && number != 0x1B) {
        return std::nullopt;
    }
    return key_of_character(number);
}

std::optional<Key> key_of_tilde_number(unsigned number) {
    if (std::optional<Key> key = find_key(tilde_keys, number)) return key;
    if (number >= 57358) return find_key(protocol_keys, number);
    return std::nullopt;
}

// The modifier bits of the xterm form and of the keyboard protocol (the parameter less 1).
namespace bit {
constexpr unsigned shift = 1, alt = 2, ctrl = 4, super = 8, hyper = 16, meta = 32, caps_lock = 64,
                   num_lock = 128;
}

Modifiers modifiers_of(unsigned bits) {
    return {(bits & bit::shift) != 0, (bits & bit::ctrl) != 0, (bits & bit::alt) != 0};
}

// Events of the keyboard protocol.
constexpr unsigned press = 1, release = 3;
void emit(std::optional<KeyCode> key, std::vector<KeyCode>& keys) {
    if (key) keys.push_back(*key);
}

// ESC then a byte below 0x80: Alt with the key that types it. The PC gives Alt precedence over
// Ctrl and Shift, so ESC A is Alt+A like ESC a, and ESC ^A is Alt+A too.
std::optional<KeyCode> alt_key(std::uint8_t byte) {
    std::optional<Key> key = key_of_character(byte);
    if (!key) return std::nullopt;
    return keyboard::basic_read(*key, {.alt = true}, false);
}

}  // namespace

void KeyMeaning::read(const Token& token, std::vector<KeyCode>& keys) {
    switch (token.kind) {
        case Token::Kind::character:
            return character(token, keys);
        case Token::Kind::csi:
            return control_sequence(token, keys);
        case Token::Kind::linux_function:
            // ESC [ [ A to E: F1 to F5; any other final byte means no key.
            if (token.character >= 'A' && token.character <= 'E')
                keys.push_back(keys::function_key(static_cast<int>(token.character - 'A') + 1));
            return;
        case Token::Kind::ss3:
            return ss3(token, keys);
        case Token::Kind::string:
            return;
    }
}

// A byte below 0x80 is the key that types it on a US keyboard (BS Ctrl+BackSpace where the
// terminal says so); after ESC, Alt with that key. Of a UTF-8 character only 0x80 to 0xFF of the
// code page come, with no key; after ESC it is dropped.
void KeyMeaning::character(const Token& token, std::vector<KeyCode>& keys) {
    char32_t c = token.character;
    if (c < 0x80) {
        auto byte = static_cast<std::uint8_t>(c);
        if (token.escaped) {
            emit(alt_key(byte), keys);
        } else if (byte == 0x08 && bs_is_ctrl_backspace_) {
            emit(keyboard::basic_read(Key::backspace, {.ctrl = true}, false), keys);
        } else {
            keys.push_back(keyboard::ascii_keys[byte]);
        }
        return;
    }
    if (token.escaped) return;
    std::optional<std::uint8_t> code = cp437_code_of(c);
    if (code && *code >= 0x80) keys.push_back(*code);
}

// ESC O X: the cursor keys, F1 to F4 and the keypad in application mode.
void KeyMeaning::ss3(const Token& token, std::vector<KeyCode>& keys) {
    if (token.malformed) return;
    Modifiers modifiers{.alt = token.escaped};
    if (std::optional<Key> key = find_key(ss3_keypad_keys, token.character)) {
        emit(keyboard::basic_read(*key, modifiers, true), keys);
    } else if (token.character != 'E') {
        if (std::optional<Key> cursor_or_function = find_key(final_byte_keys, token.character)) {
            emit(keyboard::basic_read(*cursor_or_function, modifiers, false), keys);
        }
    }
}

// A control sequence with no private marker, up to three fields of numbers and no
// intermediate: a key by its family.
void KeyMeaning::control_sequence(const Token& token, std::vector<KeyCode>& keys) {
    if (token.malformed || token.intermediate || token.marker != 0) return;
    ControlParameters p = ControlParameters::parse(token.text);
    if (!p.valid) return;

    // The modifiers field: 1 + the bits, with the event after ':' in the keyboard protocol.
    unsigned modifier_parameter = p.get(1, 0, 1);
    if (modifier_parameter == 0) return;
    unsigned modifiers = modifier_parameter - 1;
    if (token.escaped) modifiers |= bit::alt;
    unsigned event = p.get(1, 1, press);
    if (event < press || event > release) return;  // the protocol has press, repeat, release

    if (token.character == 'u') {
        protocol_key(p, modifiers, event, keys);
    } else if (token.character == '~') {
        tilde_key(p, modifiers, event, keys);
    } else {
        letter_key(static_cast<std::uint8_t>(token.character), p, modifiers, event, keys);
    }
}

// CSI code[:shifted[:base layout]] ; modifiers[:event] ; text u. The base layout key is the
// physical key on a US keyboard, whatever the user's layout.
void KeyMeaning::protocol_key(const ControlParameters& p, unsigned modifiers, unsigned event,
                              std::vector<KeyCode>& keys) {
    if (!p.value[0][0]) return;
    std::optional<Key> key = key_of_protocol_number(p.get(0, 2, *p.value[0][0]));
    if (!key) key = key_of_protocol_number(*p.value[0][0]);
    std::optional<char32_t> text;
    if (p.value[2][0] && !p.value[2][1]) text = static_cast<char32_t>(*p.value[2][0]);
    if (!key) {
        // A character on a key of no US position: only as what it types, which without the
        // text reported is the key's own character, or with Shift its shifted one.
        if (!text && !(modifiers & bit::shift)) text = static_cast<char32_t>(*p.value[0][0]);
        if (!text && p.value[0][1]) text = static_cast<char32_t>(*p.value[0][1]);
        if (text && event != release && !(modifiers & (bit::ctrl | bit::alt))) {
            std::optional<std::uint8_t> code = keyboard::typed_character(*text);
            if (code) keys.push_back(keyboard::key_of_typed(*code));
        }
        return;
    }
    key_event(*key, modifiers, event, text, keys);
}

// CSI number ; modifiers ~: the editing keys and the function keys, and modifyOtherKeys' 27.
void KeyMeaning::tilde_key(const ControlParameters& p, unsigned modifiers, unsigned event,
                           std::vector<KeyCode>& keys) {
    if (!p.value[0][0] || p.value[0][1] || p.value[0][2]) return;
    if (*p.value[0][0] == 27) {
        modified_other_key(p, modifiers, keys);
        return;
    }
    if (p.fields > 2) return;
    if (std::optional<Key> key = key_of_tilde_number(*p.value[0][0])) {
        key_event(*key, modifiers, event, std::nullopt, keys);
    }
}

// modifyOtherKeys: CSI 27 ; modifiers ; character ~. The character is the one the key types with
// Shift where Shift is held.
void KeyMeaning::modified_other_key(const ControlParameters& p, unsigned modifiers,
                                    std::vector<KeyCode>& keys) {
    if (p.fields != 3 || !p.value[2][0] || p.value[1][1] || p.value[2][1]) return;
    unsigned character = *p.value[2][0];
    if (!(modifiers & (bit::ctrl | bit::alt))) {
        // Shift alone: the character as typed.
        if (modifiers & ~(bit::shift | bit::caps_lock | bit::num_lock)) return;
        std::optional<std::uint8_t> code = keyboard::typed_character(character);
        if (code) keys.push_back(keyboard::key_of_typed(*code));
        if (!code && character < 0x80) {
            if (std::optional<Key> key = key_of_protocol_number(character)) {
                key_event(*key, modifiers, press, std::nullopt, keys);
            }
        }
        return;
    }
    if (std::optional<Key> key = key_of_protocol_number(character)) {
        key_event(*key, modifiers, press, std::nullopt, keys);
    }
}

// CSI 1 ; modifiers letter: the cursor keys, Home, End, F1 to F4, and Shift+Tab (CSI Z).
void KeyMeaning::letter_key(std::uint8_t final_byte, const ControlParameters& p, unsigned modifiers,
                            unsigned event, std::vector<KeyCode>& keys) {
    if (p.fields > 2 || p.value[0][1] || p.value[0][2]) return;
    if (p.get(0, 0, 1) != 1) return;  // a cursor-position report CSI row ; column R among them
    if (final_byte == 'Z') {
        // Shift+Tab.
        if (p.get(1, 0, 1) == 1) key_event(Key::tab, bit::shift, event, std::nullopt, keys);
        return;
    }
    if (std::optional<Key> key = find_key(final_byte_keys, final_byte)) {
        key_event(*key, modifiers, event, std::nullopt, keys);
    }
}

// One key pressed, repeated or released. A key that types a character where neither Ctrl nor
// Alt is held gives that character on its key (the user's layout, Caps Lock and AltGr
// included); any other goes through the PC keyboard's rules. Super, Hyper and Meta have no
// place on the PC: keys with them give nothing.
void KeyMeaning::key_event(Key key, unsigned modifiers, unsigned event,
                           std::optional<char32_t> text, std::vector<KeyCode>& keys) {
    if (event != release && (modifiers & (bit::super | bit::hyper | bit::meta))) return;
    emit(handler_.handle({.key = key,
                          .modifiers = modifiers_of(modifiers),
                          .num_lock = (modifiers & bit::num_lock) != 0,
                          .down = event != release,
                          .text = text}),
         keys);
}

}  // namespace textscreen::terminal
