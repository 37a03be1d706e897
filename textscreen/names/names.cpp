#include "names/names.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <utility>
#include <vector>

#include "textscreen/attribute.hpp"
#include "textscreen/keys.hpp"

namespace textscreen::names {

namespace {

namespace keys = textscreen::keys;
using keyboard::Key;
using keyboard::Modifiers;
using keys::extended;

constexpr std::array<std::string_view, 16> colour_names = {
    "black",     "blue",          "green",     "cyan",        "red",         "magenta",
    "brown",     "light grey",    "dark grey", "light blue",  "light green", "light cyan",
    "light red", "light magenta", "yellow",    "bright white"};

// F11 and F12 as the enhanced keyboard read reports them, plain and with Shift, Ctrl, Alt.
struct EnhancedFunctionKey {
    std::uint8_t plain, shift, ctrl, alt;
};
constexpr std::array<EnhancedFunctionKey, 2> f11_f12 = {{
    {keys::scan::f11, keys::scan::shift_f11, keys::scan::ctrl_f11, keys::scan::alt_f11},
    {keys::scan::f12, keys::scan::shift_f12, keys::scan::ctrl_f12, keys::scan::alt_f12},
}};

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Every name of a key that a name reads, in lower case: the written names, the other spellings
// and Break. Made once: every key of a list is looked up in it.
const std::vector<std::pair<std::string, Key>>& read_names() {
    static const std::vector<std::pair<std::string, Key>> names = [] {
        std::vector<std::pair<std::string, Key>> all;
        for (const KeyName& k : key_names)
            all.emplace_back(lower(k.name), k.key);
        for (const KeyName& k : other_spellings)
            all.emplace_back(lower(k.name), k.key);
        all.emplace_back(lower(break_name), Key::pause);
        return all;
    }();
    return names;
}

std::optional<Key> named_key(std::string_view name) {
    for (const auto& [written, key] : read_names()) {
        if (written == name) return key;
    }
    return std::nullopt;
}

// 1 to 12 for "f1" to "f12", 0 otherwise.
int function_number(std::string_view name) {
    if (name.size() < 2 || name.size() > 3 || name[0] != 'f') return 0;
    int n = 0;
    auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
    if (error != std::errc{} || end != name.data() + name.size() || name[1] == '0') return 0;
    return n >= 1 && n <= 12 ? n : 0;
}

// F1 to F12 with the modifiers; F11 and F12 as the enhanced read reports them.
std::optional<KeyCode> function_key(int n, Modifiers m) {
    if (n > 10) {
        const EnhancedFunctionKey& k = f11_f12[n - 11];
        std::uint8_t scan = m.alt ? k.alt : m.ctrl ? k.ctrl : m.shift ? k.shift : k.plain;
        return extended(scan);
    }
    return keyboard::basic_read(static_cast<Key>(static_cast<int>(Key::f1) + n - 1), m, false);
}

std::optional<KeyCode> raw_code(std::string_view name) {
    if (name.size() < 3 || name.size() > 6 || name.substr(0, 2) != "0x") return std::nullopt;
    unsigned value = 0;
    auto [end, error] = std::from_chars(name.data() + 2, name.data() + name.size(), value, 16);
    if (error != std::errc{} || end != name.data() + name.size()) return std::nullopt;
    return static_cast<KeyCode>(value);
}

// The modifiers a lower-case name begins with, taken off `rest`.
Modifiers take_modifiers(std::string_view& rest) {
    Modifiers m;
    for (auto [prefix, modifier] :
         {std::pair{shift_prefix, &Modifiers::shift}, std::pair{ctrl_prefix, &Modifiers::ctrl},
          std::pair{alt_prefix, &Modifiers::alt}}) {
        std::string p = lower(prefix);
        if (rest.substr(0, p.size()) == p) {
            m.*modifier = true;
            rest.remove_prefix(p.size());
        }
    }
    return m;
}

struct CodeName {
    KeyCode code;
    std::string name;
};

// The codes a trace names besides the control codes: the named keys alone, the function keys,
// and the codes that only these keys give with Ctrl.
const std::vector<CodeName>& code_names() {
    static const std::vector<CodeName> names = [] {
        std::vector<CodeName> out;
        auto name_of = [](Key key) {
            for (const KeyName& k : key_names) {
                if (k.key == key) return std::string(k.name);
            }
            return std::string();
        };
        for (const KeyName& k : key_names)
            out.push_back({*keyboard::basic_read(k.key, {}, false), std::string(k.name)});
        for (int n = 1; n <= 10; ++n)
            out.push_back({keys::function_key(n), function_key_name(n)});
        out.push_back({extended(keys::scan::f11), function_key_name(11)});
        out.push_back({extended(keys::scan::f12), function_key_name(12)});
        out.push_back({keys::line_feed, std::string(line_feed_name)});
        out.push_back({keys::ctrl_enter, std::string(ctrl_prefix) + name_of(Key::enter)});
        out.push_back({keys::ctrl_backspace, std::string(ctrl_prefix) + name_of(Key::backspace)});
        out.push_back({keys::ctrl_break, std::string(ctrl_prefix) + std::string(break_name)});
        return out;
    }();
    return names;
}

// The names a key list writes after a modifier, in the order tried: the named keys, Break, the
// function keys, the letters.
const std::vector<std::string>& modified_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const KeyName& k : key_names)
            all.emplace_back(k.name);
        all.emplace_back(break_name);
        for (int n = 1; n <= 12; ++n)
            all.push_back(function_key_name(n));
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            all.emplace_back(1, letter);
        return all;
    }();
    return names;
}

}  // namespace

