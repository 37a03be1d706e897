#include "terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "printable.hpp"
#include "table_case.hpp"
#include "terminal/timed_decoder.hpp"

using textscreen::KeyCode;
using textscreen::terminal::KeyDecoder;
using textscreen::terminal::TimedDecoder;

namespace {

using Keys = std::vector<KeyCode>;

// The bytes read from the terminal, and the keys they make.
using Case = TableCase<std::string, Keys>;

// The bytes fed in pieces that end at `splits`, then the Esc delay passing with no byte.
Keys decode(std::string_view bytes, const std::vector<std::size_t>& splits = {}) {
    KeyDecoder decoder;
    Keys keys;
    std::size_t from = 0;
    for (std::size_t to : splits) {
        decoder.feed(bytes.substr(from, to - from), keys);
        from = to;
    }
    decoder.feed(bytes.substr(from), keys);
    decoder.timeout(keys);
    EXPECT_FALSE(decoder.pending()) << "bytes held after a timeout";
    return keys;
}

std::string nul(std::string_view rest = {}) {
    return std::string(1, '\0') + std::string(rest);
}

// Each row is decoded as one read followed by the Esc delay passing.
const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        // Printable characters with the scan code of their key on a US keyboard.
        {"abcdefghijklm",
         {0x1E61, 0x3062, 0x2E63, 0x2064, 0x1265, 0x2166, 0x2267, 0x2368, 0x1769, 0x246A, 0x256B,
          0x266C, 0x326D}},
        {"nopqrstuvwxyz",
         {0x316E, 0x186F, 0x1970, 0x1071, 0x1372, 0x1F73, 0x1474, 0x1675, 0x2F76, 0x1177, 0x2D78,
          0x1579, 0x2C7A}},
        {"AMQZ", {0x1E41, 0x324D, 0x1051, 0x2C5A}},
        {"1234567890-=",
         {0x0231, 0x0332, 0x0433, 0x0534, 0x0635, 0x0736, 0x0837, 0x0938, 0x0A39, 0x0B30, 0x0C2D,
          0x0D3D}},
        {"!@#$%^&*()_+",
         {0x0221, 0x0340, 0x0423, 0x0524, 0x0625, 0x075E, 0x0826, 0x092A, 0x0A28, 0x0B29, 0x0C5F,
          0x0D2B}},
        {"[]{}\\|;:'\"`~",
         {0x1A5B, 0x1B5D, 0x1A7B, 0x1B7D, 0x2B5C, 0x2B7C, 0x273B, 0x273A, 0x2827, 0x2822, 0x2960,
          0x297E}},
        {",.<>/? ", {0x332C, 0x342E, 0x333C, 0x343E, 0x352F, 0x353F, 0x3920}},

        // Control bytes.
        {"\r", {0x1C0D}},
        {"\n", {0x240A}},
        {"\t", {0x0F09}},
        {"\x7f", {0x0E08}},
        {"\b", {0x0E08}},
        {nul(), {0x0300}},
        {"\x1c\x1d\x1e\x1f", {0x2B1C, 0x1B1D, 0x071E, 0x0C1F}},
        {"\x01\x02\x03\x04\x05\x06\x07\x0b\x0c\x0e\x0f",
         {0x1E01, 0x3002, 0x2E03, 0x2004, 0x1205, 0x2106, 0x2207, 0x250B, 0x260C, 0x310E, 0x180F}},
        {"\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a",
         {0x1910, 0x1011, 0x1312, 0x1F13, 0x1414, 0x1615, 0x2F16, 0x1117, 0x2D18, 0x1519, 0x2C1A}},

        // Esc on its own. ESC ESC is Alt+Esc, which the basic read does not deliver, or Alt
        // with the key of the sequence that follows.
        {"\x1b", {0x011B}},
        {"\x1b\x1b", {}},
        {"\x1b\x1b\x1b", {0x011B}},
        {"\x1b\x1b[A\x1b\x1b[1;2A\x1b\x1b[3~", {}},
        {"\x1b\x1bOP\x1b\x1b[15~\x1b\x1b[[A", {0x6800, 0x6C00, 0x3B00}},
        {"\x1b\x1b"
         "a",
         {0x1E61}},

