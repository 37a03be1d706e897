#include "keyboard/key_list.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "keyboard/pc_keyboard.hpp"
#include "textscreen/keys.hpp"
#include "textscreen/utf8.hpp"

namespace textscreen::keyboard {

namespace {

namespace keys = textscreen::keys;
using keys::extended;

// F11 and F12 as the enhanced keyboard read reports them, plain and with Shift, Ctrl, Alt.
struct EnhancedFunctionKey {
    std::uint8_t plain, shift, ctrl, alt;
};
constexpr std::array<EnhancedFunctionKey, 2> f11_f12 = {{
    {keys::scan::f11, keys::scan::shift_f11, keys::scan::ctrl_f11, keys::scan::alt_f11},
    {keys::scan::f12, keys::scan::shift_f12, keys::scan::ctrl_f12, keys::scan::alt_f12},
}};

// The names a key list reads beside the keyboard's own (keyboard::key_names): longer spellings,
// and Break, which is Ctrl with the Pause key. The codes they give, alone or with Shift, Ctrl or
// Alt, are the keyboard's own (textscreen::keyboard).
struct NamedKey {
    std::string_view name;  // lower case
    Key key;
};
constexpr std::array<NamedKey, 6> other_names = {{
    {"escape", Key::escape},
    {"pageup", Key::page_up},
    {"pagedown", Key::page_down},
    {"insert", Key::insert},
    {"delete", Key::del},
    {"break", Key::pause},
}};

// The key that types a character below 0x80 on a US keyboard.
std::optional<KeyCode> typed_key(char c) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= ascii_keys.size()) return std::nullopt;
    return ascii_keys[byte];
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Every name a key list reads, in lower case: the keyboard's names first.
// Made once: every key is looked up in it.
const std::vector<std::pair<std::string, Key>>& list_names() {
    static const std::vector<std::pair<std::string, Key>> names = [] {
        std::vector<std::pair<std::string, Key>> all;
        for (const auto& k : key_names)
            all.emplace_back(lower(k.name), k.key);
        for (const NamedKey& k : other_names)
            all.emplace_back(k.name, k.key);
        return all;
    }();
    return names;
}

std::optional<Key> named_key(std::string_view name) {
    for (const auto& [written, key] : list_names()) {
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
    return basic_read(static_cast<Key>(static_cast<int>(Key::f1) + n - 1), m, false);
}

std::optional<KeyCode> raw_code(std::string_view name) {
    if (name.size() < 3 || name.size() > 6 || name.substr(0, 2) != "0x") return std::nullopt;
    unsigned value = 0;
    auto [end, error] = std::from_chars(name.data() + 2, name.data() + name.size(), value, 16);
    if (error != std::errc{} || end != name.data() + name.size()) return std::nullopt;
    return static_cast<KeyCode>(value);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The key of one character as written: a character that a key types (typed_character), but the
// blank, which parts the keys of the list.
std::optional<KeyCode> character_key(textscreen::Utf8Character written) {
    if (written.code_point == ' ') return std::nullopt;
    auto code = typed_character(written.code_point);
    if (!code) return std::nullopt;
    return key_of_typed(*code);
}

// A "<wait N>" at `i`: its length in the list and N, or nullopt where `i` starts none.
struct ListedWait {
    std::size_t length;
    std::uint64_t milliseconds;
};
std::optional<ListedWait> listed_wait(std::string_view list, std::size_t i, bool& malformed) {
    constexpr std::string_view word = "<wait";
    malformed = false;
    if (lower(list.substr(i, word.size())) != word) return std::nullopt;
    std::size_t j = i + word.size();
    if (j == list.size() || !is_blank(list[j])) return std::nullopt;
    while (j < list.size() && is_blank(list[j]))
        ++j;
    std::size_t digits = j;
    while (j < list.size() && std::isdigit(static_cast<unsigned char>(list[j])))
        ++j;
    std::uint64_t n = 0;
    auto [end, error] = std::from_chars(list.data() + digits, list.data() + j, n);
    if (j == digits || j == list.size() || list[j] != '>' || error != std::errc{} ||
        n > longest_listed_wait) {
        malformed = true;
        while (j < list.size() && list[j] != '>')
            ++j;
        return ListedWait{std::min(j + 1, list.size()) - i, 0};
    }
    return ListedWait{j + 1 - i, n};
}

}  // namespace

std::optional<KeyCode> key_of_name(std::string_view written) {
    std::string name = lower(written);
    if (auto raw = raw_code(name)) return raw;
    if (name == "lf") return keys::line_feed;  // Ctrl+J, what a terminal's LF gives

    Modifiers m;
    std::string_view rest = name;
    for (auto [prefix, modifier] :
         {std::pair{"shift+", &Modifiers::shift}, std::pair{"ctrl+", &Modifiers::ctrl},
          std::pair{"alt+", &Modifiers::alt}}) {
        std::string_view p = prefix;
        if (std::string_view(name).substr(0, p.size()) == p) {
            m.*modifier = true;
            rest = std::string_view(name).substr(p.size());
        }
    }
    if (rest.empty()) return std::nullopt;
    if (int n = function_number(rest)) return function_key(n, m);
    bool modified = m.shift || m.ctrl || m.alt;

    // The key named, or the key that types the one character on a US keyboard.
    std::optional<Key> key = named_key(rest);
    bool shifted_character = false;
    if (!key && modified && rest.size() == 1) {
        if (auto typing = key_typing(static_cast<unsigned char>(rest[0]))) {
            key = typing->key;
            // Its key alone types something else.
            shifted_character = typing->modifiers.shift || typing->modifiers.ctrl;
        }
    }
    if (!key) return std::nullopt;
    // Shift names only the keys that Shift turns into an extended code (Shift+Tab, Shift+F1); a
    // character with Alt is written as its key types it (Alt+1, not Alt+!).
    if (m.alt && shifted_character) return std::nullopt;
    auto code = basic_read(*key, m, false);
    if (m.shift && code && textscreen::character_code(*code) != 0) return std::nullopt;
    return code;
}

std::optional<std::vector<ListedKey>> parse_key_list(std::string_view list, std::string* bad,
                                                     std::uint64_t* length) {
    std::vector<ListedKey> out;
    std::uint64_t at = 0;
    auto refuse = [&](std::string_view written) {
        if (bad) *bad = std::string(written);
        return std::nullopt;
    };
    for (std::size_t i = 0; i < list.size();) {
        if (is_blank(list[i])) {
            ++i;
            continue;
        }
        bool malformed = false;
        if (std::optional<ListedWait> wait = listed_wait(list, i, malformed)) {
            if (malformed) return refuse(list.substr(i, wait->length));
            at += wait->milliseconds;
            i += wait->length;
            continue;
        }
        bool starts_name =
            list[i] == '<' && i + 1 < list.size() && !is_blank(list[i + 1]) && list[i + 1] != '>';
        if (starts_name) {
            std::size_t j = i + 1;
            while (j < list.size() && list[j] != '>' && !is_blank(list[j]))
                ++j;
            if (j == list.size() || list[j] != '>') return refuse(list.substr(i, j - i));
            std::string_view written = list.substr(i, j + 1 - i);
            auto code = key_of_name(list.substr(i + 1, j - i - 1));
            if (!code) return refuse(written);
            out.push_back({*code, std::string(written), at});
            i = j + 1;
            continue;
        }
        textscreen::Utf8Character character = textscreen::decode_utf8(list, i);
        if (character.length == 0) return refuse(list.substr(i, 1));
        std::string_view written = list.substr(i, character.length);
        auto code = character_key(character);
        if (!code) return refuse(written);
        out.push_back({*code, std::string(written), at});
        i += character.length;
    }
    if (length) *length = at;
    return out;
}

std::string written_key(KeyCode code) {
    // '<' starts a name where something follows it, so it is written by its code.
    char c = static_cast<char>(textscreen::character_code(code));
    if (c > ' ' && c < 0x7F && c != '<' && typed_key(c) == code) return std::string(1, c);
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const auto& named : list_names())
            all.push_back(named.first);
        for (int n = 1; n <= 12; ++n)
            all.push_back("f" + std::to_string(n));
        for (char letter = 'a'; letter <= 'z'; ++letter)
            all.emplace_back(1, letter);
        return all;
    }();
    for (const char* prefix : {"", "shift+", "ctrl+", "alt+"}) {
        for (const std::string& name : names) {
            std::string written = prefix + name;
            if (key_of_name(written) != code) continue;
            // As the names are read back: "<F1>", "<Ctrl+A>", "<PgUp>".
            bool upper = true;
            for (char& ch : written) {
                if (upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                upper = ch == '+';
            }
            return "<" + written + ">";
        }
    }
    char raw[16];
    std::snprintf(raw, sizeof raw, "<0x%04X>", static_cast<unsigned>(code));
    return raw;
}

}  // namespace textscreen::keyboard
