// The grammar of the terminal's input alone: which tokens the bytes make, whatever they mean.
#include "terminal/escape_tokenizer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_case.hpp"

namespace {

using textscreen::terminal::EscapeTokenizer;
using textscreen::terminal::Token;

// Each token as a short text: "c 61" a character, "alt c 61" one after ESC, "csi ?1;2 c" a
// control sequence ("!" malformed, "+i" with an intermediate), "ss3 P", "lf A" (ESC [ [ A),
// "str P 1$r2 q" a string.
struct Recorder : textscreen::terminal::TokenSink {
    std::vector<std::string> tokens;
    void token(const Token& t) override {
        std::string s = t.escaped ? "alt " : "";
        char final_byte = static_cast<char>(t.character);
        switch (t.kind) {
            case Token::Kind::character: {
                char hex[16];
                std::snprintf(hex, sizeof hex, "c %X", static_cast<unsigned>(t.character));
                s += hex;
                break;
            }
            case Token::Kind::csi:
                s += "csi ";
                if (t.marker) s += t.marker;
                s += std::string(t.text) + " " + final_byte;
                if (t.intermediate) s += " +i";
                break;
            case Token::Kind::linux_function:
                s += std::string("lf ") + final_byte;
                break;
            case Token::Kind::ss3:
                s += std::string("ss3 ") + final_byte;
                break;
            case Token::Kind::string:
                s += "str " + std::string(1, static_cast<char>(t.introducer)) + " " +
                     std::string(t.text);
                break;
        }
        if (t.malformed) s += " !";
        tokens.push_back(s);
    }
};

std::vector<std::string> tokens_of(const std::string& bytes, std::size_t split, bool timeout) {
    EscapeTokenizer tokenizer;
    Recorder r;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == split && timeout) tokenizer.timeout(r);
        tokenizer.feed(static_cast<std::uint8_t>(bytes[i]), r);
    }
    tokenizer.timeout(r);
    return r.tokens;
}

using Tokens = std::vector<std::string>;

// clang-format off
const TableCase<std::string, Tokens> cases[] = {
    {"a\r\x7f", {"c 61", "c D", "c 7F"}},
    {"\x1b", {"c 1B"}},                                     // a lone ESC, at the timeout
    {"\x1b" "a\x1b\x01", {"alt c 61", "alt c 1"}},
    {"\xc3\xa9\x1b\xc3\xa9", {"c E9", "alt c E9"}},
    {"\xe0\x80\x80" "a\xed\xa0\x80" "b", {"c 61", "c 62"}},  // overlong, surrogate: dropped
    {"\xc3" "a", {"c 61"}},                                 // a character broken off
    {"\x1b[A\x1b[1;5D\x1b[27;5;13~", {"csi  A", "csi 1;5 D", "csi 27;5;13 ~"}},
    {"\x1b[?1;2c\x1b[>41;3c\x1b[?31u", {"csi ?1;2 c", "csi >41;3 c", "csi ?31 u"}},
    {"\x1b[1 q\x1b[1$\x1b[=1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17~",
     {"csi 1 q +i", "csi =1;2;3;4;5;6;7;8;9;10;11;12;13;14 ~ !"}},  // the first 32 kept,
    {"\x1b[1\x1b[2~", {"csi 2 ~"}},                         // ESC ends a sequence unfinished
    {"\x1b[1\r", {"c D"}},                                  // and so does a control byte
    {"\x1b\x1b[A\x1b\x1bOP\x1b\x1b" "a", {"alt csi  A", "alt ss3 P", "c 61"}},
    {"\x1bOP\x1bO1;2P\x1b[[A", {"ss3 P", "ss3 P !", "lf A"}},
    {"\x9b" "A\x8fQ", {"csi  A", "ss3 Q"}},                 // the 8-bit introducers
    {"\x1bP1$r2 q\x1b\\\x1b]11;rgb:0/0/0\x07", {"str P 1$r2 q", "str ] 11;rgb:0/0/0"}},
    {"\x90" "1$r0 q\x9c", {"str P 1$r0 q"}},
    // A string broken off was typed: its introducer after ESC, then its text afresh.
    {"\x1b]ab\r", {"alt c 5D", "c 61", "c 62", "c D"}},
    {"\x1bPx\x1b[A", {"alt c 50", "c 78", "csi  A"}},
    {"\x9d" "ab\r", {"c D"}},                               // never typed: an 8-bit introducer
    {"\x1b_" + std::string(30, 'x') + "\r", {"c D"}},      // longer than kept: the terminal's
    {"\x1b_" + std::string(30, 'x') + "\x1b\\", {"str _ " + std::string(24, 'x') + " !"}},
};
// clang-format on

TEST(EscapeTokenizer, BytesMakeTheTokensOfTheGrammar) {
    for_each_row(cases, [](const TableCase<std::string, Tokens>& row) {
        EXPECT_EQ(tokens_of(row.input, row.input.size(), false), row.expected);
    });
}

// A timeout between two bytes settles what is held: ESC alone, a string read as typed.
const TableCase<std::string, Tokens> timeouts[] = {
    {"\x1b"
     "a",
     {"c 1B", "c 61"}},
    {"\x1b]x"
     "y",
     {"alt c 5D", "c 78", "c 79"}},
    {"\x1b[1"
     "A",
     {"c 41"}},
};

TEST(EscapeTokenizer, ATimeoutSettlesWhatIsHeld) {
    for_each_row(timeouts, [](const TableCase<std::string, Tokens>& row) {
        EXPECT_EQ(tokens_of(row.input, row.input.size() - 1, true), row.expected);
    });
}

}  // namespace