        // F1 to F10 in every form.
        {"\x1bOP\x1bOQ\x1bOR\x1bOS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
        {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
        {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
        {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         {0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400}},
        {"\x1b[16~\x1b[22~", {}},

        // F11 and F12: consumed, never delivered, whatever the modifiers.
        {"\x1b[23~\x1b[24~", {}},
        {"\x1b[23;2~\x1b[24;3~\x1b[23;5~\x1b[24;6~"
         "a",
         {0x1E61}},

        // The cursor pad.
        {"\x1b[A\x1b[B\x1b[C\x1b[D", {0x4800, 0x5000, 0x4D00, 0x4B00}},
        {"\x1bOA\x1bOB\x1bOC\x1bOD", {0x4800, 0x5000, 0x4D00, 0x4B00}},
        {"\x1b[H\x1b[1~\x1bOH\x1b[7~", {0x4700, 0x4700, 0x4700, 0x4700}},
        {"\x1b[F\x1b[4~\x1bOF\x1b[8~", {0x4F00, 0x4F00, 0x4F00, 0x4F00}},
        {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x5200, 0x5300, 0x4900, 0x5100}},
        {"\x1b[Z", {0x0F00}},

        // Modifiers on function keys.
        {"\x1b[1;2P\x1b[1;2Q\x1b[1;2R\x1b[1;2S", {0x5400, 0x5500, 0x5600, 0x5700}},
        {"\x1b[11;2~\x1b[14;2~\x1b[15;2~\x1b[17;2~\x1b[21;2~",
         {0x5400, 0x5700, 0x5800, 0x5900, 0x5D00}},
        {"\x1b[1;5P\x1b[1;5S\x1b[15;5~\x1b[21;5~", {0x5E00, 0x6100, 0x6200, 0x6700}},
        {"\x1b[1;3P\x1b[1;3Q\x1b[17;3~\x1b[21;3~", {0x6800, 0x6900, 0x6D00, 0x7100}},
        {"\x1b[1;1P\x1b[15;1~\x1b[1;1A\x1b[3;1~", {0x3B00, 0x3F00, 0x4800, 0x5300}},

        // Modifiers on the cursor pad: Shift gives the plain key, Ctrl has six codes.
        {"\x1b[1;2A\x1b[1;2B\x1b[1;2C\x1b[1;2D", {0x4800, 0x5000, 0x4D00, 0x4B00}},
        {"\x1b[1;2H\x1b[1;2F\x1b[2;2~\x1b[3;2~\x1b[5;2~\x1b[6;2~",
         {0x4700, 0x4F00, 0x5200, 0x5300, 0x4900, 0x5100}},
        {"\x1b[1;5D\x1b[1;5C\x1b[1;5F\x1b[6;5~\x1b[1;5H\x1b[5;5~",
         {0x7300, 0x7400, 0x7500, 0x7600, 0x7700, 0x8400}},
        {"\x1b[4;5~\x1b[8;5~\x1b[1;5~\x1b[7;5~", {0x7500, 0x7500, 0x7700, 0x7700}},

        // Keys whose modified codes the basic read does not deliver: dropped.
        {"\x1b[1;5A\x1b[1;5B\x1b[2;5~\x1b[3;5~", {}},
        {"\x1b[1;3A\x1b[1;3D\x1b[1;3H\x1b[1;3F\x1b[2;3~\x1b[3;3~\x1b[5;3~\x1b[6;3~", {}},
        {"\x1b[1;9P\x1b[1;17A\x1b[1;33~\x1b[1;0A", {}},  // Super, Hyper, Meta, no modifier
        // Two modifiers: Alt goes before Ctrl, Ctrl before Shift, as in the PC's handler.
        {"\x1b[1;4P\x1b[1;6P\x1b[1;7P\x1b[1;8P\x1b[15;6~",
         {0x6800, 0x5E00, 0x6800, 0x6800, 0x6200}},
        {"\x1b[1;6D\x1b[1;4A\x1b[1;7C\x1b[5;6~\x1b[1;6A", {0x7300, 0x8400}},
        {"\x1b[1;2Z\x1b[1;5Z", {}},

        // Alt with a letter, a digit, '-' or '='.
        {"\x1b"
         "a\x1bQ\x1bz\x1bM",
         {0x1E00, 0x1000, 0x2C00, 0x3200}},
        {"\x1b"
         "1\x1b"
         "9\x1b"
         "0\x1b-\x1b=",
         {0x7800, 0x8000, 0x8100, 0x8200, 0x8300}},
        // Alt goes before Shift and Ctrl: ESC A and ESC ^A are Alt+A, ESC ! Alt+1. Alt+Space
        // is the space; other keys with Alt give nothing, and the next key is unharmed.
        {"\x1b!\x1b \x1b/\x1b~"
         "a",
         {0x7800, 0x3920, 0x1E61}},
        {"\x1b\x01\x1b\r\x1b\t\x1b\x7f\x1b;\x1b'\x1b,\x1b`"
         "a",
         {0x1E00, 0x1E61}},
        {"\x1b\xc3\xb9\x1b\xe2\x82\xac"
         "a",
         {0x1E61}},

        // The keypad in application mode (xterm, whatever NumLock says): NumLock's digits and
        // the keypad's own symbols and Enter; with Alt (ESC ESC O x) nothing.
        {"\x1bOq\x1bOx\x1bOu\x1bOp\x1bOn\x1bOk\x1bOm\x1bOj\x1bOo\x1bOM",
         {0x4F31, 0x4838, 0x4C35, 0x5230, 0x532E, 0x4E2B, 0x4A2D, 0x372A, 0x352F, 0x1C0D}},
        {"\x1b\x1bOq\x1b\x1bOx\x1bOX\x1bOl", {}},

        // Alt with Shift as an ESC prefix starts a terminal string (DCS, SOS, APC, PM): typed,
        // it is read as the keys it came from once no string follows.
        {"\x1bP\x1bX\x1b_\x1b^\x1b]", {0x1900, 0x2D00, 0x8200, 0x7D00}},

        // xterm's modifyOtherKeys (level 2): CSI 27 ; modifiers ; character ~.
        {"\x1b[27;5;13~\x1b[27;2;13~\x1b[27;3;13~", {0x1C0A, 0x1C0D}},
        {"\x1b[27;5;9~\x1b[27;2;9~", {0x0F00}},
        {"\x1b[27;2;65~\x1b[27;2;33~\x1b[27;2;32~\x1b[27;2;233~", {0x1E41, 0x0221, 0x3920, 0x0082}},
        {"\x1b[27;5;49~\x1b[27;5;50~\x1b[27;5;51~\x1b[27;5;54~\x1b[27;5;57~\x1b[27;5;48~",
         {0x0300, 0x071E}},
        {"\x1b[27;5;45~\x1b[27;5;61~\x1b[27;5;127~\x1b[27;5;8~", {0x0C1F, 0x0E7F, 0x0E7F}},
        {"\x1b[27;5;97~\x1b[27;6;65~\x1b[27;3;97~\x1b[27;7;97~\x1b[27;4;65~",
         {0x1E01, 0x1E01, 0x1E00, 0x1E00, 0x1E00}},
        {"\x1b[27;5;32~\x1b[27;3;32~\x1b[27;6;33~\x1b[27;3;49~", {0x3920, 0x3920, 0x7800}},
        {"\x1b[27;9;97~\x1b[27;3;249~\x1b[27;5~\x1b[27;5;13;1~\x1b[27;5;13:1~"
         "a",
         {0x1E61}},
        // Control characters that no key of their own types: nothing.
        {"\x1b[27;1;0~\x1b[27;5;0~\x1b[27;2;1~\x1b[27;3;31~"
         "a",
         {0x1E61}},

        // The kitty keyboard protocol, disambiguated (flags 1): CSI code ; modifiers u.
        {"\x1b[27u\x1b[27;3u\x1b[27;5u", {0x011B, 0x011B}},
        {"\x1b[97;5u\x1b[97;3u\x1b[97;6u\x1b[97;7u\x1b[99;5u",
         {0x1E01, 0x1E00, 0x1E01, 0x1E00, 0x2E03}},
        {"\x1b[13;5u\x1b[13;2u\x1b[13;3u\x1b[9;2u\x1b[9;5u", {0x1C0A, 0x1C0D, 0x0F00}},
        {"\x1b[127;5u\x1b[127;3u\x1b[32;3u\x1b[32;5u\x1b[49;3u\x1b[61;3u",
         {0x0E7F, 0x3920, 0x3920, 0x7800, 0x8300}},
        {"\x1b[97;9u\x1b[97;17u\x1b[97;33u\x1b[97;0u\x1b[1;5u\x1b[0u"
         "a",
         {0x1E61}},
        {"\x1b[97;69u\x1b[97;133u\x1b[97;197u", {0x1E01, 0x1E01, 0x1E01}},  // Caps Lock, NumLock
        // Event types other than press (1), repeat (2) and release (3): dropped.
        {"\x1b[97;1:0u\x1b[97;1:4u\x1b[97;1:999u\x1b[13;5:0u\x1b[1;1:4A\x1b[15;1:0~"
         "b",
         {0x3062}},
        // F1 to F4 without a parameter; a cursor-position report (CSI row ; column R) is none.
        {"\x1b[P\x1b[Q\x1b[R\x1b[S\x1b[1;2R\x1b[1;5S",
         {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x5600, 0x6100}},
        {"\x1b[25;80R\x1b[2;1R\x1b[12;40R"
         "a",
         {0x1E61}},
        // CSI 1 ; m R is F3 with modifiers, never a report: the program never asks for the
        // cursor's position, and a report for row 1 has the same bytes as Ctrl+F3.
        {"\x1b[1;5R\x1b[1;3R\x1b[1;1R", {0x6000, 0x6A00, 0x3D00}},

        // The kitty keyboard protocol with every key as a sequence, press, repeat and release
        // events, alternate keys and the text (flags 31). Releases and modifier keys alone give
        // nothing.
        {"\x1b[97;;97u\x1b[97;1:3u", {0x1E61}},
        {"\x1b[97;1:2;97u\x1b[97;1:2;97u\x1b[97;1:3u", {0x1E61, 0x1E61}},
        {"\x1b[57441;2u\x1b[97:65;2;65u\x1b[97:65;2:3u\x1b[57441;1:3u", {0x1E41}},
        {"\x1b[97:65;65;65u\x1b[49:33;2;33u\x1b[32;;32u", {0x1E41, 0x0221, 0x3920}},
        {"\x1b[57442;5u\x1b[99;5u\x1b[99;5:3u\x1b[57442;1:3u", {0x2E03}},
        {"\x1b[57443;3u\x1b[97;3u\x1b[97;3:3u\x1b[57443;1:3u", {0x1E00}},
        {"\x1b[57441;2u\x1b[57441;1:3u\x1b[57447;2u\x1b[57448;5u\x1b[57449;3u\x1b[57449;1:3u"
         "\x1b[57358;65u\x1b[57360;129u\x1b[57359u\x1b[57444;9u",
         {}},
        {"\x1b[13u\x1b[13;1:3u\x1b[9u\x1b[127u\x1b[27u\x1b[27;1:3u",
         {0x1C0D, 0x0F09, 0x0E08, 0x011B}},
        // The user's layout: the key by its place on a US keyboard, the character as typed.
        {"\x1b[249::39;;249u\x1b[97::113;;97u\x1b[1089::99;5u\x1b[8364::101;;8364u",
         {0x2897, 0x1061, 0x2E03}},
        {"\x1b[64::50;;64u\x1b[233::50;;233u", {0x0340, 0x0382}},  // AltGr, Italian e-acute
        // A key of no US position: its text, or without one its character, with Shift its
        // shifted character; a character outside code page 437 gives nothing.
        {"\x1b[233;u\x1b[233;1:3u\x1b[233:201;2u\x1b[249;5u\x1b[8364u", {0x0082, 0x0090}},
        {"\x1b[57399;129;9731u\x1b[1234;;233u", {0x0082}},
        // The keypad as keys of its own: with NumLock the digits, without it the functions.
        {"\x1b[57399;129;48u\x1b[57407;129;56u\x1b[57407;129u\x1b[57409;129;46u",
         {0x5230, 0x4838, 0x4838, 0x532E}},
        {"\x1b[57419u\x1b[57420u\x1b[57417u\x1b[57418u\x1b[57423u\x1b[57424u\x1b[57421u"
         "\x1b[57422u\x1b[57425u\x1b[57426u\x1b[57427u",
         {0x4800, 0x5000, 0x4B00, 0x4D00, 0x4700, 0x4F00, 0x4900, 0x5100, 0x5200, 0x5300}},
        {"\x1b[57419;130u\x1b[57423;5u\x1b[57424;5u", {0x4800, 0x7700, 0x7500}},  // Shift, Ctrl
        {"\x1b[57410;;47u\x1b[57411;;42u\x1b[57412;;45u\x1b[57413;;43u\x1b[57414u\x1b[57414;5u",
         {0x352F, 0x372A, 0x4A2D, 0x4E2B, 0x1C0D, 0x1C0A}},
        {"\x1b[57415;;61u\x1b[57416;;44u\x1b[57376u"
         "a",
         {0x0D3D, 0x332C, 0x1E61}},  // keypad = and , (no PC key) type; F13 gives nothing
        // The grey keys and the function keys in their legacy forms, with events.
        {"\x1b[A\x1b[1;1:3A\x1b[1;1:2A\x1b[1;5D\x1b[1;5:3D", {0x4800, 0x4800, 0x7300}},
        {"\x1b[P\x1b[1;1:3P\x1b[15~\x1b[15;1:3~\x1b[23~\x1b[23;1:3~\x1b[2;1:3~", {0x3B00, 0x3F00}},
        // The Alt+keypad entry: Alt held while keypad digits are pressed gives, when Alt is
        // released, the number mod 256 with scan code 0; with NumLock on or off, either Alt.
        {"\x1b[57443;131u\x1b[57405;131u\x1b[57405;131:3u\x1b[57404;131u\x1b[57404;131:3u"
         "\x1b[57443;129:3u",
         {0x0041}},
        {"\x1b[57443;3u\x1b[57420;3u\x1b[57420;3:3u\x1b[57427;3u\x1b[57427;3:3u\x1b[57427;3u"
         "\x1b[57427;3:3u\x1b[57443;1:3u",
         {0x00FF}},
        {"\x1b[57449;3u\x1b[57402;3u\x1b[57401;3u\x1b[57400;3u\x1b[57449;1:3u"
         "\x1b[57443;3u\x1b[57399;3u\x1b[57443;1:3u",
         {0x0041}},  // 321 mod 256; then 0, which gives nothing
        {"\x1b[57443;3u\x1b[57443;1:3u\x1b[57443;3u\x1b[57406;3u\x1b[57443;1:3u", {0x0007}},

        // Terminal strings: dropped whole up to BEL or ST, however long.
        {"\x1b]11;rgb:0000/0000/0000\x07"
         "a",
         {0x1E61}},
        {"\x1b]11;rgb:ffff/ffff/ffff\x1b\\"
         "b\x1b]0;citt\xc3\xa0\x07",
         {0x3062}},
        {"\x1bP>|XTerm(379)\x1b\\\x1bP1$r0m\x1b\\\x1b_Gi=1;OK\x1b\\\x1b^pm\x1b\\\x1bXsos\x1b\\"
         "c",
         {0x2E63}},
        {"\x1b]52;c;" + std::string(300, 'x') + "\x07" + "d", {0x2064}},
        // A string broken off by a control byte or ESC, or not ended, was typed: its keys.
        {"\x1b]a\r\x1b]b\x1b[A\x1bPq", {0x1E61, 0x1C0D, 0x3062, 0x4800, 0x1900, 0x1071}},
        {"\x1b]" + std::string(30, 'x'), {}},  // too long to have been typed: the terminal's

        // Replies to queries: never keys.
        {"\x1b[?65;1;2;6;9;15;16;17;18;21;22;28;29c\x1b[>41;379;0c\x1b[?31u\x1b[?1036;1$y"
         "a",
         {0x1E61}},
        {"\x1bP1$r2 q\x1b\\\x1bP0$r\x1b\\"
         "a",
         {0x1E61}},

        // The 8-bit forms of CSI, SS3 and the strings, as their ESC forms: keys and replies as
        // those give, and a string of them, never typed, is dropped even where it breaks off.
        {"\x9b?64;1c\x9b>41;379;0c\x9b?31u"
         "a",
         {0x1E61}},
        {"\x9b"
         "A\x8fP\x9b"
         "1;5D\x9b"
         "15~",
         {0x4800, 0x3B00, 0x7300, 0x3F00}},
        {"\x90"
         "1$r2 q\x9c\x9d"
         "0;t\x07\x9f"
         "Gi\x1b\\\x9e"
         "pm\x9c\x98"
         "s\x9c"
         "a",
         {0x1E61}},
        {"\x9d"
         "ab\rc\x90q",
         {0x1C0D, 0x2E63}},

        // Characters of code page 437 from UTF-8.
        {"\xc3\xb9\xc2\xb0\xc3\xa9", {0x0097, 0x00F8, 0x0082}},
        {"\xc3\x87\xc2\xa0\xe2\x96\x91\xe2\x94\x80\xce\xb1",
         {0x0080, 0x00FF, 0x00B0, 0x00C4, 0x00E0}},
        // Outside the code page, or its glyphs for control codes and DEL: dropped.
        {"\xe2\x82\xac\xf0\x9f\x98\x80\xc2\x85"
         "a",
         {0x1E61}},
        {"\xe2\x98\xba\xe2\x86\x90\xe2\x8c\x82\xe2\x97\x8b\xe2\x99\xaa"
         "a",
         {0x1E61}},
        // Invalid UTF-8 never gives a key; decoding picks up at the next byte that can start one.
        {"\x80\xbf\xc0\x80\xc1\xbf\xf5\x80\xfe\xff"
         "a",
         {0x1E61}},
        // Overlong forms, among them of u-grave (U+00F9), which the code page holds.
        {"\xe0\x80\xaf\xf0\x80\x80\xaf\xc0\xb9\xe0\x83\xb9\xf0\x80\x83\xb9"
         "a",
         {0x1E61}},
        {"\xed\xa0\x80\xed\xbf\xbf"
         "a",
         {0x1E61}},  // surrogates
        {"\xf4\x90\x80\x80"
         "a",
         {0x1E61}},  // past U+10FFFF
        {"\xc3"
         "a\xe2\x82"
         "b\xf0\x9f\x98"
         "c",
         {0x1E61, 0x3062, 0x2E63}},
        {"\xc3\xc3\xb9\x80\xc3\xb9", {0x0097, 0x0097}},
        {"\xc3\r\xe2\x1b[A", {0x1C0D, 0x4800}},
        {"\xc3", {}},
        {"\xf0\x9f\x98", {}},

        // Unknown sequences: dropped whole.
        {"\x1b[E\x1b[G\x1b[I\x1b[O"
         "a",
         {0x1E61}},
        {"\x1b[?1;2c\x1b[>0;95;0c"
         "a",
         {0x1E61}},
        {"\x1b[97;5:3u\x1b[27;5;9~\x1b[1;2:3A"
         "a",
         {0x1E61}},
        {"\x1b[25~\x1b[34~\x1b[a\x1bOa\x1b[11^\x1b[2@"
         "a",
         {0x1E61}},
        {"\x1b[<0;10;5M\x1b[1 q\x1b[2A\x1b[~\x1b[0~"
         "a",
         {0x1E61}},
        {"\x1bOZ\x1bOX\x1bO2P\x1bO1;2A\x1b[[F\x1b[[1\x1bOE"
         "a",
         {0x1E61}},
        {"\x1b[99999999999999999999999999~\x1b[1;99999999999999999999A"
         "a",
         {0x1E61}},
        // Known keys spoilt by an intermediate byte or a third parameter.
        {"\x1b[ A\x1b[3$~\x1b[1;5 D\x1b[1;;5D\x1b[5;2;~"
         "a",
         {0x1E61}},
        {"\x1b[200~hi\x1b[201~", {0x2368, 0x1769}},
        {"\x1b[1[A", {0x1E41}},  // '[' after a parameter is a final byte, not ESC [ [

        // A sequence broken off: a control byte is a key, ESC starts afresh, a byte of 0x80 and
        // above is UTF-8 input.
        {"\x1b[1;\r\x1b[1\x03\x1bO\t\x1b[[\n", {0x1C0D, 0x2E03, 0x0F09, 0x240A}},
        {"\x1b[1;\x1b[B\x1b[\x1b", {0x5000, 0x011B}},
        {"\x1b[1\xc3\xb9\x1bO\xc3\xa9\x1b[\x80"
         "a",
         {0x0097, 0x0082, 0x1E61}},
        {"\x1b[1\x7f", {0x0E08}},
        {"\x1b[\x1bO\x1b[1;5", {}},
        {nul("\x1b[") + nul(), {0x0300, 0x0300}},
    };
    return table;
}

TEST(KeyDecoder, DecodesEachSequenceToItsPcKey) {
    for_each_row(cases(), [](const Case& c) { EXPECT_EQ(decode(c.input), c.expected); });
}

TEST(KeyDecoder, SplitReadsGiveTheSameKeys) {
    for_each_row(cases(), [](const Case& c) {
        std::vector<std::size_t> each_byte;
        for (std::size_t i = 1; i < c.input.size(); ++i)
            each_byte.push_back(i);
        EXPECT_EQ(decode(c.input, each_byte), c.expected) << "one byte at a time";
        for (std::size_t split = 0; split <= c.input.size(); ++split) {
            EXPECT_EQ(decode(c.input, {split}), c.expected) << "split at " << split;
        }
    });
}

// A timeout comes only when no byte came within the Esc delay, so it may stand only between
// reads; one comes between each piece and after the last.
TEST(KeyDecoder, TimeoutSettlesWhatIsHeld) {
    // The reads, each followed by the Esc delay passing, and the keys they make.
    using TimedCase = TableCase<std::vector<std::string>, Keys>;
    const TimedCase table[] = {
        {{"\x1b", "[A"}, {0x011B, 0x1A5B, 0x1E41}},
        {{"\x1b", "a"}, {0x011B, 0x1E61}},
        {{"\x1b", "\x1b"}, {0x011B, 0x011B}},
        {{"\x1b[", "A"}, {0x1E41}},
        {{"\x1bO", "P"}, {0x1950}},
        {{"\x1b[[", "A"}, {0x1E41}},
        {{"\x1b[1;", "5D"}, {0x0635, 0x2044}},
        {{"\xc3", "\xb9"}, {}},
        {{"\xe2\x82",
          "\xac"
          "a"},
         {0x1E61}},
        {{"a", "", "b"}, {0x1E61, 0x3062}},
        {{"\x1b\x1b", "a"}, {0x1E61}},
        // A string that stays open past the delay was typed: its keys, then the next ones.
        {{"\x1b]ab", "c\x07"}, {0x1E61, 0x3062, 0x2E63, 0x2207}},
        {{"\x1bP", "q"}, {0x1900, 0x1071}},
        {{"\x1b]" + std::string(30, 'x'), "a"}, {0x1E61}},
    };
    for_each_row(table, [](const TimedCase& c) {
        KeyDecoder decoder;
        Keys keys;
        for (const std::string& read : c.input) {
            decoder.feed(read, keys);
            decoder.timeout(keys);
        }
        EXPECT_EQ(keys, c.expected);
        EXPECT_FALSE(decoder.pending());
    });
}

TEST(KeyDecoder, PendingWhileBytesAwaitTheNextByteOrATimeout) {
    // The bytes read, and whether the decoder holds some of them afterwards.
    using PendingCase = TableCase<std::string, bool>;
    const PendingCase table[] = {
        {"", false},
        {"a", false},
        {"\x1b", true},
        {"\x1b[", true},
        {"\x1b[1;5", true},
        {"\x1bO", true},
        {"\x1b[[", true},
        {"\x1b\xc3", true},
        {"\xc3", true},
        {"\xf0\x9f\x98", true},
        {"\x1b[A", false},
        {"\x1b[24~", false},
        {"\x1b[?1;2c", false},
        {"\x80", false},
        {"\x1bz", false},
        {"\x1b]0;t", true},
        {"\x1b]0;t\x1b", true},
        {"\x1b]0;t\x07", false},
        {"\x1b\x1b", true},
        {"\x1b[27u", false},
    };
    for_each_row(table, [](const PendingCase& c) {
        KeyDecoder decoder;
        Keys keys;
        decoder.feed(c.input, keys);
        EXPECT_EQ(decoder.pending(), c.expected);
    });
}

// A reply is known by its shape from its first bytes on: the firmware then waits for the rest
// however slowly it comes.
TEST(KeyDecoder, AReplyIsOpenFromItsShape) {
    // The bytes read, and whether they are the start of a reply.
    using ReplyShapeCase = TableCase<std::string, bool>;
    const ReplyShapeCase table[] = {
        {"\x1b[?", true},
        {"\x1b[?64;1", true},
        {"\x1b[>41;", true},
        {"\x9b?6", true},
        {"\x1bP1$r", true},
        {"\x1bP0$r2 q\x1b", true},
        {"\x90"
         "1$r2",
         true},
        {"\x1b[?64;1c", false},
        {"\x1b", false},
        {"\x1b[", false},
        {"\x1b[1;5", false},
        {"\x1b[<0;1", false},
        {"\x1bP1$", false},
        {"\x1bP2$r", false},
        {"\x1bPq", false},
        {"\x1b]1$r", false},
        {"\x1bO", false},
    };
    for_each_row(table, [](const ReplyShapeCase& c) {
        KeyDecoder decoder;
        Keys keys;
        decoder.feed(c.input, keys);
        EXPECT_EQ(decoder.reply_open(), c.expected);
        EXPECT_TRUE(keys.empty());
    });
}

// Where the firmware has made BackSpace send DEL, BS is Ctrl+BackSpace; elsewhere BackSpace.
TEST(KeyDecoder, BsIsCtrlBackSpaceWhereBackSpaceSendsDel) {
    // Rows of {BS is Ctrl+BackSpace, the keys of BS, DEL and ESC BS}.
    using BsCase = TableCase<bool, Keys>;
    const BsCase table[] = {{false, {0x0E08, 0x0E08}}, {true, {0x0E7F, 0x0E08}}};
    for_each_row(table, [](const BsCase& c) {
        KeyDecoder decoder;
        decoder.set_bs_is_ctrl_backspace(c.input);
        Keys keys;
        decoder.feed("\b\x7f\x1b\b", keys);
        EXPECT_EQ(keys, c.expected);
    });
}

// The answers to the firmware's queries are kept for it, whole or in pieces.
TEST(KeyDecoder, KeepsTheRepliesToQueries) {
    using textscreen::terminal::TerminalReplies;
    using ReplyCase = TableCase<std::string, TerminalReplies>;
    const ReplyCase table[] = {
        {"", {}},
        {"\x1b[?0u\x1b[>1;4000;19c\x1b[?62;c", {0, 1, true, {}}},  // kitty, nothing pushed yet
        {"\x1b[?31u", {31, {}, false, {}}},
        {"\x1b[>41;379;0c\x1b[?65;1;2;6;9;15;16;17;18;21;22;28;29c", {{}, 41, true, {}}},  // xterm
        {"\x1b[>84;0;0c\x1b[?1;2c", {{}, 84, true, {}}},                                   // tmux
        {"\x1b[?6c", {{}, {}, true, {}}},  // the Linux console
        {"\x1b[?u\x1b[>c\x1b[?c", {0, 0, true, {}}},
        {"a\x1b[?1;2", {}},
        // The cursor style, from DECRQSS for DECSCUSR: either Ps, 7-bit or 8-bit.
        {"\x1bP1$r2 q\x1b\\", {{}, {}, false, 2}},
        {"\x90"
         "0$r4 q\x9c",
         {{}, {}, false, 4}},
        {"\x1bP0$r\x1b\\\x1bP1$r q\x1b\\\x1bP1$r123 q\x1b\\\x1bP1$r0m\x1b\\", {}},
    };
    for_each_row(table, [](const ReplyCase& c) {
        for (std::size_t split = 0; split <= c.input.size(); ++split) {
            KeyDecoder decoder;
            Keys keys;
            decoder.feed(c.input.substr(0, split), keys);
            decoder.feed(c.input.substr(split), keys);
            EXPECT_TRUE(decoder.replies() == c.expected) << "split at " << split;
        }
    });
}

// However long a sequence runs, nothing of it is kept or leaks, and the next key comes through.
TEST(KeyDecoder, OverlongSequencesAreDroppedAndDecodingRecovers) {
    const std::string digits(100000, '1');
    const Case table[] = {
        {"\x1b[" + digits + "A" + "a", {0x1E61}},
        {"\x1b[" + std::string(5000, ';') + "~b", {0x3062}},
        {"\x1b[" + std::string(5000, ' ') + "q" + "c", {0x2E63}},
        {"\x1bO" + digits + "P" + "d", {0x2064}},
        {"\x1b[" + digits, {}},
        {"\x1b[" + digits + "\x1b[B", {0x5000}},
    };
    // The row's input is too long for a message: the row number and its start say which it is.
    for (std::size_t row = 0; row < std::size(table); ++row) {
        const Case& c = table[row];
        KeyDecoder decoder;
        Keys keys;
        for (std::size_t i = 0; i < c.input.size(); i += 7)
            decoder.feed(c.input.substr(i, 7), keys);
        decoder.timeout(keys);
        EXPECT_EQ(keys, c.expected)
            << "row " << row << ", input " << printable(c.input.substr(0, 12)) << "... ("
            << c.input.size() << " bytes)";
    }

    // Up to the limit a sequence is read; one byte more and it is dropped.
    const std::size_t limit = KeyDecoder::max_parameter_bytes;
    const std::string ctrl_left = std::string(limit - 3, '0') + "1;5";  // Ctrl+Left, padded
    EXPECT_EQ(decode("\x1b[" + ctrl_left + "D"), Keys{0x7300});
    EXPECT_EQ(decode("\x1b[0" + ctrl_left + "D" + "a"), Keys{0x1E61});
}

// Random streams rich in the bytes that start, continue and break sequences: however they are
// split, the keys are the same, and each is one the basic read can deliver.
TEST(KeyDecoder, RandomInputIsSplitProofAndGivesOnlyDeliverableKeys) {
    const std::string alphabet =
        std::string("\x1b\x1b\x1b[[[OOO;;0112345~~ABCDHFPQRSZaq-=?<\r\t\x7f") +
        std::string("\x80\xa0\xb9\xbf\xc3\xc3\xe2\x82\xf0\x9f\xed\xff") + std::string(1, '\0');
    std::mt19937 random(20240601);
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        for (int i = 0; i < 60; ++i)
            bytes += alphabet[random() % alphabet.size()];
        std::vector<std::size_t> splits;
        for (std::size_t i = 1; i < bytes.size(); ++i) {
            if (random() % 3 == 0) splits.push_back(i);
        }
        Keys whole = decode(bytes);
        EXPECT_EQ(decode(bytes, splits), whole) << printable(bytes);
        for (KeyCode key : whole) {
            auto scan = textscreen::scan_code(key);
            auto character = textscreen::character_code(key);
            EXPECT_NE(scan, 0x85) << printable(bytes);  // F11
            EXPECT_NE(scan, 0x86) << printable(bytes);  // F12
            if (scan == 0) {
                EXPECT_GE(character, 0x80) << "a character key without its code page 437 code";
            } else {
                EXPECT_LT(character, 0x80) << "a key with a scan code and a non-ASCII character";
            }
        }
    }
}

