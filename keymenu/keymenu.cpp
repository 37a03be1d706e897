#include "keymenu.hpp"

#include <array>
#include <cstdint>

#include "textscreen/course_pieces.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/drawing.hpp"
#include "textscreen/keys.hpp"
#include "textscreen/textscreen.hpp"

namespace keymenu {

namespace {

using namespace textscreen;

// Columns 30 to 56 of row 0.
constexpr auto title = cp437<27>("Collaudo della tua Tastiera");
constexpr std::uint8_t title_row = 0;
constexpr std::uint8_t title_column = 30;
static_assert(title_column + title.length - 1 == 56, "the title ends at column 56");

// The message line: every message covers exactly columns 15 to 68 of row 12, so each one fully
// replaces the one before.
constexpr std::uint8_t message_row = 12;
constexpr std::uint8_t message_column = 15;
constexpr std::uint8_t message_attribute = 0x1F;
constexpr std::uint8_t refusal_attribute = 0x4F;
constexpr auto start_prompt = cp437<54>("     Premi un tasto autorizzato nel Menu Interattivo  ");
constexpr auto refusal = cp437<54>("     ************* Tasto NON autorizzato ************ ");
// Columns 15 to 59; the character follows at column 60, the trailer at 61 to 68.
constexpr auto accepted = cp437<45>("      Premuto il Tasto Standard con simbolo ~");
constexpr auto trailer = cp437<8>("~       ");

// Row 23, columns 0 to 79.
constexpr auto menu_line =
    cp437<80>(" [A]lfa  [B]eta     [1][2][3]     <F1>About  <F10>       [→][←]          [Q]uit ");
constexpr std::uint8_t menu_row = 23;
constexpr std::uint8_t menu_attribute = 0x1F;
constexpr std::uint8_t hot_key_attribute = 0x1E;

// The hot keys of the menu line, redrawn in yellow in this order over the same characters.
struct HotKey {
    std::uint8_t column;
    char character;
};
constexpr std::array<HotKey, 10> hot_keys{{
    {2, 'A'},
    {10, 'B'},
    {21, '1'},
    {24, '2'},
    {27, '3'},
    {35, 'F'},     // <F1>
    {46, 'F'},     // <F10>
    {58, '\x1A'},  // right arrow
    {61, '\x1B'},  // left arrow
    {74, 'Q'},
}};
static_assert(
    [] {
        for (HotKey key : hot_keys) {
            if (menu_line.bytes[key.column] != key.character) return false;
        }
        return true;
    }(),
    "every hot key stands on its own character of the menu line");

// The extended keys that are named rather than refused.
struct NamedKey {
    std::uint8_t scan;
    Cp437Text<54> message;
};
constexpr std::array<NamedKey, 4> named_keys{{
    {keys::scan::f1, cp437<54>("            Premuto il Tasto Funzione <F1>            ")},
    {keys::scan::f10, cp437<54>("            Premuto il Tasto Funzione <F10>           ")},
    {keys::scan::left, cp437<54>("   Premuto il Tasto Funzionale <Freccia a Sinistra>   ")},
    {keys::scan::right, cp437<54>("    Premuto il Tasto Funzionale <Freccia a Destra>    ")},
}};

const char* name_of(std::uint8_t scan) {
    for (const NamedKey& key : named_keys) {
        if (key.scan == scan) return key.message.c_str();
    }
    return nullptr;
}

constexpr std::uint8_t esc = character_code(keys::esc);
constexpr std::uint8_t esc_status = 27;
constexpr std::uint8_t quit_status = 0x51;  // the folded code of Q and q: 81
// Clearing bit 5 turns a, b and q into A, B and Q, and no other code into these three.
constexpr std::uint8_t fold_case(std::uint8_t code) {
    return code & 0xDF;
}

}  // namespace

void draw_menu_screen() {
    set_text_mode();
    cursor_hidden();
    draw_blue_bars();

    draw_text(title_row, title_column, 0x1F, title.c_str());
    draw_text(message_row, message_column, message_attribute, start_prompt.c_str());
    draw_text(menu_row, 0, menu_attribute, menu_line.c_str());
    draw_course_banner();
    for (HotKey key : hot_keys) {
        set_cursor(menu_row, key.column);
        store_attribute(hot_key_attribute);
        write_cell(static_cast<std::uint8_t>(key.character));
    }
}

void show_key_name(const char* message) {
    draw_text(message_row, message_column, message_attribute, message);
}

void show_accepted_key(std::uint8_t character) {
    draw_text(message_row, message_column, message_attribute, accepted.c_str());
    write_cell(character);
    write_string(trailer.c_str());
}

void refuse_key() {
    draw_text(message_row, message_column, refusal_attribute, refusal.c_str());
    beep();  // after the message is on screen
}

// One key at a time, each handled and forgotten: nothing accumulates from key to key.
void run() {
    draw_menu_screen();
    for (;;) {
        KeyCode key = read_key();
        std::uint8_t code = character_code(key);
        if (code == 0) {
            if (const char* name = name_of(scan_code(key))) {
                show_key_name(name);
                continue;
            }
            // Any other extended key goes on with code 0, which only the refusal matches.
        }
        // Esc and the digits are tested on the code as it came, so ";" (0x3B), which folds to
        // the code of Esc, is refused.
        if (code == esc) exit_program(esc_status);
        if (code == '1' || code == '2' || code == '3') {
            show_accepted_key(code);
            continue;
        }
        std::uint8_t folded = fold_case(code);
        if (folded == 'A' || folded == 'B') {
            show_accepted_key(folded);
            continue;
        }
        if (folded == 'Q') exit_program(quit_status);
        refuse_key();
    }
}

}  // namespace keymenu
