#include "keytest.hpp"

#include <array>
#include <cstdint>

#include "textscreen/course_pieces.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/drawing.hpp"
#include "textscreen/keys.hpp"
#include "textscreen/textscreen.hpp"

namespace keytest {

namespace {

using namespace textscreen;

// Columns 26 to 52 of the title bar.
constexpr auto title = cp437<27>("Collaudo della tua Tastiera");

// The instruction block, rows 6 to 15 from column 12; each line starts with three blanks.
struct InstructionLine {
    std::uint8_t row;
    std::uint8_t attribute;
    const char* text;
};
constexpr auto no_f11_f12 = cp437<52>("   Questa versione non rileva i  tasti ~F11~ e ~F12~");
constexpr auto no_modifiers = cp437<52>("   I tasti ~Ctrl~, ~Alt~ e ~AltGr~ non sono rilevati");
constexpr auto cases_1 = cp437<51>("   Per vedere le lettere  Maiuscole  e/o  Minuscole");
constexpr auto cases_2 = cp437<52>("   prova a premere  il  tasto di estensione  ~Shift~");
constexpr auto num_lock_1 = cp437<52>("   Il tasto ~BlocNum~ (angolo in alto a sinistra del");
constexpr auto num_lock_2 = cp437<52>("   tastierino numerico)  alterna ~numeri~ e funzioni");
constexpr auto how_to_end = cp437<52>("   **** Premi ~Esc~  per terminare il programma ****");
constexpr std::array<InstructionLine, 7> instructions{{
    {6, 0x0F, no_f11_f12.c_str()},
    {7, 0x0F, no_modifiers.c_str()},
    {9, 0x0E, cases_1.c_str()},
    {10, 0x0E, cases_2.c_str()},
    {12, 0x0F, num_lock_1.c_str()},
    {13, 0x0F, num_lock_2.c_str()},
    {15, 0x0E, how_to_end.c_str()},
}};

// The exit prompt blanks the instruction rows, each in its own attribute but the last, which
// becomes 0x0F.
struct BlankedRow {
    std::uint8_t row;
    std::uint8_t attribute;
};
constexpr auto blank_instruction = repeated<52>(' ');
constexpr std::array<BlankedRow, 7> blanked_rows{{
    {6, 0x0F},
    {7, 0x0F},
    {9, 0x0E},
    {10, 0x0E},
    {12, 0x0F},
    {13, 0x0F},
    {15, 0x0F},
}};
constexpr auto exit_prompt =
    cp437<64>("Hai premuto ~Esc~... Premi un tasto qualunque per terminare     ");

// The message bar: every message starts at (23, 15).
constexpr std::uint8_t bar_row = 23;
constexpr std::uint8_t message_column = 15;
constexpr std::uint8_t bar_attribute = 0x1F;
constexpr auto first_prompt = cp437<54>("     Premi un tasto qualunque e controlla l'esito     ");

// A key named by its own 54-character message (columns 15 to 68), with no echo.
struct NamedKey {
    std::uint8_t code;
    Cp437Text<54> message;
};

constexpr std::uint8_t function_scan(int n) {
    return scan_code(keys::function_key(n));
}

// Extended keys, by scan code. F11 and F12 keep their rows although the keyboard read never
// delivers them; the first instruction line says so.
constexpr std::array<NamedKey, 22> extended_keys{{
    {keys::scan::f1, cp437<54>("            Premuto il Tasto Funzione <F1>            ")},
    {function_scan(2), cp437<54>("            Premuto il Tasto Funzione <F2>            ")},
    {function_scan(3), cp437<54>("            Premuto il Tasto Funzione <F3>            ")},
    {function_scan(4), cp437<54>("            Premuto il Tasto Funzione <F4>            ")},
    {function_scan(5), cp437<54>("            Premuto il Tasto Funzione <F5>            ")},
    {function_scan(6), cp437<54>("            Premuto il Tasto Funzione <F6>            ")},
    {function_scan(7), cp437<54>("            Premuto il Tasto Funzione <F7>            ")},
    {function_scan(8), cp437<54>("            Premuto il Tasto Funzione <F8>            ")},
    {function_scan(9), cp437<54>("            Premuto il Tasto Funzione <F9>            ")},
    {keys::scan::f10, cp437<54>("            Premuto il Tasto Funzione <F10>           ")},
    {keys::scan::f11, cp437<54>("            Premuto il Tasto Funzione <F11>           ")},
    {keys::scan::f12, cp437<54>("            Premuto il Tasto Funzione <F12>           ")},
    {keys::scan::insert, cp437<54>("           Premuto il Tasto Funzionale <Ins>          ")},
    {keys::scan::del, cp437<54>("        Premuto il Tasto Funzionale <Canc/Del>        ")},
    {keys::scan::home, cp437<54>("          Premuto il Tasto Funzionale <Home>          ")},
    {keys::scan::end, cp437<54>("        Premuto il Tasto Funzionale <Fine/End>        ")},
    {keys::scan::page_up, cp437<54>("       Premuto il Tasto Funzionale <Pagina Su>        ")},
    {keys::scan::page_down, cp437<54>("       Premuto il Tasto Funzionale <Pagina Giù>       ")},
    {keys::scan::up, cp437<54>("       Premuto il Tasto Funzionale <Freccia Su>       ")},
    {keys::scan::down, cp437<54>("      Premuto il Tasto Funzionale <Freccia Giù>       ")},
    {keys::scan::left, cp437<54>("   Premuto il Tasto Funzionale <Freccia a Sinistra>   ")},
    {keys::scan::right, cp437<54>("    Premuto il Tasto Funzionale <Freccia a Destra>    ")},
}};

// Control keys, by character code, whatever their scan code. Esc has no message: it leads to
// the exit prompt.
constexpr std::uint8_t esc = character_code(keys::esc);
constexpr std::array<NamedKey, 4> control_keys{{
    {character_code(keys::tab),
     cp437<54>("       Premuto il Tasto di Controllo <Tabulate>       ")},
    {character_code(keys::backspace),
     cp437<54>("       Premuto il Tasto di Controllo <BackSpace>      ")},
    {character_code(keys::enter),
     cp437<54>("Premuto il Tasto di Controllo <Invio>, Carriage Return")},
    {character_code(keys::line_feed),
     cp437<54>("   Premuto il Tasto di Controllo <Invio>, Line Feed   ")},
}};

// Character classes: the message ends in a tilde, the character follows it as one cell, then
// the trailer. The other-code message is the longest: with its trailer it reaches column 78.
constexpr auto other_code = cp437<53>(" Premuta combinazione ALT-<NumeroTasto> con Simbolo ~");
constexpr auto symbol = cp437<47>("        Premuto il Tasto Standard con Simbolo ~");
constexpr auto digit = cp437<46>("          Premuto il Tasto Standard Numerico ~");
constexpr auto capital_letter = cp437<50>("     Premuto il Tasto Standard Lettera Maiuscola ~");
constexpr auto small_letter = cp437<50>("     Premuto il Tasto Standard Lettera Minuscola ~");
constexpr auto trailer = cp437<10>("~         ");

template <std::size_t N>
const char* find_message(const std::array<NamedKey, N>& table, std::uint8_t code) {
    for (const NamedKey& key : table) {
        if (key.code == code) return key.message.c_str();
    }
    return nullptr;
}

// Only the character code decides: the control codes without a row of their own and every code
// from 0x80 up are "other codes"; blank and 0x7F are symbols.
const char* class_message(std::uint8_t code) {
    if (code >= '0' && code <= '9') return digit.c_str();
    if (code >= 'A' && code <= 'Z') return capital_letter.c_str();
    if (code >= 'a' && code <= 'z') return small_letter.c_str();
    if (code >= 0x20 && code <= 0x7F) return symbol.c_str();
    return other_code.c_str();
}

void write_message(const char* message) {
    set_cursor(bar_row, message_column);
    write_string(message);
}

// A character of a class: the class message, the character as one cell right behind its tilde,
// then the trailer right behind the character.
void show_character(std::uint8_t code) {
    write_message(class_message(code));
    write_cell(code);
    write_string(trailer.c_str());
}

// Reads keys until one has a message of its own and returns it, showing the characters of the
// classes on the way; returns nullptr for Esc.
const char* read_named_key() {
    for (;;) {
        KeyCode key = read_key();
        std::uint8_t code = character_code(key);
        if (code == 0) {
            if (const char* message = find_message(extended_keys, scan_code(key))) return message;
            continue;  // an extended key that no row names changes nothing
        }
        if (const char* message = find_message(control_keys, code)) return message;
        if (code == esc) return nullptr;
        show_character(code);
    }
}

}  // namespace

const char* draw_tester_screen() {
    set_text_mode();
    cursor_hidden();
    draw_blue_bars();  // row 0 the title bar, row 23 the message bar

    draw_text(0, 26, bar_attribute, title.c_str());
    draw_course_banner();
    for (const InstructionLine& line : instructions)
        draw_text(line.row, 12, line.attribute, line.text);

    // The key loop writes its messages in this attribute.
    store_attribute(bar_attribute);
    return first_prompt.c_str();
}

KeyCode show_exit_prompt() {
    for (const BlankedRow& line : blanked_rows)
        draw_text(line.row, 12, line.attribute, blank_instruction.c_str());
    // Columns 8 to 71: covers whatever message the bar showed.
    draw_text(bar_row, 8, bar_attribute, exit_prompt.c_str());
    return read_key();
}

void run() {
    // Every message is written in the attribute already in force (0x1F); nothing clears the bar
    // between two messages.
    for (const char* message = draw_tester_screen(); message != nullptr;
         message = read_named_key()) {
        write_message(message);
    }
    KeyCode key = show_exit_prompt();
    exit_program(character_code(key));
}

}  // namespace keytest
