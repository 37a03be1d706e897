// Key lists as written on the command line, turned into the codes of the PC keyboard.
#include <gtest/gtest.h>

#include "keyboard/key_list.hpp"

using textscreen::KeyCode;
using textscreen::keyboard::parse_key_list;

namespace {

// One row: a list holding a single key, and the code it must give. The high byte is the key's scan
// code and the low byte its character, so "a" is 0x1E61: scan code 1E, character 61h. Keys that
// type no character, such as <F1> (0x3B00), have 00 in the low byte.
struct Named {
    const char* written;
    KeyCode code;
};

TEST(KeyList, EachKeyGivesItsPcCode) {
    // Different spellings may share a code: <LF> and <Ctrl+J> both give 0x240A. For Ctrl with a
    // letter, the low byte is the capital's code less 40h: Z is 5Ah, so <Ctrl+Z> ends in 1A.
    const Named cases[] = {
        // Characters: the US key that types them, Shift included.
        {"a", 0x1E61},
        {"B", 0x3042},
        {"5", 0x0635},
        {"%", 0x0625},
        {"~", 0x297E},
        {"<", 0x333C},
        {">", 0x343E},
        {"/", 0x352F},
        {"\\", 0x2B5C},
        // Code page 437 characters of 80h to FFh: no scan code.
        {"é", 0x0082},
        {"Ç", 0x0080},
        {"░", 0x00B0},
        {"\u00A0", 0x00FF},
        // Names, in any case.
        {"<Enter>", 0x1C0D},
        {"<LF>", 0x240A},
        {"<Tab>", 0x0F09},
        {"<BackSpace>", 0x0E08},
        {"<Esc>", 0x011B},
        {"<ESCAPE>", 0x011B},
        {"<space>", 0x3920},
        {"<F1>", 0x3B00},
        {"<f10>", 0x4400},
        {"<F11>", 0x8500},
        {"<F12>", 0x8600},
        {"<Up>", 0x4800},
        {"<Down>", 0x5000},
        {"<Left>", 0x4B00},
        {"<Right>", 0x4D00},
        {"<Home>", 0x4700},
        {"<End>", 0x4F00},
        {"<PgUp>", 0x4900},
        {"<PgDn>", 0x5100},
        {"<Ins>", 0x5200},
        {"<Del>", 0x5300},
        // The other spellings, in any case.
        {"<Pgup>", 0x4900},
        {"<pagedown>", 0x5100},
        {"<Backspace>", 0x0E08},
        {"<Ctrl+Backspace>", 0x0E7F},
        {"<ctrl+pageup>", 0x8400},
        {"<Insert>", 0x5200},
        {"<DELETE>", 0x5300},
        // Shift.
        {"<Shift+F1>", 0x5400},
        {"<Shift+F10>", 0x5D00},
        {"<Shift+F11>", 0x8700},
        {"<Shift+F12>", 0x8800},
        {"<Shift+Tab>", 0x0F00},
        {"<Shift+Left>", 0x4B00},
        // Ctrl: the letter's scan code with its control code.
        {"<Ctrl+A>", 0x1E01},
        {"<ctrl+z>", 0x2C1A},
        {"<Ctrl+C>", 0x2E03},
        {"<Ctrl+H>", 0x2308},
        {"<Ctrl+I>", 0x1709},
        {"<Ctrl+M>", 0x320D},
        {"<Ctrl+[>", 0x1A1B},
        {"<Ctrl+\\>", 0x2B1C},
        {"<Ctrl+]>", 0x1B1D},
        {"<Ctrl+6>", 0x071E},
        {"<Ctrl+->", 0x0C1F},
        {"<Ctrl+2>", 0x0300},
        {"<Ctrl+F1>", 0x5E00},
        {"<Ctrl+F11>", 0x8900},
        {"<Ctrl+F12>", 0x8A00},
        {"<Ctrl+Left>", 0x7300},
        {"<Ctrl+Right>", 0x7400},
        {"<Ctrl+Home>", 0x7700},
        {"<Ctrl+End>", 0x7500},
        {"<Ctrl+PgUp>", 0x8400},
        {"<Ctrl+PgDn>", 0x7600},
        {"<Ctrl+Enter>", 0x1C0A},
        {"<Ctrl+J>", 0x240A},
        {"<Ctrl+BackSpace>", 0x0E7F},
        {"<Ctrl+Break>", 0x0000},
        {"<Ctrl+@>", 0x0300},
        {"<Ctrl+Esc>", 0x011B},
        // Alt: extended codes.
        {"<Alt+A>", 0x1E00},
        {"<alt+m>", 0x3200},
        {"<Alt+1>", 0x7800},
        {"<Alt+0>", 0x8100},
        {"<Alt+->", 0x8200},
        {"<Alt+=>", 0x8300},
        {"<Alt+F1>", 0x6800},
        {"<Alt+F11>", 0x8B00},
        {"<Alt+F12>", 0x8C00},
        {"<Alt+Space>", 0x3920},
        // Raw codes.
        {"<0x1E61>", 0x1E61},
        {"<0x3b00>", 0x3B00},
        {"<0x0>", 0x0000},
        {"<0XFFFF>", 0xFFFF},
    };
    for (const Named& k : cases) {
        // Fresh for each row, so that the message below cannot show the text of an earlier
        // refusal.
        std::string bad;
        auto keys = parse_key_list(k.written, &bad);
        // ASSERT, not EXPECT: the lines below dereference the result, which holds no list after a
        // refusal.
        ASSERT_TRUE(keys) << k.written << ": refused as " << bad;
        // Guards the [0] below, and catches a name such as <Up> being split into several character
        // keys.
        ASSERT_EQ(keys->size(), 1u) << k.written;
        EXPECT_EQ((*keys)[0].code, k.code) << k.written;
        // The key keeps its spelling as written, not a standard name: <ESCAPE> and <Esc> share
        // 0x011B but differ in text.
        EXPECT_EQ((*keys)[0].text, k.written);
    }
}

TEST(KeyList, KeysFollowOneAnotherWithOrWithoutBlanks) {
    std::string bad;
    // Blanks, tabs and newlines only separate keys, so a space to be typed is written <Space>. A <
    // followed by a blank is the character itself, here 0x333C, while <F1><Left> needs no blank
    // between the two names.
    auto keys = parse_key_list("  a B\t5 <Space>\n<F1><Left>x< <Esc>", &bad);
    ASSERT_TRUE(keys) << bad;
    std::vector<KeyCode> codes;
    std::vector<std::string> texts;
    for (const auto& k : *keys) {
        codes.push_back(k.code);
        texts.push_back(k.text);
    }
    EXPECT_EQ(codes, (std::vector<KeyCode>{0x1E61, 0x3042, 0x0635, 0x3920, 0x3B00, 0x4B00, 0x2D78,
                                           0x333C, 0x011B}));
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "B", "5", "<Space>", "<F1>", "<Left>", "x", "<",
                                               "<Esc>"}));
    // An empty list is accepted and gives zero keys, which is not the same as a refusal, where
    // there is no list at all.
    EXPECT_TRUE(parse_key_list("", &bad)->empty());
    EXPECT_TRUE(parse_key_list(" \t ", &bad)->empty());
}

