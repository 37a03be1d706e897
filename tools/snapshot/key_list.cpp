/*
 * Turns a written list of keystrokes into key codes, each kept with the text that named it.
 * parse_key_list walks the list: a name in angle brackets goes to key_of_name, a bare character to
 * character_key. key_of_name lowers the name and tries a raw hex code, a function key and the
 * plain table before it looks for a modifier prefix, whose remainder then goes to the lookups for
 * that modifier. No state is kept between calls; a nullopt from a lookup travels up to
 * parse_key_list, which reports the text it refused.
 */
#include "key_list.hpp"

#include <array>
#include <cctype>
#include <charconv>

#include "textscreen/cp437.hpp"
#include "textscreen/keys.hpp"

namespace snapshot {

namespace {

using textscreen::KeyCode;
namespace keys = textscreen::keys;
using keys::extended;
using keys::with_scan;

// F11 and F12 as the enhanced keyboard read reports them, plain and with Shift, Ctrl, Alt.
struct EnhancedFunctionKey {
    std::uint8_t plain, shift, ctrl, alt;
};
// Indexed by n - 11 in function_key, so the F11 row must stay first.
constexpr std::array<EnhancedFunctionKey, 2> f11_f12 = {{
    {keys::scan::f11, keys::scan::shift_f11, keys::scan::ctrl_f11, keys::scan::alt_f11},
    {keys::scan::f12, keys::scan::shift_f12, keys::scan::ctrl_f12, keys::scan::alt_f12},
}};

struct NamedKey {
    std::string_view name;  // lower case
    KeyCode code;
};
// Names are compared after lowering, so they must be lower case here. Keep the count equal to the
// rows: a spare entry would have an empty name, which find would match to an empty string.
constexpr std::array<NamedKey, 21> plain_keys = {{
    {"enter", keys::enter},
    {"lf", keys::line_feed},
    {"tab", keys::tab},
    {"backspace", keys::backspace},
    {"esc", keys::esc},
    {"escape", keys::esc},
    {"space", keys::space},
    {"up", keys::up},
    {"down", keys::down},
    {"left", keys::left},
    {"right", keys::right},
    {"home", keys::home},
    {"end", keys::end},
    {"pgup", keys::page_up},
    {"pageup", keys::page_up},
    {"pgdn", keys::page_down},
    {"pagedown", keys::page_down},
    {"ins", keys::insert},
    {"insert", keys::insert},
    {"del", keys::del},
    {"delete", keys::del},
}};

constexpr std::array<NamedKey, 9> ctrl_keys = {{
    {"left", extended(keys::scan::ctrl_left)},
    {"right", extended(keys::scan::ctrl_right)},
    {"home", extended(keys::scan::ctrl_home)},
    {"end", extended(keys::scan::ctrl_end)},
    {"pgup", extended(keys::scan::ctrl_page_up)},
    {"pgdn", extended(keys::scan::ctrl_page_down)},
    {"enter", keys::ctrl_enter},
    {"backspace", keys::ctrl_backspace},
    {"break", keys::ctrl_break},
}};

// The key that types a character below 0x80 on a US keyboard.
std::optional<KeyCode> typed_key(char c) {
    // Without the cast a byte above 7Fh could become a negative index where char is signed.
    auto byte = static_cast<unsigned char>(c);
    if (byte >= textscreen::ascii_keys.size()) return std::nullopt;
    return textscreen::ascii_keys[byte];
}

// The first match wins. The table is a template parameter because the two tables differ in length
// and so in type.
std::optional<KeyCode> find(std::string_view name, const auto& table) {
    for (const NamedKey& k : table) {
        if (k.name == name) return k.code;
    }
    return std::nullopt;
}

// 1 to 12 for "f1" to "f12", 0 otherwise.
int function_number(std::string_view name) {
    if (name.size() < 2 || name.size() > 3 || name[0] != 'f') return 0;
    int n = 0;
    auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
    // from_chars stops at the first non-digit, so the end test refuses "f1x"; the '0' test refuses
    // "f01", which would otherwise read as 1. A minus sign does get through, and the range test
    // below stops it.
    if (error != std::errc{} || end != name.data() + name.size() || name[1] == '0') return 0;
    return n >= 1 && n <= 12 ? n : 0;
}

enum class Modifier { none, shift, ctrl, alt };

// Expects n from 1 to 12; callers drop the 0 of function_number first. F1 to F10 are reached by
// offset from the modifier's F1 code, so shift+f3 is shift_f1 + 2, while F11 and F12 need the
// table.
std::optional<KeyCode> function_key(int n, Modifier m) {
    if (n > 10) {
        const EnhancedFunctionKey& k = f11_f12[n - 11];
        std::uint8_t scan = m == Modifier::none    ? k.plain
                            : m == Modifier::shift ? k.shift
                            : m == Modifier::ctrl  ? k.ctrl
                                                   : k.alt;
        return extended(scan);
    }
    auto offset = static_cast<std::uint8_t>(n - 1);
    switch (m) {
        case Modifier::none:
            return keys::function_key(n);
        case Modifier::shift:
            return extended(keys::scan::shift_f1 + offset);
        case Modifier::ctrl:
            return extended(keys::scan::ctrl_f1 + offset);
        case Modifier::alt:
            return extended(keys::scan::alt_f1 + offset);
    }
    return std::nullopt;
}

// Ctrl with a letter or one of @ [ \ ] ^ _ (2, 6 and - are the keys of @, ^ and _): the scan
// code of that key and the control code 00 to 1F.
std::optional<KeyCode> ctrl_character(char c) {
    c = c == '2' ? '@' : c == '6' ? '^' : c == '-' ? '_' : c;
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The range is 40h to 5Fh, so the subtraction below yields 00 to 1Fh: ctrl+c becomes 'C', 43h,
    // and gives 03h. Other characters, such as '1', are refused.
    if (upper < '@' || upper > '_') return std::nullopt;
    auto key = typed_key(upper);
    if (!key) return std::nullopt;
    return with_scan(textscreen::scan_code(*key), static_cast<std::uint8_t>(upper - '@'));
}

// Alt with a letter, a digit, '-' or '=': an extended code.
std::optional<KeyCode> alt_character(char c) {
    if (std::isalpha(static_cast<unsigned char>(c))) {
        auto key = typed_key(c);
        if (!key) return std::nullopt;
        return extended(textscreen::scan_code(*key));
    }
    // The digits form one run from alt_1 in keyboard order, with 0 after 9: alt+9 is alt_1 + 8 and
    // alt+0 is alt_1 + 9.
    if (c >= '1' && c <= '9')
        return extended(static_cast<std::uint8_t>(keys::scan::alt_1 + c - '1'));
    if (c == '0') return extended(static_cast<std::uint8_t>(keys::scan::alt_1 + 9));
    if (c == '-') return extended(keys::scan::alt_minus);
    if (c == '=') return extended(keys::scan::alt_equals);
    return std::nullopt;
}

// Takes "0x" and one to four hex digits, so the value is at most FFFFh; whether any key has that
// code is not checked. The prefix is skipped by hand because from_chars does not accept one.
std::optional<KeyCode> raw_code(std::string_view name) {
    if (name.size() < 3 || name.size() > 6 || name.substr(0, 2) != "0x") return std::nullopt;
    unsigned value = 0;
    auto [end, error] = std::from_chars(name.data() + 2, name.data() + name.size(), value, 16);
    if (error != std::errc{} || end != name.data() + name.size()) return std::nullopt;
    return static_cast<KeyCode>(value);
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The key of one character as written: a printable ASCII character, or a code page 437
// character of 80h to FFh. Control codes and the glyphs code page 437 shows for them are not
// characters one types.
std::optional<KeyCode> character_key(textscreen::Utf8Character written) {
    if (written.length == 1) {
        char32_t c = written.code_point;
        // A space separates keys in the list, so the space key has to be written by name.
        if (c <= ' ' || c == 0x7F) return std::nullopt;
        return typed_key(static_cast<char>(c));
    }
    auto code = textscreen::cp437_code_of(written.code_point);
    if (!code || *code < 0x80) return std::nullopt;
    // The bare character code, with no scan code added: é gives 82h.
    return static_cast<KeyCode>(*code);
}

}  // namespace

std::optional<KeyCode> key_of_name(std::string_view written) {
    std::string name = lower(written);
    if (auto raw = raw_code(name)) return raw;
    if (int n = function_number(name)) return function_key(n, Modifier::none);
    if (auto plain = find(name, plain_keys)) return plain;

    Modifier m = Modifier::none;
    // Points into name, which must therefore outlive it.
    std::string_view rest;
    // At most one prefix can match the start of the name. A second modifier stays in rest, where
    // no lookup knows it, so "ctrl+shift+f1" is refused.
    for (auto [prefix, modifier] :
         {std::pair{"shift+", Modifier::shift}, std::pair{"ctrl+", Modifier::ctrl},
          std::pair{"alt+", Modifier::alt}}) {
        std::string_view p = prefix;
        if (std::string_view(name).substr(0, p.size()) == p) {
            m = modifier;
            rest = std::string_view(name).substr(p.size());
        }
    }
    if (m == Modifier::none || rest.empty()) return std::nullopt;
    if (int n = function_number(rest)) return function_key(n, m);

    switch (m) {
        case Modifier::shift:
            // The basic read reports the grey cursor keys alike with Shift or without.
            if (rest == "tab") return extended(keys::scan::shift_tab);
            // Only keys without a character code pass: shift+up gives the code of up, but
            // shift+enter is refused.
            if (auto k = find(rest, plain_keys); k && textscreen::character_code(*k) == 0) return k;
            return std::nullopt;
        case Modifier::ctrl:
            if (auto k = find(rest, ctrl_keys)) return k;
            if (rest.size() == 1) return ctrl_character(rest[0]);
            return std::nullopt;
        case Modifier::alt:
            if (rest.size() == 1) return alt_character(rest[0]);
            return std::nullopt;
        case Modifier::none:
            break;
    }
    return std::nullopt;
}

// All or nothing: the first piece that names no key ends the parse, and its text goes to bad
// unless that is null. An empty or blank list gives an empty vector, not nullopt.
std::optional<std::vector<Key>> parse_key_list(std::string_view list, std::string* bad) {
    std::vector<Key> out;
    auto refuse = [&](std::string_view written) {
        if (bad) *bad = std::string(written);
        return std::nullopt;
    };
    for (std::size_t i = 0; i < list.size();) {
        if (is_blank(list[i])) {
            ++i;
            continue;
        }
        // A '<' followed by a blank, by '>' or by the end of the list is the character itself, so
        // "<>" types two keys.
        bool starts_name =
            list[i] == '<' && i + 1 < list.size() && !is_blank(list[i + 1]) && list[i + 1] != '>';
        if (starts_name) {
            std::size_t j = i + 1;
            while (j < list.size() && list[j] != '>' && !is_blank(list[j]))
                ++j;
            // A name may not hold a blank: "<up down>" is refused as "<up".
            if (j == list.size() || list[j] != '>') return refuse(list.substr(i, j - i));
            std::string_view written = list.substr(i, j + 1 - i);
            auto code = key_of_name(list.substr(i + 1, j - i - 1));
            if (!code) return refuse(written);
            out.push_back({*code, std::string(written)});
            i = j + 1;
            continue;
        }
        textscreen::Utf8Character character = textscreen::decode_utf8(list, i);
        // Length 0 has to be refused here, since adding it to i would never move on.
        if (character.length == 0) return refuse(list.substr(i, 1));
        std::string_view written = list.substr(i, character.length);
        auto code = character_key(character);
        if (!code) return refuse(written);
        out.push_back({*code, std::string(written)});
        i += character.length;
    }
    return out;
}

}  // namespace snapshot