char hex_digit(unsigned value) {
    return "0123456789ABCDEF"[value & 0xF];
}

std::string hex_byte(unsigned value) {
    return {hex_digit(value >> 4), hex_digit(value)};
}

std::string hex_word(unsigned value) {
    return hex_byte(value >> 8) + hex_byte(value);
}

std::string_view colour_name(int index) {
    return colour_names[static_cast<std::size_t>(index) & 0xF];
}

std::string colour_words(std::uint8_t attribute) {
    return std::string(blinks(attribute) ? "blinking " : "") +
           std::string(colour_name(foreground_of(attribute))) + " on " +
           std::string(colour_name(background_of(attribute)));
}

std::string function_key_name(int n) {
    return "F" + std::to_string(n);
}

std::optional<KeyCode> key_of_name(std::string_view written) {
    const std::string name = lower(written);
    if (auto raw = raw_code(name)) return raw;
    if (name == lower(line_feed_name)) return keys::line_feed;

    std::string_view rest = name;
    Modifiers m = take_modifiers(rest);
    if (rest.empty()) return std::nullopt;
    if (int n = function_number(rest)) return function_key(n, m);
    bool modified = m.shift || m.ctrl || m.alt;

    // The key named, or the key that types the one character on a US keyboard.
    std::optional<Key> key = named_key(rest);
    bool shifted_character = false;
    if (!key && modified && rest.size() == 1) {
        if (auto typing = keyboard::key_typing(static_cast<unsigned char>(rest[0]))) {
            key = typing->key;
            // Its key alone types something else.
            shifted_character = typing->modifiers.shift || typing->modifiers.ctrl;
        }
    }
    if (!key) return std::nullopt;
    // Shift names only the keys that Shift turns into an extended code (Shift+Tab, Shift+F1); a
    // character with Alt is written as its key types it (Alt+1, not Alt+!).
    if (m.alt && shifted_character) return std::nullopt;
    auto code = keyboard::basic_read(*key, m, false);
    if (m.shift && code && character_code(*code) != 0) return std::nullopt;
    return code;
}

std::optional<std::string> key_name(KeyCode code) {
    for (const CodeName& k : code_names()) {
        if (k.code == code) return k.name;
    }
    // A control code with no name of its own: Ctrl with the key of its character 40h on.
    std::uint8_t character = character_code(code);
    if (character >= 0x01 && character < 0x20)
        return std::string(ctrl_prefix) + static_cast<char>('@' + character);
    return std::nullopt;
}

std::optional<std::string> written_name(KeyCode code) {
    if (auto name = key_name(code); name && key_of_name(*name) == code) return name;
    for (std::string_view prefix : {std::string_view(), shift_prefix, ctrl_prefix, alt_prefix}) {
        for (const std::string& name : modified_names()) {
            std::string written = std::string(prefix) + name;
            if (key_of_name(written) == code) return written;
        }
    }
    return std::nullopt;
}

}  // namespace textscreen::names
