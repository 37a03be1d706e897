#include "terminal/key_decoder.hpp"

#include <optional>

#include "textscreen/cp437.hpp"
#include "textscreen/keys.hpp"

namespace textscreen::terminal {

// The numbers of a control sequence: up to three fields split by ';', each up to three
// sub-parameters split by ':'. An empty one is absent.
struct KeyDecoder::Parameters {
    std::optional<unsigned> value[3][3];
    int fields = 1;
    bool valid = true;

    unsigned get(int field, int sub, unsigned fallback) const {
        return value[field][sub].value_or(fallback);
    }
    static Parameters parse(std::string_view text);
};

KeyDecoder::Parameters KeyDecoder::Parameters::parse(std::string_view text) {
    Parameters p, invalid;
    invalid.valid = false;
    int field = 0, sub = 0;
    for (char c : text) {
        if (c == ';') {
            if (++field == 3) return invalid;
            p.fields = field + 1;
            sub = 0;
        } else if (c == ':') {
            if (++sub == 3) return invalid;
        } else if (c >= '0' && c <= '9') {
            // Capped: no key or reply has a number anywhere near, and it must not overflow.
            unsigned v = p.value[field][sub].value_or(0) * 10 + static_cast<unsigned>(c - '0');
            p.value[field][sub] = v > 999999 ? 999999 : v;
        } else {
            return invalid;
        }
    }
    return p;
}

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

bool is_parameter(std::uint8_t byte) {
    return byte >= 0x30 && byte <= 0x3F;
}
bool is_intermediate(std::uint8_t byte) {
    return byte >= 0x20 && byte <= 0x2F;
}
bool is_final(std::uint8_t byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

// The 8-bit introducers of the terminal strings, as the byte after ESC of their 7-bit forms:
// DCS, SOS, OSC, PM, APC.
std::optional<std::uint8_t> string_of_c1(std::uint8_t byte) {
    switch (byte) {
        case 0x90:
            return 'P';
        case 0x98:
            return 'X';
        case 0x9D:
            return ']';
        case 0x9E:
            return '^';
        case 0x9F:
            return '_';
        default:
            return std::nullopt;
    }
}

void emit(std::optional<KeyCode> key, std::vector<KeyCode>& keys) {
    if (key) keys.push_back(*key);
}

// The first bytes of a status report, the answer to a DECRQSS query: DCS Ps $ r, where terminals
// differ on whether Ps 0 or 1 means valid. `text` is the string's text after its introducer.
bool opens_status_report(std::uint8_t introducer, std::string_view text) {
    return introducer == 'P' && text.size() >= 3 && (text[0] == '0' || text[0] == '1') &&
           text.substr(1, 2) == "$r";
}

// ESC then a byte below 0x80: Alt with the key that types it. The PC gives Alt precedence over
// Ctrl and Shift, so ESC A is Alt+A like ESC a, and ESC ^A is Alt+A too.
std::optional<KeyCode> alt_key(std::uint8_t byte) {
    std::optional<Key> key = key_of_character(byte);
    if (!key) return std::nullopt;
    return keyboard::basic_read(*key, {.alt = true}, false);
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::vector<KeyCode>& keys) {
    for (char c : bytes)
        step(static_cast<std::uint8_t>(c), keys);
}

void KeyDecoder::timeout(std::vector<KeyCode>& keys) {
    State was = state_;
    state_ = State::ground;
    if (was == State::escape) keys.push_back(keys::esc);
    // Alt+Esc (ESC ESC) gives nothing in the basic read.
    if (was == State::string || was == State::string_escape) {
        replay_string(keys);
        state_ = State::ground;  // a character its text broke off at the end is dropped
    }
}

void KeyDecoder::step(std::uint8_t byte, std::vector<KeyCode>& keys) {
    switch (state_) {
        case State::ground:
            ground(byte, keys);
            break;
        case State::escape:
            escape(byte, keys);
            break;
        case State::escape_escape:
            escape_escape(byte, keys);
            break;
        case State::csi:
            csi(byte, keys);
            break;
        case State::csi_bracket:
            csi_bracket(byte, keys);
            break;
        case State::ss3:
            ss3(byte, keys);
            break;
        case State::utf8:
            utf8(byte, keys);
            break;
        case State::string:
            string(byte, keys);
            break;
        case State::string_escape:
            string_escape(byte, keys);
            break;
    }
}

void KeyDecoder::ground(std::uint8_t byte, std::vector<KeyCode>& keys) {
    if (byte == 0x1B) {
        state_ = State::escape;
    } else if (byte == 0x08 && bs_is_ctrl_backspace_) {
        emit(keyboard::basic_read(Key::backspace, {.ctrl = true}, false), keys);
    } else if (byte < 0x80) {
        keys.push_back(keyboard::ascii_keys[byte]);
    } else if (byte == 0x9B) {
        start_csi(false);
    } else if (byte == 0x8F) {
        start_ss3(false);
    } else if (std::optional<std::uint8_t> introducer = string_of_c1(byte)) {
        start_string(*introducer, true);
    } else {
        start_utf8(byte, false);
    }
}

void KeyDecoder::escape(std::uint8_t byte, std::vector<KeyCode>& keys) {
    if (byte == '[') {
        start_csi(false);
    } else if (byte == 'O') {
        start_ss3(false);
    } else if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
        start_string(byte);
    } else if (byte == 0x1B) {
        state_ = State::escape_escape;
    } else if (byte >= 0x80) {
        start_utf8(byte, true);
    } else {
        state_ = State::ground;
        emit(alt_key(byte), keys);
    }
}

// ESC ESC: Alt with the key of the sequence that follows, or Alt+Esc, which the basic read does
// not deliver; then any other byte is read afresh.
void KeyDecoder::escape_escape(std::uint8_t byte, std::vector<KeyCode>& keys) {
    if (byte == '[') {
        start_csi(true);
    } else if (byte == 'O') {
        start_ss3(true);
    } else {
        state_ = State::ground;
        step(byte, keys);
    }
}

void KeyDecoder::start_ss3(bool alt) {
    state_ = State::ss3;
    unusable_ = false;
    alt_prefix_ = alt;
}

void KeyDecoder::start_csi(bool alt) {
    state_ = State::csi;
    parameter_length_ = 0;
    marker_ = 0;
    intermediate_seen_ = false;
    unusable_ = false;
    alt_prefix_ = alt;
}

// A control byte, ESC or a byte of 0x80 and above ends the sequence unfinished: it is dropped
// and the byte decoded on its own.
void KeyDecoder::csi(std::uint8_t byte, std::vector<KeyCode>& keys) {
    if (byte == '[' && parameter_length_ == 0 && marker_ == 0 && !intermediate_seen_) {
        state_ = State::csi_bracket;
    } else if (is_parameter(byte)) {
        bool first = parameter_length_ == 0 && marker_ == 0;
        if (first && byte >= '<' && byte <= '?') {
            marker_ = static_cast<char>(byte);
        } else if (intermediate_seen_ || parameter_length_ == max_parameter_bytes) {
            unusable_ = true;
        } else {
            parameters_[parameter_length_++] = static_cast<char>(byte);
        }
    } else if (is_intermediate(byte)) {
        intermediate_seen_ = true;  // no key sequence has one
    } else if (is_final(byte)) {
        state_ = State::ground;
        finish_csi(byte, keys);
    } else {
        state_ = State::ground;
        step(byte, keys);
    }
}

// ESC [ [ A to E: F1 to F5; any other byte up to 0x7E ends it with no key.
void KeyDecoder::csi_bracket(std::uint8_t byte, std::vector<KeyCode>& keys) {
    state_ = State::ground;
    if (byte >= 'A' && byte <= 'E') {
        keys.push_back(keys::function_key(byte - 'A' + 1));
    } else if (byte < 0x20 || byte >= 0x7F) {
        step(byte, keys);
    }
}

// ESC O X: the cursor keys, F1 to F4 and the keypad in application mode. Parameter and
// intermediate bytes make it a sequence without a key.
void KeyDecoder::ss3(std::uint8_t byte, std::vector<KeyCode>& keys) {
    if (is_parameter(byte) || is_intermediate(byte)) {
        unusable_ = true;
        return;
    }
    state_ = State::ground;
    if (!is_final(byte)) {
        step(byte, keys);
        return;
    }
    if (unusable_) return;
    Modifiers modifiers{.alt = alt_prefix_};
    if (std::optional<Key> key = find_key(ss3_keypad_keys, byte)) {
        emit(keyboard::basic_read(*key, modifiers, true), keys);
    } else if (byte != 'E') {
        if (std::optional<Key> cursor_or_function = find_key(final_byte_keys, byte)) {
            emit(keyboard::basic_read(*cursor_or_function, modifiers, false), keys);
        }
    }
}

// A whole control sequence: the grammar (a private marker, up to three fields of numbers, no
// intermediate, the final byte), then what it means, by its family.
void KeyDecoder::finish_csi(std::uint8_t final_byte, std::vector<KeyCode>& keys) {
    // Replies to the firmware's queries. The device attributes may be long: their end is what
    // counts.
    if (marker_ == '?' && final_byte == 'c') {
        replies_.device_attributes = true;
        return;
    }
    if (unusable_ || intermediate_seen_) return;
    Parameters p = Parameters::parse(std::string_view(parameters_.data(), parameter_length_));
    if (!p.valid) return;
    if (marker_ != 0) {
        reply(final_byte, p);
        return;
    }

    // The modifiers field: 1 + the bits, with the event after ':' in the keyboard protocol.
    unsigned modifier_parameter = p.get(1, 0, 1);
    if (modifier_parameter == 0) return;
    unsigned modifiers = modifier_parameter - 1;
    if (alt_prefix_) modifiers |= bit::alt;
    unsigned event = p.get(1, 1, press);
    if (event < press || event > release) return;  // the protocol has press, repeat, release

    if (final_byte == 'u') {
        protocol_key(p, modifiers, event, keys);
    } else if (final_byte == '~') {
        tilde_key(p, modifiers, event, keys);
    } else {
        letter_key(final_byte, p, modifiers, event, keys);
    }
}

// A reply with a private marker: the keyboard protocol's flags (CSI ? flags u) and the terminal's
// type (CSI > type ; ... c). Any other (mouse reports and the like) is dropped.
void KeyDecoder::reply(std::uint8_t final_byte, const Parameters& p) {
    if (marker_ == '?' && final_byte == 'u') {
        replies_.keyboard_flags = p.get(0, 0, 0);
    } else if (marker_ == '>' && final_byte == 'c') {
        replies_.terminal_type = p.get(0, 0, 0);
    }
}

// CSI code[:shifted[:base layout]] ; modifiers[:event] ; text u. The base layout key is the
// physical key on a US keyboard, whatever the user's layout.
void KeyDecoder::protocol_key(const Parameters& p, unsigned modifiers, unsigned event,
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
void KeyDecoder::tilde_key(const Parameters& p, unsigned modifiers, unsigned event,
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
void KeyDecoder::modified_other_key(const Parameters& p, unsigned modifiers,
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
void KeyDecoder::letter_key(std::uint8_t final_byte, const Parameters& p, unsigned modifiers,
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
void KeyDecoder::key_event(Key key, unsigned modifiers, unsigned event,
                           std::optional<char32_t> text, std::vector<KeyCode>& keys) {
    if (event != release && (modifiers & (bit::super | bit::hyper | bit::meta))) return;
    emit(handler_.handle({.key = key,
                          .modifiers = modifiers_of(modifiers),
                          .num_lock = (modifiers & bit::num_lock) != 0,
                          .down = event != release,
                          .text = text}),
         keys);
}

void KeyDecoder::start_string(std::uint8_t introducer, bool c1) {
    state_ = State::string;
    string_introducer_ = introducer;
    string_length_ = 0;
    string_overflowed_ = false;
    string_c1_ = c1;
}

bool KeyDecoder::reply_open() const {
    if (state_ == State::csi) return marker_ == '?' || marker_ == '>';
    if (state_ != State::string && state_ != State::string_escape) return false;
    return opens_status_report(string_introducer_, {string_bytes_.data(), string_length_});
}

bool KeyDecoder::reply_may_begin() const {
    switch (state_) {
        case State::escape:
            return true;
        case State::csi:
            return marker_ == '?' || marker_ == '>' ||
                   (parameter_length_ == 0 && marker_ == 0 && !intermediate_seen_ && !alt_prefix_);
        case State::string:
        case State::string_escape: {
            std::string_view text(string_bytes_.data(), string_length_);
            if (opens_status_report(string_introducer_, text)) return true;
            if (string_introducer_ != 'P' || state_ == State::string_escape) return false;
            return std::string_view("0$r").starts_with(text) ||
                   std::string_view("1$r").starts_with(text);
        }
        default:
            return false;
    }
}

// A string has ended: the answer to the cursor style's query (DCS Ps $ r style SP q ST) is kept;
// any other string is dropped.
void KeyDecoder::finish_string() {
    state_ = State::ground;
    std::string_view text(string_bytes_.data(), string_length_);
    if (string_overflowed_ || !opens_status_report(string_introducer_, text)) return;
    if (text.size() < 6 || !text.ends_with(" q")) return;
    std::string_view style = text.substr(3, text.size() - 5);
    if (style.empty() || style.size() > 2) return;
    unsigned value = 0;
    for (char c : style) {
        if (c < '0' || c > '9') return;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    replies_.cursor_style = value;
}

// Inside a string every byte is its text, up to BEL or ST (ESC \). Any other control byte
// breaks it off: it was typed, and it is read as keys with the byte after it.
void KeyDecoder::string(std::uint8_t byte, std::vector<KeyCode>& keys) {
    if (byte == 0x07 || (byte == 0x9C && string_c1_)) {
        finish_string();
    } else if (byte == 0x1B) {
        state_ = State::string_escape;
    } else if (byte < 0x20) {
        replay_string(keys);
        step(byte, keys);
    } else if (string_length_ < max_string_replay) {
        string_bytes_[string_length_++] = static_cast<char>(byte);
    } else {
        string_overflowed_ = true;
    }
}

void KeyDecoder::string_escape(std::uint8_t byte, std::vector<KeyCode>& keys) {
    if (byte == '\\') {
        finish_string();
        return;
    }
    replay_string(keys);
    step(0x1B, keys);
    step(byte, keys);
}

// A string that was not the terminal's: its introducer is Alt with that key, and its text is
// read as typed. One that ran past what is kept, or began with an 8-bit introducer, is the
// terminal's all the same, and is dropped.
void KeyDecoder::replay_string(std::vector<KeyCode>& keys) {
    state_ = State::ground;
    if (string_overflowed_ || string_c1_) return;
    emit(alt_key(string_introducer_), keys);
    std::uint8_t length = string_length_;
    string_length_ = 0;
    for (std::uint8_t i = 0; i < length; ++i)
        step(static_cast<std::uint8_t>(string_bytes_[i]), keys);
}

void KeyDecoder::start_utf8(std::uint8_t lead, bool after_escape) {
    alt_character_ = after_escape;
    next_low_ = 0x80;
    next_high_ = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations_left_ = 1;
        code_point_ = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations_left_ = 2;
        code_point_ = lead & 0x0F;
        if (lead == 0xE0) next_low_ = 0xA0;   // below: overlong
        if (lead == 0xED) next_high_ = 0x9F;  // above: surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations_left_ = 3;
        code_point_ = lead & 0x07;
        if (lead == 0xF0) next_low_ = 0x90;   // below: overlong
        if (lead == 0xF4) next_high_ = 0x8F;  // above: past U+10FFFF
    } else {
        // A continuation byte with no lead, or a byte that never starts a character.
        state_ = State::ground;
        return;
    }
    state_ = State::utf8;
}

void KeyDecoder::utf8(std::uint8_t byte, std::vector<KeyCode>& keys) {
    if (byte < next_low_ || byte > next_high_) {
        // The character is broken off: it is dropped, with a continuation byte out of its range
        // (never an 8-bit introducer here); any other byte is decoded on its own.
        state_ = State::ground;
        if (byte < 0x80 || byte > 0xBF) step(byte, keys);
        return;
    }
    code_point_ = (code_point_ << 6) | (byte & 0x3F);
    next_low_ = 0x80;
    next_high_ = 0xBF;
    if (--continuations_left_ > 0) return;
    state_ = State::ground;
    if (alt_character_) return;
    // Only 0x80 to 0xFF come from a character here: ASCII comes as its own byte.
    std::optional<std::uint8_t> code = cp437_code_of(code_point_);
    if (code && *code >= 0x80) keys.push_back(*code);
}

}  // namespace textscreen::terminal
