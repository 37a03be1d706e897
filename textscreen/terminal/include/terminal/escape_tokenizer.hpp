// The grammar of a terminal's input, and nothing of what it means: bytes in, tokens out. A token
// is a character (a byte below 0x80 or a whole UTF-8 character, perhaps after ESC), a control
// sequence (CSI with its private marker, parameters, intermediates and final byte; the Linux
// console's ESC [ [ X), an SS3 sequence (ESC O X), or a terminal string (OSC, DCS, APC, PM, SOS)
// up to its terminator. The 8-bit introducers (CSI 0x9B, SS3 0x8F, DCS 0x90, OSC 0x9D ...) are
// read as their ESC forms.
//
// A string broken off by a control byte, or not ended by a timeout, was typed: its introducer
// comes as a character after ESC and its text is read afresh (up to `max_string_replay` bytes;
// a longer one, or one an 8-bit introducer began, is the terminal's all the same and is dropped).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace textscreen::terminal {

// The numbers of a control sequence: up to three fields split by ';', each up to three
// sub-parameters split by ':'. An empty one is absent.
struct ControlParameters {
    std::optional<unsigned> value[3][3];
    int fields = 1;
    bool valid = true;  // false: a byte other than digits, ';' and ':', or too many fields

    unsigned get(int field, int sub, unsigned fallback) const {
        return value[field][sub].value_or(fallback);
    }
    static ControlParameters parse(std::string_view text);
};

struct Token {
    enum class Kind : std::uint8_t {
        character,       // `character`: a byte below 0x80 or a UTF-8 character's code point
        csi,             // CSI [marker] parameters [intermediates] final
        linux_function,  // ESC [ [ final: the Linux console's F1 to F5
        ss3,             // ESC O final
        string,          // introducer, text up to BEL or ST
    };
    Kind kind = Kind::character;
    char32_t character = 0;     // a character's code point; a sequence's final byte
    bool escaped = false;       // a character after ESC; a sequence after ESC ESC
    char marker = 0;            // csi: its private marker (< = > ?), 0 for none
    bool intermediate = false;  // csi: an intermediate byte came
    // csi: longer than kept or with bytes out of order; ss3: with parameters or intermediates;
    // string: longer than kept.
    bool malformed = false;
    std::string_view text;        // csi: the parameter bytes; string: its text as kept
    std::uint8_t introducer = 0;  // string: the byte after ESC of its 7-bit form (] P _ ^ X)
};

class TokenSink {
  public:
    virtual void token(const Token& token) = 0;

  protected:
    ~TokenSink() = default;
};

// What the bytes held so far begin.
struct HeldSequence {
    enum class Kind : std::uint8_t { nothing, escape, csi, string, other };
    Kind kind = Kind::nothing;
    char marker = 0;              // csi: its private marker so far
    bool bare = false;            // csi: ESC [ alone so far, not after ESC ESC
    bool at_escape = false;       // string: an ESC in it, which may begin its ST
    std::uint8_t introducer = 0;  // string
    std::string_view text;        // string: its text so far
};

class EscapeTokenizer {
  public:
    // Parameter bytes of a control sequence kept; a longer sequence is read to its final byte
    // and comes malformed.
    static constexpr std::size_t max_parameter_bytes = 32;
    // Bytes of a terminal string kept so that, if it was typed after all, they can be read
    // afresh; past them the string is surely the terminal's.
    static constexpr std::size_t max_string_replay = 24;

    void feed(std::uint8_t byte, TokenSink& sink);
    // No further byte came in time: a lone ESC comes as the character ESC, a string that did
    // not end is read as typed, and any other unfinished sequence or character is dropped.
    void timeout(TokenSink& sink);
    bool pending() const { return state_ != State::ground; }
    HeldSequence held() const;

  private:
    enum class State : std::uint8_t {
        ground,         // between tokens
        escape,         // after ESC
        escape_escape,  // after ESC ESC: a sequence follows, or anything read afresh
        csi,            // after ESC [
        csi_bracket,    // after ESC [ [
        ss3,            // after ESC O
        utf8,           // inside a character of two to four bytes
        string,         // inside OSC, DCS, APC, PM or SOS
        string_escape,  // ESC inside a string: ST if '\' follows
    };

    void ground(std::uint8_t byte, TokenSink& sink);
    void escape(std::uint8_t byte, TokenSink& sink);
    void escape_escape(std::uint8_t byte, TokenSink& sink);
    void csi(std::uint8_t byte, TokenSink& sink);
    void csi_bracket(std::uint8_t byte, TokenSink& sink);
    void ss3(std::uint8_t byte, TokenSink& sink);
    void utf8(std::uint8_t byte, TokenSink& sink);
    void string(std::uint8_t byte, TokenSink& sink);
    void string_escape(std::uint8_t byte, TokenSink& sink);
    void start_sequence(State state, bool escaped);
    void start_utf8(std::uint8_t lead, bool escaped);
    void start_string(std::uint8_t introducer, bool c1 = false);
    void finish_string(TokenSink& sink);
    void replay_string(TokenSink& sink);
    void character(char32_t c, bool escaped, TokenSink& sink);

    State state_ = State::ground;

    // The control sequence being read.
    std::array<char, max_parameter_bytes> parameters_{};
    std::uint8_t parameter_length_ = 0;
    char marker_ = 0;
    bool intermediate_seen_ = false;
    bool malformed_ = false;
    bool escaped_ = false;  // the sequence came after ESC ESC; the character after ESC

    // The UTF-8 character being read, and the range its next byte must fall in, which rules out
    // overlong forms, surrogates and values past U+10FFFF.
    char32_t code_point_ = 0;
    std::uint8_t continuations_left_ = 0;
    std::uint8_t next_low_ = 0x80;
    std::uint8_t next_high_ = 0xBF;

    // The terminal string being read: its introducer and first bytes, kept for a replay.
    std::array<char, max_string_replay> string_bytes_{};
    std::uint8_t string_length_ = 0;
    std::uint8_t string_introducer_ = 0;
    bool string_overflowed_ = false;
    bool string_c1_ = false;  // begun by an 8-bit introducer: never typed, ended by ST 0x9C too
};

}  // namespace textscreen::terminal
