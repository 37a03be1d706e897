/*
 * Reads a written list of keys into key codes, each with the time it is due, and writes one code
 * back in the list's notation. parse_key_list() walks the text once: it skips blanks, adds up
 * waits, and takes what remains as a bracketed name or a single UTF-8 character. The first piece
 * it can't read ends the parse with no keys at all.
 */
#include "keyboard/key_list.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "keyboard/pc_keyboard.hpp"
#include "names/names.hpp"
#include "textscreen/utf8.hpp"

namespace textscreen::keyboard {

namespace {

// The key that types a character below 0x80 on a US keyboard.
std::optional<KeyCode> typed_key(char c) {
    // Where char is signed, a byte from 80h on would be negative, so it is made unsigned before it
    // is compared and used as an index.
    auto byte = static_cast<unsigned char>(c);
    if (byte >= ascii_keys.size()) return std::nullopt;
    return ascii_keys[byte];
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
// `malformed` tells a wait that is written wrongly from text that is no wait: the result then
// still holds a length, which covers the text to report.
std::optional<ListedWait> listed_wait(std::string_view list, std::size_t i, bool& malformed) {
    constexpr std::string_view word = "<wait";
    malformed = false;
    std::string_view start = list.substr(i, word.size());
    auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
    };
    // Near the end of the list `start` is shorter than the word; this form of std::equal compares
    // the lengths too and so reads nothing past the end.
    if (!std::equal(start.begin(), start.end(), word.begin(), word.end(), same))
        return std::nullopt;
    std::size_t j = i + word.size();
    // Without a blank after the word, "<wait>" or "<waiting>" is left to be looked up as a key
    // name.
    if (j == list.size() || !is_blank(list[j])) return std::nullopt;
    while (j < list.size() && is_blank(list[j]))
        ++j;
    std::size_t digits = j;
    while (j < list.size() && std::isdigit(static_cast<unsigned char>(list[j])))
        ++j;
    std::uint64_t n = 0;
    auto [end, error] = std::from_chars(list.data() + digits, list.data() + j, n);
    // On overflow from_chars leaves n at 0, which would pass the limit, so its error is tested as
    // well.
    if (j == digits || j == list.size() || list[j] != '>' || error != std::errc{} ||
        n > longest_listed_wait) {
        malformed = true;
        while (j < list.size() && list[j] != '>')
            ++j;
        // With no '>' j stands at the end of the list, and the length must not reach past it.
        return ListedWait{std::min(j + 1, list.size()) - i, 0};
    }
    // "<wait 50>" at i = 0 has its digits at 6 and 7 and '>' at 8: length 9.
    return ListedWait{j + 1 - i, n};
}

}  // namespace

std::optional<std::vector<ListedKey>> parse_key_list(std::string_view list, std::string* bad,
                                                     std::uint64_t* length) {
    std::vector<ListedKey> out;
    // Waits add up from the start of the list: in "a<wait 50>b<wait 20>c" the keys are due at 0,
    // 50 and 70.
    std::uint64_t at = 0;
    auto refuse = [&](std::string_view written) {
        if (bad) *bad = std::string(written);
        return std::nullopt;
    };
    // Each branch moves `i` on by what it has read, or returns.
    for (std::size_t i = 0; i < list.size();) {
        if (is_blank(list[i])) {
            ++i;
            continue;
        }
        bool malformed = false;
        // Tried before the names, since a name ends at a blank and "<wait 50>" would be refused
        // there.
        if (std::optional<ListedWait> wait = listed_wait(list, i, malformed)) {
            if (malformed) return refuse(list.substr(i, wait->length));
            at += wait->milliseconds;
            i += wait->length;
            continue;
        }
        // Otherwise '<' is the character itself, so "<>" is two keys.
        bool starts_name =
            list[i] == '<' && i + 1 < list.size() && !is_blank(list[i + 1]) && list[i + 1] != '>';
        if (starts_name) {
            std::size_t j = i + 1;
            while (j < list.size() && list[j] != '>' && !is_blank(list[j]))
                ++j;
            if (j == list.size() || list[j] != '>') return refuse(list.substr(i, j - i));
            std::string_view written = list.substr(i, j + 1 - i);
            auto code = names::key_of_name(list.substr(i + 1, j - i - 1));
            if (!code) return refuse(written);
            out.push_back({*code, std::string(written), at});
            i = j + 1;
            continue;
        }
        textscreen::Utf8Character character = textscreen::decode_utf8(list, i);
        // A length of 0 would leave `i` where it is and the loop without an end.
        if (character.length == 0) return refuse(list.substr(i, 1));
        std::string_view written = list.substr(i, character.length);
        auto code = character_key(character);
        if (!code) return refuse(written);
        out.push_back({*code, std::string(written), at});
        i += character.length;
    }
    // The total includes waits after the last key; a refused list leaves `length` untouched.
    if (length) *length = at;
    return out;
}

std::string written_key(KeyCode code) {
    // '<' starts a name where something follows it, so it is written by its code.
    char c = static_cast<char>(textscreen::character_code(code));
    // The character must lead back to this very code: the keypad's 4E2Bh has the character '+',
    // but '+' in a list is 0D2Bh, so the keypad's key is written by name or number.
    if (c > ' ' && c < 0x7F && c != '<' && typed_key(c) == code) return std::string(1, c);
    if (auto name = names::written_name(code)) return "<" + *name + ">";
    return "<0x" + names::hex_word(code) + ">";
}

}  // namespace textscreen::keyboard