TEST(KeyList, TheFirstKeyThatIsNotOneIsNamed) {
    struct Bad {
        const char* list;
        // The refused key alone, which can be shorter than the list: <Enter x> is reported as
        // <Enter, since the blank ends the name.
        const char* named;
    };
    // Several rows sit just beyond an accepted form: <F01> beside <F1>, <0x12345> beyond the
    // highest raw code FFFF, <Ctrl+> beside <Ctrl+->. <Shift+A> is refused too, as a capital is
    // written as the plain character.
    const Bad cases[] = {
        {"a <Foo> b", "<Foo>"},
        {"<F13>", "<F13>"},
        {"<F0>", "<F0>"},
        {"<F01>", "<F01>"},
        {"<0x12345>", "<0x12345>"},
        {"<0xZZ>", "<0xZZ>"},
        {"<0x>", "<0x>"},
        {"<Ctrl+Up>", "<Ctrl+Up>"},  // only the enhanced read has a code for it
        {"<Alt+Enter>", "<Alt+Enter>"},
        {"<Alt+Esc>", "<Alt+Esc>"},
        {"<Ctrl+Tab>", "<Ctrl+Tab>"},
        {"<Alt+!>", "<Alt+!>"},
        {"<Ctrl+Shift+A>", "<Ctrl+Shift+A>"},
        {"<Shift+A>", "<Shift+A>"},
        {"<Ctrl+>", "<Ctrl+>"},
        {"<Enter", "<Enter"},
        {"<Enter x>", "<Enter"},
        {"<=", "<="},
        {"ł", "ł"},  // outside code page 437
        {"☺", "☺"},  // the glyph of 01, not a character one types
        {"⌂", "⌂"},  // the glyph of 7F
        {"\x01", "\x01"},
        {"\xC3", "\xC3"},  // broken UTF-8
    };
    for (const Bad& k : cases) {
        std::string bad;
        // One bad key refuses the whole list: in the first row the valid a before <Foo> is not
        // returned either.
        EXPECT_FALSE(parse_key_list(k.list, &bad)) << k.list;
        EXPECT_EQ(bad, k.named) << k.list;
    }
}

}  // namespace
