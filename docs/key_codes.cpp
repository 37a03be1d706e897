// key_codes OUT.md: the table of the key codes of docs/library.md, made at build time from the
// keyboard's own rules (keyboard/pc_keyboard.hpp): for every key of the PC keyboard, the code
// that read_key returns for it alone and with Shift, Ctrl or Alt, with NumLock off and, on the
// keypad, on.
#include <fstream>
#include <iostream>
#include <string>

#include "keyboard/pc_keyboard.hpp"
#include "names/names.hpp"

namespace {

using textscreen::keyboard::Key;
using textscreen::keyboard::Modifiers;

// The names of the keys that type no character of their own on a US keyboard, beside those the
// key lists and the traces write (names::key_names); the others are named by the character
// they type.
struct Named {
    Key key;
    const char* name;
};
constexpr Named names[] = {
    {Key::keypad_decimal, "keypad ."}, {Key::keypad_plus, "keypad +"},
    {Key::keypad_minus, "keypad -"},   {Key::keypad_multiply, "keypad *"},
    {Key::keypad_divide, "keypad /"},  {Key::keypad_enter, "keypad Enter"},
    {Key::print_screen, "PrtSc"},      {Key::pause, "Pause (Ctrl: Break)"},
    {Key::scroll_lock, "ScrollLock"},  {Key::num_lock, "NumLock"},
    {Key::caps_lock, "CapsLock"},      {Key::left_shift, "left Shift"},
    {Key::right_shift, "right Shift"}, {Key::left_ctrl, "left Ctrl"},
    {Key::right_ctrl, "right Ctrl"},   {Key::left_alt, "left Alt"},
    {Key::right_alt, "right Alt"},
};

std::string name_of(Key key) {
    for (const textscreen::names::KeyName& n : textscreen::names::key_names) {
        if (n.key == key) return std::string(n.name);
    }
    for (const Named& n : names) {
        if (n.key == key) return n.name;
    }
    int k = static_cast<int>(key);
    if (key >= Key::f1 && key <= Key::f12) return "F" + std::to_string(k - int(Key::f1) + 1);
    if (key >= Key::keypad0 && key <= Key::keypad9)
        return "keypad " + std::to_string(k - int(Key::keypad0));
    // A key that types a printable character alone is named by it; any other needs a name above.
    auto code = textscreen::keyboard::basic_read(key, {}, false);
    char c = code ? static_cast<char>(textscreen::character_code(*code)) : '\0';
    if (c <= ' ' || c > '~') return "";
    if (c == '|') return "`\\|`";
    if (c == '`') return "`` ` ``";
    return std::string("`") + c + "`";
}

std::string code(Key key, Modifiers modifiers, bool num_lock) {
    auto read = textscreen::keyboard::basic_read(key, modifiers, num_lock);
    if (!read) return "";
    return textscreen::names::hex_word(*read);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: key_codes OUT.md\n";
        return 2;
    }
    std::string out =
        "<!-- Made by the build (docs/key_codes.cpp) from the keyboard's rules: do not edit. -->\n"
        "| Key | scan | alone | Shift | Ctrl | Alt | NumLock on |\n"
        "|---|---|---|---|---|---|---|\n";
    for (int k = 0; k < textscreen::keyboard::key_count; ++k) {
        Key key = static_cast<Key>(k);
        if (name_of(key).empty()) {
            std::cerr << "key_codes: key " << k << " of the keyboard has no name here\n";
            return 1;
        }
        std::string scan = textscreen::names::hex_byte(textscreen::keyboard::scan_code(key));
        bool keypad = (key >= Key::keypad0 && key <= Key::keypad9) || key == Key::keypad_decimal;
        out += "| " + name_of(key) + " | " + scan + " | " + code(key, {}, false) + " | " +
               code(key, {.shift = true}, false) + " | " + code(key, {.ctrl = true}, false) +
               " | " + code(key, {.alt = true}, false) + " | " +
               (keypad ? code(key, {}, true) : "") + " |\n";
    }
    std::ofstream file(argv[1], std::ios::binary);
    file << out;
    file.close();
    if (!file) {
        std::cerr << "key_codes: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
