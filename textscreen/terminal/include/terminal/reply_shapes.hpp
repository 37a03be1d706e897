// The shapes of the terminal's replies to the firmware's queries, which are never keys: the
// primary device attributes (CSI ? ... c, the last answer to come), the kitty keyboard
// protocol's flags (CSI ? flags u), the terminal's type (CSI > type ; version ; ... c) and the
// cursor style a status report gives (DCS 1 $ r style SP q ST, or DCS 0 $ r ... where a terminal
// counts so). A control sequence with any other private marker (mouse reports and the like) and
// a string of any other kind are no keys either: they are dropped.
#pragma once

#include <optional>

#include "terminal/escape_tokenizer.hpp"

namespace textscreen::terminal {

// What the terminal answered to the firmware's queries, as far as it has come.
struct TerminalReplies {
    std::optional<unsigned> keyboard_flags;  // CSI ? flags u: the kitty keyboard protocol is there
    std::optional<unsigned> terminal_type;   // CSI > type ; version ; ... c (41: xterm)
    bool device_attributes = false;          // CSI ? ... c, the last answer to come
    // DCS 1 $ r style SP q ST: the cursor style (DECSCUSR) the terminal had, up to 99.
    std::optional<unsigned> cursor_style;
    friend bool operator==(const TerminalReplies&, const TerminalReplies&) = default;
};

// A token that is a reply, or of a reply's kind (a marked control sequence, a terminal string):
// what it answers is kept in `replies`, and true is returned, for the token is no key.
bool read_reply(const Token& token, TerminalReplies& replies);

// The bytes held are the start of a reply by their shape: a control sequence with a private
// marker ? or > (no key starts so), or a status report (DCS 0 $ r or DCS 1 $ r ...).
bool reply_open(const HeldSequence& held);

// The bytes held are a reply's start or may still become one: ESC alone, ESC [ with nothing
// after it, DCS with the first bytes of `1 $ r` (or `0 $ r`), or a reply open by its shape. Keys
// start so too: the caller takes them for a reply's start only while it awaits an answer.
bool reply_may_begin(const HeldSequence& held);

}  // namespace textscreen::terminal
