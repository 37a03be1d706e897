#include "terminal/key_decoder.hpp"

#include <optional>

#include "textscreen/cp437.hpp"
#include "textscreen/keys.hpp"

namespace textscreen::terminal {

namespace {

using keys::extended;

// Marks a key the basic read does not deliver. Ctrl+Break (0x0000) is never the key of a
// sequence, so its code is free for this.
constexpr KeyCode dropped = 0x0000;

// What one key of a sequence gives with each modifier the xterm form can carry.
struct KeyRow {
    KeyCode plain;
    KeyCode shift;
    KeyCode alt;
    KeyCode ctrl;
};

constexpr KeyRow function_row(int n) {
    auto offset = static_cast<std::uint8_t>(n - 1);
    return {keys::function_key(n), extended(keys::scan::shift_f1 + offset),
            extended(keys::scan::alt_f1 + offset), extended(keys::scan::ctrl_f1 + offset)};
}

// Shift leaves a cursor-pad key as it is; Alt never gives a code the basic read delivers.
constexpr KeyRow cursor_row(KeyCode plain, KeyCode ctrl = dropped) {
    return {plain, plain, dropped, ctrl};
}

constexpr KeyRow never_delivered{dropped, dropped, dropped, dropped};

// CSI [1;m] X, and SS3 X where `ss3` says so.
struct LetterKey {
    char final_byte;
    bool ss3;
    KeyRow row;
};
constexpr std::array<LetterKey, 11> letter_keys = {{
    {'A', true, cursor_row(keys::up)},
    {'B', true, cursor_row(keys::down)},
    {'C', true, cursor_row(keys::right, extended(keys::scan::ctrl_right))},
    {'D', true, cursor_row(keys::left, extended(keys::scan::ctrl_left))},
    {'H', true, cursor_row(keys::home, extended(keys::scan::ctrl_home))},
    {'F', true, cursor_row(keys::end, extended(keys::scan::ctrl_end))},
    {'P', true, function_row(1)},
    {'Q', true, function_row(2)},
    {'R', true, function_row(3)},
    {'S', true, function_row(4)},
    {'Z', false, {extended(keys::scan::shift_tab), dropped, dropped, dropped}},
}};

// CSI n[;m] ~
struct NumberedKey {
    int number;
    KeyRow row;
};
constexpr std::array<NumberedKey, 20> numbered_keys = {{
    {1, cursor_row(keys::home, extended(keys::scan::ctrl_home))},
    {2, cursor_row(keys::insert)},
    {3, cursor_row(keys::del)},
    {4, cursor_row(keys::end, extended(keys::scan::ctrl_end))},
    {5, cursor_row(keys::page_up, extended(keys::scan::ctrl_page_up))},
    {6, cursor_row(keys::page_down, extended(keys::scan::ctrl_page_down))},
    {7, cursor_row(keys::home, extended(keys::scan::ctrl_home))},
    {8, cursor_row(keys::end, extended(keys::scan::ctrl_end))},
    {11, function_row(1)},
    {12, function_row(2)},
    {13, function_row(3)},
    {14, function_row(4)},
    {15, function_row(5)},
    {17, function_row(6)},
    {18, function_row(7)},
    {19, function_row(8)},
    {20, function_row(9)},
    {21, function_row(10)},
    {23, never_delivered},  // F11
    {24, never_delivered},  // F12
}};

// m = 1 + (1 Shift, 2 Alt, 4 Ctrl); none of the combinations has a code in the basic read.
KeyCode with_modifier(const KeyRow& row, int m) {
    switch (m) {
        case 1:
            return row.plain;
        case 2:
            return row.shift;
        case 3:
            return row.alt;
        case 5:
            return row.ctrl;
        default:
            return dropped;
    }
}

// ESC then a byte below 0x80: Alt with a letter, a digit, '-' or '='; nothing else.
KeyCode alt_key(std::uint8_t byte) {
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
        return extended(scan_code(ascii_keys[byte]));
    }
    // On the top row Alt moves the scan code up by 0x76: 1 (0x02) gives 0x78, = (0x0D) 0x83.
    if ((byte >= '0' && byte <= '9') || byte == '-' || byte == '=') {
        return extended(static_cast<std::uint8_t>(scan_code(ascii_keys[byte]) + 0x76));
    }
    return dropped;
}

bool is_parameter(std::uint8_t byte) {
    return byte >= 0x30 && byte <= 0x3F;
}
bool is_intermediate(std::uint8_t byte) {
    return byte >= 0x20 && byte <= 0x2F;
}
bool is_final(std::uint8_t byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

void emit(KeyCode key, std::vector<KeyCode>& keys) {
    if (key != dropped) keys.push_back(key);
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::vector<KeyCode>& keys) {
    for (char c : bytes)
        step(static_cast<std::uint8_t>(c), keys);
}

void KeyDecoder::timeout(std::vector<KeyCode>& keys) {
    if (state_ == State::escape) keys.push_back(keys::esc);
    state_ = State::ground;
}

void KeyDecoder::step(std::uint8_t byte, std::vector<KeyCode>& keys) {
    switch (state_) {
        case State::ground:
            ground(byte, keys);
            break;
        case State::escape:
            escape(byte, keys);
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
    }
}

void KeyDecoder::ground(std::uint8_t byte, std::vector<KeyCode>& keys) {
    if (byte == 0x1B) {
        state_ = State::escape;
    } else if (byte < 0x80) {
        keys.push_back(ascii_keys[byte]);
    } else {
        start_utf8(byte, false);
    }
}

void KeyDecoder::escape(std::uint8_t byte, std::vector<KeyCode>& keys) {
    if (byte == '[') {
        state_ = State::csi;
        parameter_length_ = 0;
        intermediate_seen_ = false;
        unusable_ = false;
    } else if (byte == 'O') {
        state_ = State::ss3;
        unusable_ = false;
    } else if (byte == 0x1B) {
        keys.push_back(keys::esc);  // the first ESC stood alone; the second starts afresh
    } else if (byte >= 0x80) {
        start_utf8(byte, true);
    } else {
        state_ = State::ground;
        emit(alt_key(byte), keys);
    }
}

// A control byte, ESC or a byte of 0x80 and above ends the sequence unfinished: it is dropped
// and the byte decoded on its own.
void KeyDecoder::csi(std::uint8_t byte, std::vector<KeyCode>& keys) {
    if (byte == '[' && parameter_length_ == 0 && !intermediate_seen_) {
        state_ = State::csi_bracket;
    } else if (is_parameter(byte)) {
        if (intermediate_seen_ || parameter_length_ == max_parameter_bytes) {
            unusable_ = true;
        } else {
            parameters_[parameter_length_++] = static_cast<char>(byte);
        }
    } else if (is_intermediate(byte)) {
        intermediate_seen_ = true;  // no key sequence has one
    } else if (is_final(byte)) {
        state_ = State::ground;
        if (!unusable_ && !intermediate_seen_) finish_csi(byte, keys);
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

// ESC O X. Parameter and intermediate bytes make it a sequence without a key.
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
    for (const LetterKey& key : letter_keys) {
        if (key.ss3 && key.final_byte == static_cast<char>(byte)) emit(key.row.plain, keys);
    }
}

void KeyDecoder::finish_csi(std::uint8_t final_byte, std::vector<KeyCode>& keys) const {
    // At most two fields of decimal digits split by ';'. An empty field takes its default;
    // a private marker (< = > ?) or a sub-parameter (:) makes a sequence without a key.
    std::optional<int> fields[2];
    std::size_t field = 0;
    for (std::size_t i = 0; i < parameter_length_; ++i) {
        char c = parameters_[i];
        if (c == ';') {
            if (++field == 2) return;
        } else if (c >= '0' && c <= '9') {
            // Capped: no key has a number anywhere near, and the value must not overflow.
            int value = fields[field].value_or(0) * 10 + (c - '0');
            fields[field] = value > 9999 ? 9999 : value;
        } else {
            return;
        }
    }
    int modifier = fields[1].value_or(1);

    if (final_byte == '~') {
        if (!fields[0]) return;
        for (const NumberedKey& key : numbered_keys) {
            if (key.number == *fields[0]) emit(with_modifier(key.row, modifier), keys);
        }
        return;
    }
    if (fields[0].value_or(1) != 1) return;
    for (const LetterKey& key : letter_keys) {
        if (key.final_byte == static_cast<char>(final_byte)) {
            emit(with_modifier(key.row, modifier), keys);
        }
    }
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
        // The character is broken off: it is dropped and the byte decoded on its own.
        state_ = State::ground;
        step(byte, keys);
        return;
    }
    code_point_ = (code_point_ << 6) | (byte & 0x3F);
    next_low_ = 0x80;
    next_high_ = 0xBF;
    if (--continuations_left_ > 0) return;
    state_ = State::ground;
    if (alt_character_) return;
    // The glyphs that code page 437 shows for control codes and DEL are not those codes when
    // typed: only 0x80 to 0xFF come from a character.
    std::optional<std::uint8_t> code = cp437_code_of(code_point_);
    if (code && *code >= 0x80) keys.push_back(*code);
}

}  // namespace textscreen::terminal
