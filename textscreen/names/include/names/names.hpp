// The names the system writes for a reader, each spelled here once: the keys of the key lists
// and the traces (and the names a key list reads), the colours and attributes of the traces and
// the screen checks, and numbers in hex. Every writer takes its names from here, so a key, a
// colour or a number reads the same on a trace, in a screen check, in a lesson's link and in the
// library's guide.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "keyboard/pc_keyboard.hpp"

namespace textscreen::names {

// Hex in upper case without a prefix or a suffix: "F", "1F", "1E61" (the low 4, 8 or 16 bits).
// The trace adds the assembler's "h" ("1Fh"), a key list the "0x" of a raw code ("<0x1E61>").
char hex_digit(unsigned value);
std::string hex_byte(unsigned value);
std::string hex_word(unsigned value);

// The colours by DOS colour index: "black", "blue", ... "yellow", "bright white".
std::string_view colour_name(int index);

// The colours of an attribute: "bright white on blue", "blinking yellow on black" (bit 7).
std::string colour_words(std::uint8_t attribute);

// The keys called by name, with the names written: the keys that type no character of their
// own, and Space. A key list reads them in any case.
struct KeyName {
    keyboard::Key key;
    std::string_view name;
};
inline constexpr KeyName key_names[] = {
    {keyboard::Key::escape, "Esc"},     {keyboard::Key::enter, "Enter"},
    {keyboard::Key::tab, "Tab"},        {keyboard::Key::backspace, "BackSpace"},
    {keyboard::Key::space, "Space"},    {keyboard::Key::up, "Up"},
    {keyboard::Key::down, "Down"},      {keyboard::Key::left, "Left"},
    {keyboard::Key::right, "Right"},    {keyboard::Key::home, "Home"},
    {keyboard::Key::end, "End"},        {keyboard::Key::page_up, "PgUp"},
    {keyboard::Key::page_down, "PgDn"}, {keyboard::Key::insert, "Ins"},
    {keyboard::Key::del, "Del"},
};

// The longer spellings a key list reads beside those, and never writes.
inline constexpr KeyName other_spellings[] = {
    {keyboard::Key::escape, "Escape"},      {keyboard::Key::page_up, "PageUp"},
    {keyboard::Key::page_down, "PageDown"}, {keyboard::Key::insert, "Insert"},
    {keyboard::Key::del, "Delete"},
};

// Break is the Pause key with Ctrl ("Ctrl+Break"); LF is Ctrl+J, what a terminal's LF gives.
inline constexpr std::string_view break_name = "Break";
inline constexpr std::string_view line_feed_name = "LF";

// The modifiers as a name writes them before its key, in the order they are read.
inline constexpr std::string_view shift_prefix = "Shift+";
inline constexpr std::string_view ctrl_prefix = "Ctrl+";
inline constexpr std::string_view alt_prefix = "Alt+";

// "F1" to "F12".
std::string function_key_name(int n);

// The code of a name without its brackets, in any case ("F1", "ctrl+a", "PageUp", "0x1E61"), or
// nullopt. The codes are those of the keyboard's basic read, except F11 and F12 and their Shift,
// Ctrl and Alt forms, which only the enhanced read reports.
std::optional<KeyCode> key_of_name(std::string_view name);

// The name of a code as a trace writes it (without its brackets): a named key alone ("PgUp",
// "BackSpace"), a function key ("F1"; F11 and F12 as the enhanced read reports them), "LF",
// "Ctrl+Enter", "Ctrl+BackSpace", "Ctrl+Break", and any other control code as Ctrl with its
// character 40h on ("Ctrl+A", "Ctrl+\"), whatever its scan code; nullopt for any other code.
std::optional<std::string> key_name(KeyCode code);

// The name of a code as a key list writes it, a name that reads back as that code: the trace's
// name where it reads back so, else a key written with Shift, Ctrl or Alt ("Shift+F1",
// "Ctrl+Left", "Alt+A"); nullopt for a code with no such name.
std::optional<std::string> written_name(KeyCode code);

}  // namespace textscreen::names
