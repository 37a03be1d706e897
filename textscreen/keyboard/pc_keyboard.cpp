/*
 * Translates keys with their modifiers into the codes of the BIOS keyboard read, and characters
 * back into the keys that type them. One table, with a row for each Key, is the source of both
 * directions; the reverse table for the characters below 80h is worked out from it at compile
 * time, so the order of the rows decides which of several keys stands for a character.
 * KeyboardHandler takes keystrokes one at a time and carries state between them for a character
 * entered as a number with Alt and the keypad. That character comes out when Alt is released, so
 * releases must be passed to it as well as presses.
 */
#include "keyboard/pc_keyboard.hpp"

#include <array>

#include "textscreen/cp437.hpp"

namespace textscreen::keyboard {

namespace {

// No code in the basic read.
constexpr KeyCode none = 0xFFFF;

// One key: its scan code and what the basic read returns for it alone, with Shift, with Ctrl and
// with Alt. For the keypad's two-function keys `plain` is the cursor function and `shift` the
// digit; NumLock swaps the two.
struct Row {
    // Equals the row's index, which row() relies on and the static_assert below checks.
    Key key;
    // The key's own scan code, which its codes need not carry: F1 has 3Bh, but Shift+F1 reads as
    // 5400h. Several keys may share one, as keypad 0 and Insert share 52h.
    std::uint8_t scan;
    KeyCode plain;
    KeyCode shift;
    KeyCode ctrl;
    // Taken whenever Alt is down, whatever Shift and Ctrl are.
    KeyCode alt;
};

// The codes of INT 16h function 00h as the published tables of the PC keyboard give them ("Scan
// Codes and Keyboard Character Codes", W. C. Parke, 1985-88, whose bracketed codes are those of
// the enhanced read only; the standard and extended columns of the INT 16h tables in the DOS
// programmers' references agree with it). The enhanced read's own codes are left out: the basic
// read discards them. Where the tables differ, Parke's is followed (Alt+\ gives 2B00h).
// clang-format off
constexpr std::array<Row, key_count> rows = {{
    {Key::escape,          0x01, 0x011B, 0x011B, 0x011B, none},
    {Key::digit1,          0x02, 0x0231, 0x0221, none,   0x7800},
    {Key::digit2,          0x03, 0x0332, 0x0340, 0x0300, 0x7900},
    {Key::digit3,          0x04, 0x0433, 0x0423, none,   0x7A00},
    {Key::digit4,          0x05, 0x0534, 0x0524, none,   0x7B00},
    {Key::digit5,          0x06, 0x0635, 0x0625, none,   0x7C00},
    {Key::digit6,          0x07, 0x0736, 0x075E, 0x071E, 0x7D00},
    {Key::digit7,          0x08, 0x0837, 0x0826, none,   0x7E00},
    {Key::digit8,          0x09, 0x0938, 0x092A, none,   0x7F00},
    {Key::digit9,          0x0A, 0x0A39, 0x0A28, none,   0x8000},
    {Key::digit0,          0x0B, 0x0B30, 0x0B29, none,   0x8100},
    {Key::minus,           0x0C, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {Key::equals,          0x0D, 0x0D3D, 0x0D2B, none,   0x8300},
    {Key::backspace,       0x0E, 0x0E08, 0x0E08, 0x0E7F, none},
    {Key::tab,             0x0F, 0x0F09, 0x0F00, none,   none},
    {Key::q,               0x10, 0x1071, 0x1051, 0x1011, 0x1000},
    {Key::w,               0x11, 0x1177, 0x1157, 0x1117, 0x1100},
    {Key::e,               0x12, 0x1265, 0x1245, 0x1205, 0x1200},
    {Key::r,               0x13, 0x1372, 0x1352, 0x1312, 0x1300},
    {Key::t,               0x14, 0x1474, 0x1454, 0x1414, 0x1400},
    {Key::y,               0x15, 0x1579, 0x1559, 0x1519, 0x1500},
    {Key::u,               0x16, 0x1675, 0x1655, 0x1615, 0x1600},
    {Key::i,               0x17, 0x1769, 0x1749, 0x1709, 0x1700},
    {Key::o,               0x18, 0x186F, 0x184F, 0x180F, 0x1800},
    {Key::p,               0x19, 0x1970, 0x1950, 0x1910, 0x1900},
    {Key::bracket_left,    0x1A, 0x1A5B, 0x1A7B, 0x1A1B, none},
    {Key::bracket_right,   0x1B, 0x1B5D, 0x1B7D, 0x1B1D, none},
    {Key::enter,           0x1C, 0x1C0D, 0x1C0D, 0x1C0A, none},
    {Key::a,               0x1E, 0x1E61, 0x1E41, 0x1E01, 0x1E00},
    {Key::s,               0x1F, 0x1F73, 0x1F53, 0x1F13, 0x1F00},
    {Key::d,               0x20, 0x2064, 0x2044, 0x2004, 0x2000},
    {Key::f,               0x21, 0x2166, 0x2146, 0x2106, 0x2100},
    {Key::g,               0x22, 0x2267, 0x2247, 0x2207, 0x2200},
    {Key::h,               0x23, 0x2368, 0x2348, 0x2308, 0x2300},
    {Key::j,               0x24, 0x246A, 0x244A, 0x240A, 0x2400},
    {Key::k,               0x25, 0x256B, 0x254B, 0x250B, 0x2500},
    {Key::l,               0x26, 0x266C, 0x264C, 0x260C, 0x2600},
    {Key::semicolon,       0x27, 0x273B, 0x273A, none,   none},
    {Key::quote,           0x28, 0x2827, 0x2822, none,   none},
    {Key::backquote,       0x29, 0x2960, 0x297E, none,   none},
    {Key::backslash,       0x2B, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {Key::key102,          0x56, 0x565C, 0x567C, none,   none},  // as the US layout has it
    {Key::z,               0x2C, 0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},
    {Key::x,               0x2D, 0x2D78, 0x2D58, 0x2D18, 0x2D00},
    {Key::c,               0x2E, 0x2E63, 0x2E43, 0x2E03, 0x2E00},
    {Key::v,               0x2F, 0x2F76, 0x2F56, 0x2F16, 0x2F00},
    {Key::b,               0x30, 0x3062, 0x3042, 0x3002, 0x3000},
    {Key::n,               0x31, 0x316E, 0x314E, 0x310E, 0x3100},
    {Key::m,               0x32, 0x326D, 0x324D, 0x320D, 0x3200},
    {Key::comma,           0x33, 0x332C, 0x333C, none,   none},
    {Key::period,          0x34, 0x342E, 0x343E, none,   none},
    {Key::slash,           0x35, 0x352F, 0x353F, none,   none},
    {Key::space,           0x39, 0x3920, 0x3920, 0x3920, 0x3920},
    {Key::f1,              0x3B, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {Key::f2,              0x3C, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {Key::f3,              0x3D, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {Key::f4,              0x3E, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {Key::f5,              0x3F, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {Key::f6,              0x40, 0x4000, 0x5900, 0x6300, 0x6D00},
    {Key::f7,              0x41, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {Key::f8,              0x42, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {Key::f9,              0x43, 0x4300, 0x5C00, 0x6600, 0x7000},
    {Key::f10,             0x44, 0x4400, 0x5D00, 0x6700, 0x7100},
    {Key::f11,             0x57, none,   none,   none,   none},
    {Key::f12,             0x58, none,   none,   none,   none},
    {Key::keypad0,         0x52, 0x5200, 0x5230, none,   none},
    {Key::keypad1,         0x4F, 0x4F00, 0x4F31, 0x7500, none},
    {Key::keypad2,         0x50, 0x5000, 0x5032, none,   none},
    {Key::keypad3,         0x51, 0x5100, 0x5133, 0x7600, none},
    {Key::keypad4,         0x4B, 0x4B00, 0x4B34, 0x7300, none},
    {Key::keypad5,         0x4C, none,   0x4C35, none,   none},
    {Key::keypad6,         0x4D, 0x4D00, 0x4D36, 0x7400, none},
    {Key::keypad7,         0x47, 0x4700, 0x4737, 0x7700, none},
    {Key::keypad8,         0x48, 0x4800, 0x4838, none,   none},
    {Key::keypad9,         0x49, 0x4900, 0x4939, 0x8400, none},
    {Key::keypad_decimal,  0x53, 0x5300, 0x532E, none,   none},
    {Key::keypad_plus,     0x4E, 0x4E2B, 0x4E2B, none,   none},
    {Key::keypad_minus,    0x4A, 0x4A2D, 0x4A2D, none,   none},
    {Key::keypad_multiply, 0x37, 0x372A, 0x372A, none,   none},
    {Key::keypad_divide,   0x35, 0x352F, 0x352F, none,   none},
    {Key::keypad_enter,    0x1C, 0x1C0D, 0x1C0D, 0x1C0A, none},
    {Key::insert,          0x52, 0x5200, 0x5200, none,   none},
    {Key::del,             0x53, 0x5300, 0x5300, none,   none},
    {Key::home,            0x47, 0x4700, 0x4700, 0x7700, none},
    {Key::end,             0x4F, 0x4F00, 0x4F00, 0x7500, none},
    {Key::page_up,         0x49, 0x4900, 0x4900, 0x8400, none},
    {Key::page_down,       0x51, 0x5100, 0x5100, 0x7600, none},
    {Key::up,              0x48, 0x4800, 0x4800, none,   none},
    {Key::down,            0x50, 0x5000, 0x5000, none,   none},
    {Key::left,            0x4B, 0x4B00, 0x4B00, 0x7300, none},
    {Key::right,           0x4D, 0x4D00, 0x4D00, 0x7400, none},
    {Key::print_screen,    0x37, none,   none,   0x7200, none},  // alone it prints the screen
    {Key::pause,           0x45, none,   none,   0x0000, none},  // Ctrl+Pause is Ctrl+Break
    {Key::scroll_lock,     0x46, none,   none,   none,   none},
    {Key::num_lock,        0x45, none,   none,   none,   none},
    {Key::caps_lock,       0x3A, none,   none,   none,   none},
    {Key::left_shift,      0x2A, none,   none,   none,   none},
    {Key::right_shift,     0x36, none,   none,   none,   none},
    {Key::left_ctrl,       0x1D, none,   none,   none,   none},
    {Key::right_ctrl,      0x1D, none,   none,   none,   none},
    {Key::left_alt,        0x38, none,   none,   none,   none},
    {Key::right_alt,       0x38, none,   none,   none,   none},
}};
// clang-format on

constexpr bool rows_in_key_order() {
    // A row left out at the end would be filled with zeros and so hold the first Key, escape,
    // which fails here at any index but 0.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (static_cast<std::size_t>(rows[i].key) != i) return false;
    return true;
}
static_assert(rows_in_key_order(), "one row a key, in the order of Key");

// Indexes without a search or a range check, so `key` must be one of the enumerators that have a
// row.
const Row& row(Key key) {
    return rows[static_cast<std::size_t>(key)];
}

bool is_alt(Key key) {
    return key == Key::left_alt || key == Key::right_alt;
}

// The first code in the order of Key, of the key alone, with Shift or with Ctrl, whose character
// is `byte`. Ctrl+Enter's LF is left to Ctrl+J, and DEL is the BackSpace key alone.
constexpr KeyCode ascii_key(std::uint8_t byte) {
    // Answered before the search, which would find 7Fh in the Ctrl column of BackSpace and return
    // 0E7Fh.
    if (byte == 0x7F) return rows[static_cast<std::size_t>(Key::backspace)].plain;
    // The first match wins, so moving a row can change the result: '+' is found as Shift with the
    // equals key (0D2Bh) before the keypad's 4E2Bh, and 08h as BackSpace (0E08h) before Ctrl+H
    // (2308h).
    for (const Row& r : rows) {
        // Only the main Enter needs its Ctrl code hidden: the keypad's Enter has the same 1C0Ah,
        // but its row comes after that of J, where 0Ah is already found.
        for (KeyCode c : {r.plain, r.shift, r.key == Key::enter ? none : r.ctrl}) {
            // An empty entry has FFh as its low byte and would otherwise match that character.
            if (c != none && (c & 0xFF) == byte) return c;
        }
    }
    // With the rows above each byte below 80h finds a code, so the table built from this holds no
    // `none`. Those who read ascii_keys take its entries as real codes without testing for it, so
    // a change to the rows must keep that true.
    return none;
}

constexpr std::array<KeyCode, 128> ascii_key_table() {
    std::array<KeyCode, 128> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte)
        table[byte] = ascii_key(static_cast<std::uint8_t>(byte));
    return table;
}

// Being constexpr, the table costs no search at run time, and the assertion below can pin the
// cases that depend on the order of the rows.
constexpr std::array<KeyCode, 128> ascii_table = ascii_key_table();
static_assert(ascii_table[0x00] == 0x0300 && ascii_table['\n'] == 0x240A &&
                  ascii_table['+'] == 0x0D2B && ascii_table[0x7F] == 0x0E08,
              "NUL is Ctrl+2, LF Ctrl+J, + the main keyboard's, DEL BackSpace");

// Turns the table's empty mark into nullopt. The mark is FFFFh and not 0, because 0000h is a real
// code here: the one for Ctrl+Pause.
std::optional<KeyCode> code(KeyCode c) {
    if (c == none) return std::nullopt;
    return c;
}

}  // namespace

// Initialised from a constant, so it is ready before any dynamic initialiser in the program runs.
const std::array<KeyCode, 128> ascii_keys = ascii_table;

// Goes from the character to its code, from the code's scan to the key, and then tries the
// modifiers until the key gives that code again. For '+' the code is 0D2Bh and scan 0Dh is the
// equals key: alone it gives 0D3Dh, with Shift 0D2Bh, so the answer is that key with Shift.
std::optional<TypingKey> key_typing(std::uint8_t byte) {
    if (byte >= ascii_keys.size()) return std::nullopt;
    KeyCode code = ascii_keys[byte];
    std::optional<Key> key = key_of_scan(textscreen::scan_code(code));
    if (!key) return std::nullopt;
    // No modifier comes first, so a key that gives the same code in each state, such as Space with
    // 3920h, is reported without one. Alt is not tried, as ascii_key() takes no code from the Alt
    // column.
    for (Modifiers m : {Modifiers{}, Modifiers{.shift = true}, Modifiers{.ctrl = true}}) {
        if (basic_read(*key, m, false) == code) return TypingKey{*key, m};
    }
    return std::nullopt;
}

// From 80h on no key of the table types the character, so its code has scan 0, the same form that
// release() gives for a number entered with Alt: 82h becomes 0082h.
KeyCode key_of_typed(std::uint8_t character) {
    return character < 0x80 ? ascii_keys[character] : KeyCode{character};
}

std::uint8_t scan_code(Key key) {
    return row(key).scan;
}

// Alt outranks Ctrl and Ctrl outranks Shift; the columns are not combined, so Ctrl+Alt+A reads as
// Alt+A, 1E00h. The result is nullopt where the basic read has no code, as for F11 or Ctrl+1.
std::optional<KeyCode> basic_read(Key key, Modifiers modifiers, bool num_lock) {
    const Row& r = row(key);
    if (modifiers.alt) return code(r.alt);
    if (modifiers.ctrl) return code(r.ctrl);
    bool shifted = modifiers.shift;
    // Shift and NumLock cancel each other: keypad 1 gives 4F31h with either of them and 4F00h with
    // both or neither.
    if (num_lock_key(key) && num_lock) shifted = !shifted;
    return code(shifted ? r.shift : r.plain);
}

// The character need not be one from the key's row: handle() passes the one that the keystroke's
// text holds.
KeyCode typed(Key key, std::uint8_t character) {
    return typed(scan_code(key), character);
}

// Where keys share a scan code the first row wins: 1Ch is the main Enter, 35h the slash, 52h
// keypad 0 and not Insert. key_typing() depends on the main keyboard's rows coming before the
// keypad's.
std::optional<Key> key_of_scan(std::uint8_t scan) {
    for (const Row& r : rows) {
        if (r.scan == scan) return r.key;
    }
    return std::nullopt;
}

// Needs keypad0 to keypad9 to be consecutive and ascending in Key. Keys before them give a
// negative difference, and keypad_decimal, the next one, gives 10.
std::optional<int> keypad_digit(Key key) {
    auto n = static_cast<int>(key) - static_cast<int>(Key::keypad0);
    if (n < 0 || n > 9) return std::nullopt;
    return n;
}

// The other keypad keys, such as plus and Enter, read the same whatever NumLock is.
bool num_lock_key(Key key) {
    return keypad_digit(key).has_value() || key == Key::keypad_decimal;
}

// Codes below 20h and 7Fh are refused because the rest of the code takes them for control keys:
// 01h would become 1E01h, Ctrl+A, in key_of_typed().
std::optional<std::uint8_t> typed_character(char32_t c) {
    auto code = cp437_code_of(c);
    if (!code || *code < 0x20 || *code == 0x7F) return std::nullopt;
    return code;
}

// Gives at most one code for a keystroke; nullopt means that it adds nothing to what the program
// reads.
std::optional<KeyCode> KeyboardHandler::handle(const Keystroke& stroke) {
    if (!stroke.down) {
        if (!stroke.key) return std::nullopt;
        return release(*stroke.key);
    }
    // Without Ctrl and Alt the text decides the character, so a layout other than the table's
    // types its own. With either of them down the text is passed over and the key's row gives the
    // code.
    if (stroke.text && !stroke.modifiers.ctrl && !stroke.modifiers.alt) {
        std::optional<std::uint8_t> character = typed_character(*stroke.text);
        // The key's row is not tried in place of a text that has no usable character.
        if (!character) return std::nullopt;
        // A text that comes without a key gets scan 0.
        return stroke.key ? typed(*stroke.key, *character) : KeyCode{*character};
    }
    if (!stroke.key) return std::nullopt;
    return press(*stroke.key, stroke.modifiers, stroke.num_lock);
}

std::optional<KeyCode> KeyboardHandler::press(Key key, Modifiers modifiers, bool num_lock) {
    if (is_alt(key)) {
        // A new press of Alt starts a new entry.
        entry_ = 0;
        // Kept apart from the number, so that release() can tell that digits were typed from Alt
        // pressed and released alone.
        entering_ = false;
        return std::nullopt;
    }
    // While Alt is down a keypad digit gives no code of its own, whatever NumLock is; it only
    // extends the number, which release() delivers.
    if (modifiers.alt) {
        if (auto digit = keypad_digit(key)) {
            // The digits 1, 3, 0 make 1, 13 and 130, which is 82h. With 3, 0, 0 the last step is
            // 300, which is kept as 44.
            entry_ = static_cast<std::uint8_t>(entry_ * 10 + *digit);  // modulo 256
            entering_ = true;
            return std::nullopt;
        }
        // Any other key pressed with Alt drops the number begun, so that the release of Alt does
        // not add a character after that key's own code.
        entry_ = 0;
        entering_ = false;
    }
    return basic_read(key, modifiers, num_lock);
}

// Ends an entry made with Alt and the keypad; other releases give nothing.
std::optional<KeyCode> KeyboardHandler::release(Key key) {
    if (!is_alt(key) || !entering_) return std::nullopt;
    // Both fields are cleared before the result is known, so the release of a second Alt key does
    // not deliver the character again.
    entering_ = false;
    std::uint8_t character = entry_;
    entry_ = 0;
    // A number that comes to 0 gives no code, be it a typed 0 or 256, which wraps to 0.
    if (character == 0) return std::nullopt;
    // The character is the low byte and the scan is 0, as no single key typed it.
    return KeyCode{character};
}

}  // namespace textscreen::keyboard
