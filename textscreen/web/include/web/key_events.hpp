// The browser's keyboard events as the PC's basic keystroke read delivers them. A browser reports
// the physical key (KeyboardEvent.code, named by its place on a US keyboard), the character the
// user's own layout gives (KeyboardEvent.key) and the modifiers; the PC keyboard's rules
// (keyboard/pc_keyboard.hpp) make the KeyCode, the keypad and the Alt+keypad entry included.
// Pure: the page passes the events in, a table of events drives it in the tests.
#pragma once

#include <optional>
#include <string_view>

#include "keyboard/pc_keyboard.hpp"
#include "textscreen/textscreen.hpp"

namespace textscreen::web {

struct KeyEvent {
    std::string_view code;  // "KeyA", "Numpad1", "ArrowLeft", "F11" ...
    std::string_view key;   // "a", "é", "End", "Enter", "Dead" ...
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool altgraph = false;  // the layout's AltGr: the character is typed, Ctrl and Alt left out
    bool down = true;       // keydown (also a repeat); false for keyup
};

// The physical key of a KeyboardEvent.code, or nullopt for a key the PC keyboard lacks.
std::optional<keyboard::Key> key_of_code(std::string_view code);

// The key that types a character on the PC keyboard, as text typed on a soft keyboard or pasted
// becomes keys: its KeyboardEvent.code and whether Shift is held. A new line is Enter; a
// character no key of the PC's types (é, €, a control code) has none.
struct CharacterKey {
    std::string_view code;
    bool shift = false;
};
std::optional<CharacterKey> key_of_character(char32_t character);

class KeyEvents {
  public:
    struct Result {
        bool taken = false;          // a key of the PC keyboard: its default action prevented
        std::optional<KeyCode> key;  // what the basic read delivers for it, if anything
    };

    // The KeyCode of an event, if any:
    // - a character typed with no Ctrl or Alt (or with AltGr): the key's scan code with the
    //   character's code page 437 code (é 82h, ù 97h); on a key the PC keyboard lacks, scan
    //   code 0; a character outside the code page gives nothing;
    // - any other key: as the basic read gives it for the physical key with the modifiers
    //   (Ctrl+A 1E01h, Alt+A 1E00h, Shift+F1 5400h, Ctrl+Left 7300h, Shift+Tab 0F00h; nothing for
    //   F11, F12 and what the basic read does not return). On the keypad, NumLock is taken from
    //   the key the browser reports (a digit, or a cursor function), not from the browser's
    //   NumLock state, which a page cannot always know;
    // - Alt held while keypad digits are typed (by physical key, whatever `key` says): the
    //   character of that number, mod 256, with scan code 0 when Alt is released.
    Result handle(const KeyEvent& event);

  private:
    keyboard::KeyboardHandler handler_;
};

}  // namespace textscreen::web
