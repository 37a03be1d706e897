// A list of keys, written as a reader would (the snapshot tool's --keys, a page's lesson link): "a
// B 5 <Space> <F1> <Ctrl+A> <0x1E61>".
//
// - A printable character is the key that types it on a US keyboard ("a" is 0x1E61, "A" 0x1E41);
//   a character that code page 437 holds at 80h to FFh ("é", "░") is scan code 0 with that code.
// - A name in angle brackets (names::key_of_name), case-insensitive: <Enter> <LF> <Tab> <BackSpace>
// <Esc> <Space>,
//   <F1> to <F12>, <Up> <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del>, one of
//   Shift+, Ctrl+ or Alt+ before a key that has a code with it (<Shift+F1>, <Ctrl+Left>,
//   <Alt+A>, <Ctrl+A> to <Ctrl+Z>, <Shift+Tab>, <Ctrl+Break> ...), or a raw code <0x1E61>.
// - Blanks separate keys and are not keys themselves (<Space> is). A '<' with a blank, '>' or
//   the end after it is the '<' key; any other '<' starts a name.
// - <wait N> (N milliseconds, digits, case-insensitive) is no key: the list is a timeline, its
//   keys arriving at their times, and each <wait N> puts N milliseconds between the keys before
//   it and those after it. "a <wait 500> b": a at 0, b at 500 ms; the list's length is the sum
//   of its waits, trailing ones included.
//
// The codes are those of the keyboard's basic read, except F11 and F12 (0x8500, 0x8600) and
// their Shift, Ctrl and Alt forms, which only the enhanced read reports: a virtual PC delivers
// them so that a picture can show what a program does with them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textscreen/textscreen.hpp"

namespace textscreen::keyboard {

struct ListedKey {
    KeyCode code;
    std::string text;      // as written in the list: "a", "<F1>"
    std::uint64_t at = 0;  // the milliseconds of the waits before it
};

// The longest wait one <wait N> may be: a day.
inline constexpr std::uint64_t longest_listed_wait = 86'400'000;

// The keys of a list in order; nullopt on the first key that is not one, written as it stands in
// the list ("<Foo>", "ł", "<wait 5s>") into `bad`. `length`, where given, receives the sum of
// the list's waits in milliseconds.
std::optional<std::vector<ListedKey>> parse_key_list(std::string_view list, std::string* bad,
                                                     std::uint64_t* length = nullptr);

// A key as a list writes it, the list read back giving the same code: the character that types
// it ("a", "A", "!"), else its name as the traces write it (names::written_name: "<F1>",
// "<Ctrl+A>", "<Space>", "<PgUp>"), else its raw code ("<0x333C>" for '<', which would start a
// name).
std::string written_key(KeyCode code);

}  // namespace textscreen::keyboard
