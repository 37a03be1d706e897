// The terminal's input bytes turned into PC key codes, as the keyboard firmware's basic read
// reports them. Pure: bytes in, keys out; the times the bytes come at (the Esc delay, the waits
// for the terminal's replies) are TimedDecoder's (timed_decoder.hpp).
//
// Three parts, each in a file of its own: the grammar of the bytes (escape_tokenizer.hpp), what
// a token means as a key (key_meaning.hpp), and the shapes of the terminal's replies
// (reply_shapes.hpp). Strings a terminal sends (OSC, DCS, APC, PM, SOS) are dropped whole up to
// their terminator; one that is broken off, too slow or never ends was typed, and its bytes are
// read as keys (up to `max_string_replay` of them). The 8-bit forms of the introducers are read
// as their ESC forms; no key types them, so a string they start is never read as keys. Replies
// to queries (device attributes, the keyboard protocol's flags, the cursor style) are never
// keys: they are kept in `replies()` for the firmware that asked; one that has begun
// (`reply_open()`) is known by its shape, and waits for its next byte however slowly the bytes
// come.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "terminal/escape_tokenizer.hpp"
#include "terminal/key_meaning.hpp"
#include "terminal/reply_shapes.hpp"
#include "textscreen/textscreen.hpp"

namespace textscreen::terminal {

class KeyDecoder {
  public:
    // Feeds bytes as they arrive (a sequence may arrive split across calls); appends each key
    // that these bytes complete to `keys`.
    void feed(std::string_view bytes, std::vector<KeyCode>& keys);
    // No further byte came within the Esc delay (10 ms on a local terminal, 50 ms over ssh, as
    // esc_delay_ms_from_environment says; measured by the caller), or bytes have been held too
    // long: a lone ESC becomes the Esc key, a string that did not end is read as the keys it was
    // typed with, and any other unfinished sequence or UTF-8 character is dropped.
    void timeout(std::vector<KeyCode>& keys);
    // True while bytes are held that the next byte or a timeout will settle.
    bool pending() const { return tokenizer_.pending(); }
    // True while the bytes held are the start of a reply by their shape (reply_shapes.hpp).
    bool reply_open() const { return terminal::reply_open(tokenizer_.held()); }
    // True while the bytes held are a reply's start or may still become one (reply_shapes.hpp).
    bool reply_may_begin() const { return terminal::reply_may_begin(tokenizer_.held()); }

    const TerminalReplies& replies() const { return replies_; }

    // BS is Ctrl+BackSpace (KeyMeaning::set_bs_is_ctrl_backspace).
    void set_bs_is_ctrl_backspace(bool on) { meaning_.set_bs_is_ctrl_backspace(on); }

    static constexpr std::size_t max_parameter_bytes = EscapeTokenizer::max_parameter_bytes;
    static constexpr std::size_t max_string_replay = EscapeTokenizer::max_string_replay;

  private:
    // Where the tokens go: a reply is kept, any other token read as a key.
    class Reader;

    // The decoder's whole state is its bytes held and what they meant so far: it owns no
    // memory, and a copy carries on where it stands.
    EscapeTokenizer tokenizer_;
    KeyMeaning meaning_;
    TerminalReplies replies_;
};

}  // namespace textscreen::terminal
