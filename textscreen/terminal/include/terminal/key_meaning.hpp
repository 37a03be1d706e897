// What a token of the terminal's input means as a key: the PC key code it gives, through the PC
// keyboard's own rules (keyboard/pc_keyboard.hpp), the Alt+keypad entry included. It reads
// every encoding a terminal may use: the legacy one (a byte as the key that types it on a US
// keyboard, Alt as an ESC prefix, xterm's modified keys `CSI 1;5D`), xterm's modifyOtherKeys
// (`CSI 27;5;13~`) and the kitty keyboard protocol (`CSI 97;5u`, with press, repeat and release
// events, the keypad as keys of its own and the modifier keys themselves).
//
// A key the basic read cannot deliver (F11, F12, Ctrl+Up, Alt+Home, Alt+Esc, a character outside
// code page 437 ...) gives nothing, and so does every sequence of no known key: its bytes never
// come out as keys.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "keyboard/pc_keyboard.hpp"
#include "terminal/escape_tokenizer.hpp"
#include "textscreen/textscreen.hpp"

namespace textscreen::terminal {

class KeyMeaning {
  public:
    // Appends the key that the token means, if any, to `keys`.
    void read(const Token& token, std::vector<KeyCode>& keys);

    // The terminal's BackSpace sends DEL and Ctrl+BackSpace BS, and Ctrl+H comes as a sequence
    // of its own (xterm with the modes the firmware sets): BS is Ctrl+BackSpace.
    void set_bs_is_ctrl_backspace(bool on) { bs_is_ctrl_backspace_ = on; }

  private:
    void character(const Token& token, std::vector<KeyCode>& keys);
    void ss3(const Token& token, std::vector<KeyCode>& keys);
    void control_sequence(const Token& token, std::vector<KeyCode>& keys);
    void protocol_key(const ControlParameters& p, unsigned modifiers, unsigned event,
                      std::vector<KeyCode>& keys);
    void tilde_key(const ControlParameters& p, unsigned modifiers, unsigned event,
                   std::vector<KeyCode>& keys);
    void modified_other_key(const ControlParameters& p, unsigned modifiers,
                            std::vector<KeyCode>& keys);
    void letter_key(std::uint8_t final_byte, const ControlParameters& p, unsigned modifiers,
                    unsigned event, std::vector<KeyCode>& keys);
    void key_event(keyboard::Key key, unsigned modifiers, unsigned event,
                   std::optional<char32_t> text, std::vector<KeyCode>& keys);

    // Press and release events of the keyboard protocol, and the Alt+keypad entry.
    keyboard::KeyboardHandler handler_;
    bool bs_is_ctrl_backspace_ = false;
};

}  // namespace textscreen::terminal
