#include "terminal/escape_tokenizer.hpp"

namespace textscreen::terminal {

ControlParameters ControlParameters::parse(std::string_view text) {
    ControlParameters p, invalid;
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

bool is_parameter(std::uint8_t byte) {
    return byte >= 0x30 && byte <= 0x3F;
}
bool is_intermediate(std::uint8_t byte) {
    return byte >= 0x20 && byte <= 0x2F;
}
bool is_final(std::uint8_t byte) {
    return byte >= 0x40 && byte <= 0x7E;
}
bool is_string_introducer(std::uint8_t byte) {
    return byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X';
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

}  // namespace

void EscapeTokenizer::feed(std::uint8_t byte, TokenSink& sink) {
    switch (state_) {
        case State::ground:
            return ground(byte, sink);
        case State::escape:
            return escape(byte, sink);
        case State::escape_escape:
            return escape_escape(byte, sink);
        case State::csi:
            return csi(byte, sink);
        case State::csi_bracket:
            return csi_bracket(byte, sink);
        case State::ss3:
            return ss3(byte, sink);
        case State::utf8:
            return utf8(byte, sink);
        case State::string:
            return string(byte, sink);
        case State::string_escape:
            return string_escape(byte, sink);
    }
}

void EscapeTokenizer::timeout(TokenSink& sink) {
    State was = state_;
    state_ = State::ground;
    if (was == State::escape) character(0x1B, false, sink);
    // ESC ESC with nothing after it: the sequence it announced never came.
    if (was == State::string || was == State::string_escape) {
        replay_string(sink);
        state_ = State::ground;  // a character its text broke off at the end is dropped
    }
}

HeldSequence EscapeTokenizer::held() const {
    HeldSequence h;
    switch (state_) {
        case State::ground:
            break;
        case State::escape:
            h.kind = HeldSequence::Kind::escape;
            break;
        case State::csi:
            h.kind = HeldSequence::Kind::csi;
            h.marker = marker_;
            h.bare = parameter_length_ == 0 && marker_ == 0 && !intermediate_seen_ && !escaped_;
            break;
        case State::string:
        case State::string_escape:
            h.kind = HeldSequence::Kind::string;
            h.at_escape = state_ == State::string_escape;
            h.introducer = string_introducer_;
            h.text = {string_bytes_.data(), string_length_};
            break;
        default:
            h.kind = HeldSequence::Kind::other;
            break;
    }
    return h;
}

void EscapeTokenizer::character(char32_t c, bool escaped, TokenSink& sink) {
    Token t;
    t.character = c;
    t.escaped = escaped;
    sink.token(t);
}

void EscapeTokenizer::ground(std::uint8_t byte, TokenSink& sink) {
    if (byte == 0x1B) {
        state_ = State::escape;
    } else if (byte < 0x80) {
        character(byte, false, sink);
    } else if (byte == 0x9B) {
        start_sequence(State::csi, false);
    } else if (byte == 0x8F) {
        start_sequence(State::ss3, false);
    } else if (std::optional<std::uint8_t> introducer = string_of_c1(byte)) {
        start_string(*introducer, true);
    } else {
        start_utf8(byte, false);
    }
}

void EscapeTokenizer::escape(std::uint8_t byte, TokenSink& sink) {
    if (byte == '[') {
        start_sequence(State::csi, false);
    } else if (byte == 'O') {
        start_sequence(State::ss3, false);
    } else if (is_string_introducer(byte)) {
        start_string(byte);
    } else if (byte == 0x1B) {
        state_ = State::escape_escape;
    } else if (byte >= 0x80) {
        start_utf8(byte, true);
    } else {
        state_ = State::ground;
        character(byte, true, sink);
    }
}

// ESC ESC: a sequence after it is escaped; any other byte is read afresh.
void EscapeTokenizer::escape_escape(std::uint8_t byte, TokenSink& sink) {
    if (byte == '[') {
        start_sequence(State::csi, true);
    } else if (byte == 'O') {
        start_sequence(State::ss3, true);
    } else {
        state_ = State::ground;
        feed(byte, sink);
    }
}

void EscapeTokenizer::start_sequence(State state, bool escaped) {
    state_ = state;
    parameter_length_ = 0;
    marker_ = 0;
    intermediate_seen_ = false;
    malformed_ = false;
    escaped_ = escaped;
}

// A control byte, ESC or a byte of 0x80 and above ends the sequence unfinished: it is dropped
// and the byte read on its own.
void EscapeTokenizer::csi(std::uint8_t byte, TokenSink& sink) {
    if (byte == '[' && parameter_length_ == 0 && marker_ == 0 && !intermediate_seen_) {
        state_ = State::csi_bracket;
    } else if (is_parameter(byte)) {
        bool first = parameter_length_ == 0 && marker_ == 0;
        if (first && byte >= '<' && byte <= '?') {
            marker_ = static_cast<char>(byte);
        } else if (intermediate_seen_ || parameter_length_ == max_parameter_bytes) {
            malformed_ = true;
        } else {
            parameters_[parameter_length_++] = static_cast<char>(byte);
        }
    } else if (is_intermediate(byte)) {
        intermediate_seen_ = true;
    } else if (is_final(byte)) {
        state_ = State::ground;
        Token t{.kind = Token::Kind::csi,
                .character = byte,
                .escaped = escaped_,
                .marker = marker_,
                .intermediate = intermediate_seen_,
                .malformed = malformed_,
                .text = {parameters_.data(), parameter_length_}};
        sink.token(t);
    } else {
        state_ = State::ground;
        feed(byte, sink);
    }
}

// ESC [ [ and a byte up to 0x7E; a control byte or one from 0x7F ends it, read on its own.
void EscapeTokenizer::csi_bracket(std::uint8_t byte, TokenSink& sink) {
    state_ = State::ground;
    if (byte < 0x20 || byte >= 0x7F) {
        feed(byte, sink);
        return;
    }
    Token t;
    t.kind = Token::Kind::linux_function;
    t.character = byte;
    sink.token(t);
}

// ESC O and its final byte; parameter and intermediate bytes before it make it malformed.
void EscapeTokenizer::ss3(std::uint8_t byte, TokenSink& sink) {
    if (is_parameter(byte) || is_intermediate(byte)) {
        malformed_ = true;
        return;
    }
    state_ = State::ground;
    if (!is_final(byte)) {
        feed(byte, sink);
        return;
    }
    Token t;
    t.kind = Token::Kind::ss3;
    t.character = byte;
    t.escaped = escaped_;
    t.malformed = malformed_;
    sink.token(t);
}

void EscapeTokenizer::start_string(std::uint8_t introducer, bool c1) {
    state_ = State::string;
    string_introducer_ = introducer;
    string_length_ = 0;
    string_overflowed_ = false;
    string_c1_ = c1;
}

void EscapeTokenizer::finish_string(TokenSink& sink) {
    state_ = State::ground;
    Token t;
    t.kind = Token::Kind::string;
    t.introducer = string_introducer_;
    t.text = {string_bytes_.data(), string_length_};
    t.malformed = string_overflowed_;
    sink.token(t);
}

// Inside a string every byte is its text, up to BEL or ST (ESC \). Any other control byte
// breaks it off: it was typed, and it is read afresh with the byte after it.
void EscapeTokenizer::string(std::uint8_t byte, TokenSink& sink) {
    if (byte == 0x07 || (byte == 0x9C && string_c1_)) {
        finish_string(sink);
    } else if (byte == 0x1B) {
        state_ = State::string_escape;
    } else if (byte < 0x20) {
        replay_string(sink);
        feed(byte, sink);
    } else if (string_length_ < max_string_replay) {
        string_bytes_[string_length_++] = static_cast<char>(byte);
    } else {
        string_overflowed_ = true;
    }
}

void EscapeTokenizer::string_escape(std::uint8_t byte, TokenSink& sink) {
    if (byte == '\\') {
        finish_string(sink);
        return;
    }
    replay_string(sink);
    feed(0x1B, sink);
    feed(byte, sink);
}

// A string that was not the terminal's: its introducer comes after ESC, and its text is read
// as typed. One that ran past what is kept, or began with an 8-bit introducer, is dropped.
void EscapeTokenizer::replay_string(TokenSink& sink) {
    state_ = State::ground;
    if (string_overflowed_ || string_c1_) return;
    character(string_introducer_, true, sink);
    std::uint8_t length = string_length_;
    string_length_ = 0;
    for (std::uint8_t i = 0; i < length; ++i)
        feed(static_cast<std::uint8_t>(string_bytes_[i]), sink);
}

void EscapeTokenizer::start_utf8(std::uint8_t lead, bool escaped) {
    escaped_ = escaped;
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

void EscapeTokenizer::utf8(std::uint8_t byte, TokenSink& sink) {
    if (byte < next_low_ || byte > next_high_) {
        // The character is broken off: it is dropped, with a continuation byte out of its range
        // (never an 8-bit introducer here); any other byte is read on its own.
        state_ = State::ground;
        if (byte < 0x80 || byte > 0xBF) feed(byte, sink);
        return;
    }
    code_point_ = (code_point_ << 6) | (byte & 0x3F);
    next_low_ = 0x80;
    next_high_ = 0xBF;
    if (--continuations_left_ > 0) return;
    state_ = State::ground;
    character(code_point_, escaped_, sink);
}

}  // namespace textscreen::terminal
