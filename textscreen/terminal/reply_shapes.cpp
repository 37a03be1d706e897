#include "terminal/reply_shapes.hpp"

#include <string_view>

namespace textscreen::terminal {

namespace {

// The first bytes of a status report, the answer to a DECRQSS query: DCS Ps $ r, where terminals
// differ on whether Ps 0 or 1 means valid. `text` is the string's text after its introducer.
bool opens_status_report(std::uint8_t introducer, std::string_view text) {
    return introducer == 'P' && text.size() >= 3 && (text[0] == '0' || text[0] == '1') &&
           text.substr(1, 2) == "$r";
}

// A control sequence with a private marker: the keyboard protocol's flags and the terminal's
// type are kept. The device attributes may be long and malformed: their end is what counts.
void read_marked_sequence(const Token& token, TerminalReplies& replies) {
    if (token.marker == '?' && token.character == 'c') {
        replies.device_attributes = true;
        return;
    }
    if (token.malformed || token.intermediate) return;
    ControlParameters p = ControlParameters::parse(token.text);
    if (!p.valid) return;
    if (token.marker == '?' && token.character == 'u') {
        replies.keyboard_flags = p.get(0, 0, 0);
    } else if (token.marker == '>' && token.character == 'c') {
        replies.terminal_type = p.get(0, 0, 0);
    }
}

// A string that has ended: the answer to the cursor style's query (DCS Ps $ r style SP q ST).
void read_string(const Token& token, TerminalReplies& replies) {
    std::string_view text = token.text;
    if (token.malformed || !opens_status_report(token.introducer, text)) return;
    if (text.size() < 6 || !text.ends_with(" q")) return;
    std::string_view style = text.substr(3, text.size() - 5);
    if (style.empty() || style.size() > 2) return;
    unsigned value = 0;
    for (char c : style) {
        if (c < '0' || c > '9') return;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    replies.cursor_style = value;
}

}  // namespace

bool read_reply(const Token& token, TerminalReplies& replies) {
    if (token.kind == Token::Kind::string) {
        read_string(token, replies);
        return true;
    }
    if (token.kind == Token::Kind::csi && token.marker != 0) {
        read_marked_sequence(token, replies);
        return true;
    }
    return false;
}

bool reply_open(const HeldSequence& held) {
    if (held.kind == HeldSequence::Kind::csi) return held.marker == '?' || held.marker == '>';
    if (held.kind != HeldSequence::Kind::string) return false;
    return opens_status_report(held.introducer, held.text);
}

bool reply_may_begin(const HeldSequence& held) {
    switch (held.kind) {
        case HeldSequence::Kind::escape:
            return true;
        case HeldSequence::Kind::csi:
            return held.marker == '?' || held.marker == '>' || held.bare;
        case HeldSequence::Kind::string:
            if (opens_status_report(held.introducer, held.text)) return true;
            if (held.introducer != 'P' || held.at_escape) return false;
            return std::string_view("0$r").starts_with(held.text) ||
                   std::string_view("1$r").starts_with(held.text);
        default:
            return false;
    }
}

}  // namespace textscreen::terminal
