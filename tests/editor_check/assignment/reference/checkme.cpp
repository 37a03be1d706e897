// checkme: a program on the textscreen library. Its screen: the blue bars, its title on row 0 and
// the course banner; every key pressed is named on row 12, and Esc ends it with its code (27).
#include <cstdint>

#include "textscreen/course_pieces.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/drawing.hpp"
#include "textscreen/keys.hpp"
#include "textscreen/textscreen.hpp"

namespace checkme {

namespace {

using namespace textscreen;

// The texts, as wide as they are on screen (a text of another width does not compile).
constexpr auto title = cp437<38>(" checkme: each key is named, Esc ends ");
constexpr auto key_line = repeated<40>(' ');

// The keys with a name of their own; any other is shown by its character.
struct NamedKey {
    KeyCode key;
    const char* name;
};
constexpr NamedKey named_keys[] = {
    {keys::enter, "Enter"},
    {keys::tab, "Tab"},
    {keys::backspace, "BackSpace"},
    {keys::space, "Space"},
    {keys::up, "Up"},
    {keys::down, "Down"},
    {keys::left, "Left"},
    {keys::right, "Right"},
    {keys::home, "Home"},
    {keys::end, "End"},
    {keys::page_up, "PgUp"},
    {keys::page_down, "PgDn"},
    {keys::insert, "Ins"},
    {keys::del, "Del"},
    {keys::function_key(1), "F1"},
    {keys::function_key(2), "F2"},
    {keys::function_key(3), "F3"},
    {keys::function_key(4), "F4"},
    {keys::function_key(5), "F5"},
    {keys::function_key(6), "F6"},
    {keys::function_key(7), "F7"},
    {keys::function_key(8), "F8"},
    {keys::function_key(9), "F9"},
    {keys::function_key(10), "F10"},
};

// "key 1E61  a" on row 12 in yellow on blue: the key's code in hex, then its name or its
// character (an extended key without a name shows its code alone).
void show_key(KeyCode key) {
    draw_text(12, 20, 0x1E, key_line.c_str());  // the message before it, cleared
    constexpr char hex[] = "0123456789ABCDEF";
    char code[] = "key 0000  ";
    for (int i = 0; i < 4; ++i)
        code[4 + i] = hex[(key >> (12 - 4 * i)) & 0xF];
    draw_text(12, 20, 0x1E, code);
    for (const NamedKey& named : named_keys) {
        if (named.key == key) {
            write_string(named.name);  // in the attribute in force, behind the code
            return;
        }
    }
    if (character_code(key) >= 0x20) write_cell(character_code(key));
}

}  // namespace

void run() {
    // The start: text mode 3, the cursor hidden, the blue bars, the title and the banner, each
    // text by the drawing step (set_cursor, the attribute stored, adapted, the text written).
    set_text_mode();
    cursor_hidden();
    draw_blue_bars();
    draw_text(0, 21, 0x1F, title.c_str());
    draw_course_banner();

    // The key loop: every key named, until Esc.
    KeyCode key = read_key();
    while (key != keys::esc) {
        show_key(key);
        key = read_key();
    }
    // The end: the cursor back, at (23, 0), and the key's character code as the exit status.
    exit_program(character_code(key));
}

}  // namespace checkme
