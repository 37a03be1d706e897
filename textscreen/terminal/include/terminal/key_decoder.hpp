// The terminal's input bytes turned into PC key codes, as the keyboard firmware's basic read
// reports them. Pure: bytes in, keys out; the times the bytes come at (the Esc delay, the waits
// for the terminal's replies) are TimedDecoder's (timed_decoder.hpp).
//
// It reads every encoding a terminal may use: the legacy one (Alt as an ESC prefix, xterm's
// modified keys `CSI 1;5D`), xterm's modifyOtherKeys (`CSI 27;5;13~`) and the kitty keyboard
// protocol (`CSI 97;5u`, with press, repeat and release events, the keypad as keys of its own and
// the modifier keys themselves). A physical key with its modifiers becomes a code through the PC
// keyboard's own rules (keyboard/pc_keyboard.hpp), the Alt+keypad entry included.
//
// A key the basic read cannot deliver (F11, F12, Ctrl+Up, Alt+Home, Alt+Esc, a character outside
// code page 437 ...) is consumed and never delivered, and so is every sequence the decoder does
// not know: its bytes never come out as keys. Strings a terminal sends (OSC, DCS, APC, PM, SOS)
// are dropped whole up to their terminator; one that is broken off, too slow or never ends was
// typed, and its bytes are read as keys (up to `max_string_replay` of them). The 8-bit forms of
// the introducers (CSI 0x9B, SS3 0x8F, DCS 0x90, OSC 0x9D, ...) are read as their ESC forms; no
// key types them, so a string they start is never read as keys. Replies to queries (device
// attributes, the keyboard protocol's flags, the cursor style) are never keys: they are kept in
// `replies()` for the firmware that asked; one that has begun (`reply_open()`) is known by its
// shape, and waits for its next byte however slowly the bytes come.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "keyboard/pc_keyboard.hpp"
#include "textscreen/textscreen.hpp"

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
    bool pending() const { return state_ != State::ground; }
    // True while the bytes held are the start of a reply by their shape: a control sequence
    // with a private marker (CSI ? ... or CSI > ..., as device attributes and the keyboard
    // protocol's flags are), or a status report (DCS 0 $ r or DCS 1 $ r ...). No key starts so, and
    // a terminal that sends its answer slowly is to be waited for byte by byte.
    bool reply_open() const;
    // True while the bytes held are a reply's start or may still become one: ESC alone, ESC [
    // with nothing after it, DCS with the first bytes of `1 $ r` (or `0 $ r`), or a reply open
    // by its shape. Keys start so too: the caller takes them for a reply's start only while it
    // awaits an answer.
    bool reply_may_begin() const;

    const TerminalReplies& replies() const { return replies_; }

    // The terminal's BackSpace sends DEL and Ctrl+BackSpace BS, and Ctrl+H comes as a sequence
    // of its own (xterm with the modes the firmware sets): BS is Ctrl+BackSpace.
    void set_bs_is_ctrl_backspace(bool on) { bs_is_ctrl_backspace_ = on; }

    // Parameter bytes of a control sequence kept for decoding; a longer sequence is consumed up
    // to its final byte without being kept, and dropped.
    static constexpr std::size_t max_parameter_bytes = 32;
    // Bytes of a terminal string kept so that, if it was typed after all, they can be read as
    // keys; past them the string is surely the terminal's and is dropped to its end.
    static constexpr std::size_t max_string_replay = 24;

  private:
    enum class State : std::uint8_t {
        ground,         // between keys
        escape,         // after ESC: a sequence, Alt+key, or the Esc key itself
        escape_escape,  // after ESC ESC: Alt with a sequence, or Alt+Esc
        csi,            // after ESC [
        csi_bracket,    // after ESC [ [ (function keys of the Linux console)
        ss3,            // after ESC O
        utf8,           // inside a character of two to four bytes
        string,         // inside OSC, DCS, APC, PM or SOS
        string_escape,  // ESC inside a string: ST if '\' follows
    };

    void step(std::uint8_t byte, std::vector<KeyCode>& keys);
    void ground(std::uint8_t byte, std::vector<KeyCode>& keys);
    void escape(std::uint8_t byte, std::vector<KeyCode>& keys);
    void escape_escape(std::uint8_t byte, std::vector<KeyCode>& keys);
    void csi(std::uint8_t byte, std::vector<KeyCode>& keys);
    void csi_bracket(std::uint8_t byte, std::vector<KeyCode>& keys);
    void ss3(std::uint8_t byte, std::vector<KeyCode>& keys);
    void utf8(std::uint8_t byte, std::vector<KeyCode>& keys);
    void string(std::uint8_t byte, std::vector<KeyCode>& keys);
    void string_escape(std::uint8_t byte, std::vector<KeyCode>& keys);
    void start_csi(bool alt);
    void start_ss3(bool alt);
    void start_utf8(std::uint8_t lead, bool after_escape);
    void start_string(std::uint8_t introducer, bool c1 = false);
    void finish_string();
    void replay_string(std::vector<KeyCode>& keys);
    void finish_csi(std::uint8_t final_byte, std::vector<KeyCode>& keys);
    // The control sequence's numbers, and its families.
    struct Parameters;
    void reply(std::uint8_t final_byte, const Parameters& p);
    void protocol_key(const Parameters& p, unsigned modifiers, unsigned event,
                      std::vector<KeyCode>& keys);
    void tilde_key(const Parameters& p, unsigned modifiers, unsigned event,
                   std::vector<KeyCode>& keys);
    void modified_other_key(const Parameters& p, unsigned modifiers, std::vector<KeyCode>& keys);
    void letter_key(std::uint8_t final_byte, const Parameters& p, unsigned modifiers,
                    unsigned event, std::vector<KeyCode>& keys);
    void key_event(keyboard::Key key, unsigned modifiers, unsigned event,
                   std::optional<char32_t> text, std::vector<KeyCode>& keys);

    State state_ = State::ground;

    // The control sequence being read.
    std::array<char, max_parameter_bytes> parameters_{};
    std::uint8_t parameter_length_ = 0;
    char marker_ = 0;  // a private marker (< = > ?) as its first byte
    bool intermediate_seen_ = false;
    bool unusable_ = false;    // too long, or bytes out of order: dropped at its final byte
    bool alt_prefix_ = false;  // came after ESC ESC: Alt is held with this key

    // The UTF-8 character being read.
    char32_t code_point_ = 0;
    std::uint8_t continuations_left_ = 0;
    // The range the next continuation byte must fall in, which rules out overlong forms,
    // surrogates and values past U+10FFFF.
    std::uint8_t next_low_ = 0x80;
    std::uint8_t next_high_ = 0xBF;
    bool alt_character_ = false;  // came after ESC: Alt+character, dropped

    // The terminal string being read: its introducer and first bytes, kept for a replay.
    std::array<char, max_string_replay> string_bytes_{};
    std::uint8_t string_length_ = 0;
    std::uint8_t string_introducer_ = 0;
    bool string_overflowed_ = false;
    bool string_c1_ = false;  // begun by an 8-bit introducer: never typed, ended by ST 0x9C too

    // Press and release events of the keyboard protocol, and the Alt+keypad entry.
    keyboard::KeyboardHandler handler_;

    TerminalReplies replies_;
    bool bs_is_ctrl_backspace_ = false;
};

}  // namespace textscreen::terminal