// Bytes as the terminal sends them over time: each read, the milliseconds after the queries went
// out at which it comes.
struct TimedRead {
    int at;
    std::string bytes;
    friend void PrintTo(const TimedRead& read, std::ostream* os) {
        *os << read.at << "ms " << printable(read.bytes);
    }
};
using TimedReads = std::vector<TimedRead>;

// Each byte of `bytes` as a read of its own, `gap` milliseconds apart, the first at `from`.
TimedReads byte_by_byte(std::string_view bytes, int from, int gap) {
    TimedReads reads;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        reads.push_back({from + static_cast<int>(i) * gap, std::string(1, bytes[i])});
    return reads;
}

TimedReads operator+(TimedReads first, const TimedReads& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

TimedDecoder::Time at(int milliseconds) {
    return TimedDecoder::Time{} + std::chrono::hours(1) + std::chrono::milliseconds(milliseconds);
}

constexpr std::chrono::milliseconds kLocalEscDelay{10};

// The reads fed at their times (waiting out each deadline that comes before the next read, as
// the firmware does), with the queries asked at 0 where `asked`; then the time passes.
Keys decode_timed(const TimedReads& reads, bool asked) {
    TimedDecoder decoder(kLocalEscDelay);
    if (asked) decoder.asked(at(0));
    Keys keys;
    for (const TimedRead& read : reads) {
        while (decoder.deadline() && *decoder.deadline() < at(read.at))
            decoder.wait_over(*decoder.deadline(), keys);
        decoder.feed(read.bytes, at(read.at), keys);
    }
    decoder.wait_over(at(reads.empty() ? 0 : reads.back().at) + std::chrono::seconds(10), keys);
    EXPECT_FALSE(decoder.pending()) << "bytes held after their deadline";
    return keys;
}

// The same reads, each split in two at every byte (both halves at the same time).
std::vector<TimedReads> splits_of(const TimedReads& reads) {
    std::vector<TimedReads> splits;
    for (std::size_t r = 0; r < reads.size(); ++r) {
        for (std::size_t cut = 1; cut < reads[r].bytes.size(); ++cut) {
            TimedReads split = reads;
            split[r].bytes.resize(cut);
            split.insert(split.begin() + static_cast<std::ptrdiff_t>(r) + 1,
                         {reads[r].at, reads[r].bytes.substr(cut)});
            splits.push_back(split);
        }
    }
    return splits;
}

struct TimedInput {
    bool asked;  // the queries went out at 0 ms
    TimedReads reads;
    friend void PrintTo(const TimedInput& input, std::ostream* os) {
        *os << (input.asked ? "asked, " : "not asked, ") << ::testing::PrintToString(input.reads);
    }
};

// What the terminal sends slowly is read by the times its bytes come at: a reply waits 500 ms for
// each next byte, and while the answer to the queries is awaited so do the first bytes of a
// reply's form (ESC, ESC [, ESC P 1 $), which have no shape of their own yet; keys wait the Esc
// delay.
TEST(TimedDecoder, ReadsSlowRepliesWholeAndKeysByTheirOwnTiming) {
    const std::string xterm_answer = "\x1b[>41;390;0c\x1b[?65;1;2;6;9;15;16;17;18;21;22;28;29c";
    using TimedCase = TableCase<TimedInput, Keys>;
    const TimedCase table[] = {
        // The cursor style's answer, 100 ms a byte, then the device attributes at once.
        {{true, byte_by_byte("\x1bP1$r2 q\x1b\\", 0, 100) + TimedReads{{1100, "\x1b[?62;22c"}}},
         {}},
        // The device attributes and the keyboard protocol's flags, 300 ms a byte.
        {{true, byte_by_byte("\x1b[?64;1;2;6;9;15;18;21;22c", 0, 300)}, {}},
        {{true, byte_by_byte("\x1b[?0u\x1b[?62c", 0, 300)}, {}},
        // An answer that begins late, 240 ms after asking, at 60 ms a byte.
        {{true, byte_by_byte(xterm_answer, 240, 60)}, {}},
        // Within a reply its next byte is waited for 500 ms, and no longer.
        {{true, {{0, "\x1b[?64"}, {600, ";1c"}}}, {0x273B, 0x0231, 0x2E63}},
        // Where nothing is awaited, ESC is the Esc key after the Esc delay.
        {{false, {{0, "\x1b"}, {300, "["}}}, {0x011B, 0x1A5B}},
        {{false, {{0, "\x1b"}, {5, "a"}}}, {0x1E00}},
        {{false, {{0, "\x1b"}, {20, "a"}}}, {0x011B, 0x1E61}},
        {{false, {{0, "\x1bP1"}, {100, "$"}}}, {0x1900, 0x0231, 0x0524}},
        // Nor once the answer is in, or its wait is over with nothing come.
        {{true, {{0, "\x1b[?62c"}, {10, "\x1b"}, {300, "["}}}, {0x011B, 0x1A5B}},
        {{true, {{300, "\x1b"}, {400, "["}}}, {0x011B, 0x1A5B}},
        // An Esc typed while the answer is awaited counts after 500 ms; a key's whole sequence
        // at once.
        {{true, {{100, "\x1b"}, {700, "a"}}}, {0x011B, 0x1E61}},
        {{true, {{100, "\x1b[A"}, {400, "\x1bOP"}}}, {0x4800, 0x3B00}},
        // Bytes that are no reply's start wait the Esc delay, also while the answer is awaited.
        {{true, {{0, "\x1bO"}, {100, "P"}}}, {0x1950}},
        {{true, {{0, "\x1b[1;"}, {100, "5D"}}}, {0x0635, 0x2044}},
        // A string that keeps coming is held 250 ms in all: then it was typed.
        {{false, byte_by_byte("\x1b]" + std::string(58, 'a'), 0, 5)}, Keys(10, 0x1E61)},
    };
    for_each_row(table, [](const TimedCase& c) {
        EXPECT_EQ(decode_timed(c.input.reads, c.input.asked), c.expected);
        for (const TimedReads& split : splits_of(c.input.reads)) {
            EXPECT_EQ(decode_timed(split, c.input.asked), c.expected)
                << ::testing::PrintToString(split);
        }
    });
}

// A program that ends reads on while the answer to its queries may still come, within the same
// bounds, so that none of it is left for the shell; keys typed after it are.
TEST(TimedDecoder, TheAnswerIsReadToItsEndBeforeTheShellGetsTheInput) {
    // The reads, and the bytes left unread when a program that ends 10 ms after asking stops
    // reading.
    using EndCase = TableCase<TimedReads, std::string>;
    const EndCase table[] = {
        {byte_by_byte("\x1b[>41;390;0c\x1b[?65;1;2c", 240, 60), ""},
        {byte_by_byte("\x1bP1$r2 q\x1b\\\x1b[?62;22c", 20, 100), ""},
        {byte_by_byte("\x1b[?0u", 0, 300) + byte_by_byte("\x1b[?62c", 1600, 400), ""},
        {{{300, "x"}}, "x"},
        {{{40, "\x1b[?62c"}, {60, "x"}}, "x"},
        {{{30, "\x1b[>0;1c"}, {600, "\x1b[?62c"}}, "\x1b[?62c"},
        {{{0, "\x1b[?6"}, {700, "2c"}}, "2c"},
    };
    for_each_row(table, [](const EndCase& c) {
        TimedDecoder decoder(kLocalEscDelay);
        decoder.asked(at(0));
        Keys keys;
        TimedDecoder::Time now = at(10);
        std::size_t next = 0;
        while (std::optional<TimedDecoder::Time> due = decoder.answer_due(now)) {
            if (next < c.input.size() && at(c.input[next].at) <= *due) {
                now = std::max(now, at(c.input[next].at));
                decoder.feed(c.input[next++].bytes, now, keys);
            } else {
                now = *due;
                decoder.wait_over(now, keys);
            }
        }
        std::string left;
        for (; next < c.input.size(); ++next)
            left += c.input[next].bytes;
        EXPECT_EQ(printable(left), printable(c.expected));
    });
}

}  // namespace
