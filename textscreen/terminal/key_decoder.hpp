// The terminal's input bytes turned into PC key codes, as the keyboard firmware's basic read
// reports them. Pure: bytes in, keys out; the caller reads the terminal and measures the Esc
// delay.
//
// A key the basic read cannot deliver (F11, F12, Ctrl+Up, Alt+Home, two modifiers at once, a
// character outside code page 437 ...) is consumed and never delivered, and so is every sequence
// the decoder does not know: its bytes never come out as keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "textscreen/textscreen.hpp"

namespace textscreen::terminal {

class KeyDecoder {
  public:
    // Feeds bytes as they arrive (a sequence may arrive split across calls); appends each key
    // that these bytes complete to `keys`.
    void feed(std::string_view bytes, std::vector<KeyCode>& keys);
    // No further byte came within the Esc delay (about 50 ms, measured by the caller): a lone
    // ESC becomes the Esc key; any other unfinished sequence or UTF-8 character is dropped.
    void timeout(std::vector<KeyCode>& keys);
    // True while bytes are held that the next byte or a timeout will settle.
    bool pending() const { return state_ != State::ground; }

    // Parameter bytes of a control sequence kept for decoding; a longer sequence is consumed up
    // to its final byte without being kept, and dropped.
    static constexpr std::size_t max_parameter_bytes = 32;

  private:
    enum class State : std::uint8_t {
        ground,       // between keys
        escape,       // after ESC: a sequence, Alt+key, or the Esc key itself
        csi,          // after ESC [
        csi_bracket,  // after ESC [ [ (function keys of the Linux console)
        ss3,          // after ESC O
        utf8,         // inside a character of two to four bytes
    };

    void step(std::uint8_t byte, std::vector<KeyCode>& keys);
    void ground(std::uint8_t byte, std::vector<KeyCode>& keys);
    void escape(std::uint8_t byte, std::vector<KeyCode>& keys);
    void csi(std::uint8_t byte, std::vector<KeyCode>& keys);
    void csi_bracket(std::uint8_t byte, std::vector<KeyCode>& keys);
    void ss3(std::uint8_t byte, std::vector<KeyCode>& keys);
    void utf8(std::uint8_t byte, std::vector<KeyCode>& keys);
    void start_utf8(std::uint8_t lead, bool after_escape);
    void finish_csi(std::uint8_t final_byte, std::vector<KeyCode>& keys) const;

    State state_ = State::ground;

    // The control sequence being read.
    std::array<char, max_parameter_bytes> parameters_{};
    std::uint8_t parameter_length_ = 0;
    bool intermediate_seen_ = false;
    bool unusable_ = false;  // too long, or bytes out of order: dropped at its final byte

    // The UTF-8 character being read.
    char32_t code_point_ = 0;
    std::uint8_t continuations_left_ = 0;
    // The range the next continuation byte must fall in, which rules out overlong forms,
    // surrogates and values past U+10FFFF.
    std::uint8_t next_low_ = 0x80;
    std::uint8_t next_high_ = 0xBF;
    bool alt_character_ = false;  // came after ESC: Alt+character, dropped
};

}  // namespace textscreen::terminal
