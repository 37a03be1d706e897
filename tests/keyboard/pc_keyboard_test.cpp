/*
 * Checks how a key press becomes the 16-bit code a PC program reads, scan code in the high byte
 * and character in the low one. A table of presses fixes basic_read for keys, modifiers and
 * NumLock, and a walk over the keys holds its high byte against scan_code. The reverse lookup
 * key_typing is fed back through basic_read, so the two must agree. Entering a character by its
 * number needs memory between events, so those cases go as event lists through run, which gives
 * each list a KeyboardHandler of its own.
 */
#include "keyboard/pc_keyboard.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using textscreen::KeyCode;
using namespace textscreen::keyboard;

namespace {

constexpr Modifiers plain{};
constexpr Modifiers shift{.shift = true};
constexpr Modifiers ctrl{.ctrl = true};
constexpr Modifiers alt{.alt = true};
constexpr Modifiers ctrl_shift{.shift = true, .ctrl = true};
constexpr Modifiers ctrl_alt{.ctrl = true, .alt = true};

// An empty optional means that the read gets no code at all. That differs from a code of 0x0000,
// which the Ctrl+Pause row of the table expects as a real value.
constexpr std::optional<KeyCode> nothing = std::nullopt;

struct Press {
    Key key;
    Modifiers modifiers;
    bool num_lock;
    std::optional<KeyCode> expected;
};

// What the basic read returns, as the PC keyboard's published code tables give it.
const Press presses[] = {
    {Key::a, plain, false, 0x1E61},
    {Key::a, shift, false, 0x1E41},
    {Key::a, ctrl, false, 0x1E01},
    {Key::a, alt, false, 0x1E00},
    {Key::a, ctrl_shift, false, 0x1E01},  // Ctrl goes before Shift
    {Key::a, ctrl_alt, false, 0x1E00},    // and Alt before Ctrl
    {Key::digit1, alt, false, 0x7800},
    {Key::digit0, alt, false, 0x8100},
    {Key::digit1, ctrl, false, nothing},
    {Key::digit2, ctrl, false, 0x0300},
    {Key::digit6, ctrl, false, 0x071E},
    {Key::minus, ctrl, false, 0x0C1F},
    {Key::equals, alt, false, 0x8300},
    {Key::space, alt, false, 0x3920},
    {Key::escape, plain, false, 0x011B},
    {Key::escape, alt, false, nothing},
    {Key::enter, plain, false, 0x1C0D},
    {Key::enter, shift, false, 0x1C0D},
    {Key::enter, ctrl, false, 0x1C0A},
    {Key::enter, alt, false, nothing},
    {Key::keypad_enter, ctrl, false, 0x1C0A},
    {Key::backspace, ctrl, false, 0x0E7F},
    {Key::backspace, alt, false, nothing},
    {Key::tab, shift, false, 0x0F00},
    {Key::tab, ctrl, false, nothing},
    {Key::tab, alt, false, nothing},
    {Key::bracket_left, ctrl, false, 0x1A1B},
    {Key::semicolon, alt, false, nothing},
    {Key::f1, plain, false, 0x3B00},
    {Key::f1, shift, false, 0x5400},
    {Key::f10, ctrl, false, 0x6700},
    {Key::f10, alt, false, 0x7100},
    {Key::f11, plain, false, nothing},
    {Key::f12, shift, false, nothing},
    {Key::left, ctrl, false, 0x7300},
    {Key::up, ctrl, false, nothing},
    {Key::up, shift, false, 0x4800},  // Shift leaves a grey key as it is
    {Key::home, alt, false, nothing},
    {Key::page_up, ctrl, false, 0x8400},
    {Key::keypad5, plain, true, 0x4C35},
    {Key::keypad5, plain, false, nothing},
    {Key::keypad5, shift, false, 0x4C35},  // Shift inverts NumLock on the keypad
    {Key::keypad8, plain, false, 0x4800},
    {Key::keypad8, shift, true, 0x4800},
    {Key::keypad7, ctrl, true, 0x7700},
    {Key::keypad_decimal, plain, true, 0x532E},
    {Key::keypad_plus, plain, false, 0x4E2B},
    {Key::keypad_divide, plain, false, 0x352F},
    {Key::up, plain, true, 0x4800},  // NumLock does not touch the grey keys
    {Key::pause, ctrl, false, 0x0000},
    {Key::print_screen, ctrl, false, 0x7200},
    {Key::left_shift, plain, false, nothing},
    {Key::left_alt, alt, false, nothing},
    {Key::num_lock, plain, true, nothing},
};

TEST(PcKeyboard, BasicReadCodes) {
    for (const Press& p : presses) {
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The optionals
        // are compared whole, so an expected nothing fails against any code, 0x0000 included.
        EXPECT_EQ(basic_read(p.key, p.modifiers, p.num_lock), p.expected)
            << "key " << static_cast<int>(p.key) << " shift " << p.modifiers.shift << " ctrl "
            << p.modifiers.ctrl << " alt " << p.modifiers.alt << " NumLock " << p.num_lock;
    }
}

TEST(PcKeyboard, AKeyAloneGivesItsOwnScanCode) {
    // A slip between the scan code column and a code of the table shows here.
    for (int k = 0; k < key_count; ++k) {
        // Casting the index works as long as the enumerators of Key run from 0 to key_count - 1
        // without a gap.
        auto key = static_cast<Key>(k);
        auto code = basic_read(key, plain, false);
        // Keys without a code when pressed alone, F11 for one, have nothing to compare, and a code
        // of 0 carries no scan code. For the others the shift drops the character: 0x1E61 >> 8 is
        // 0x1E.
        if (code && *code != 0) {
            EXPECT_EQ(*code >> 8, scan_code(key)) << "key " << k;
        }
    }
}

TEST(PcKeyboard, TypedCharacterTakesTheKeysScanCode) {
    EXPECT_EQ(typed(Key::quote, 0x97), 0x2897);  // an Italian layout's ù on the US ' key
    EXPECT_EQ(typed(Key::keypad5, '5'), 0x4C35);
}

// Every byte below 0x80 has a key that types it, alone, with Shift or with Ctrl, whose basic read
// is the byte's code; the main keyboard's keys before the keypad's.
TEST(PcKeyboard, EachAsciiByteHasTheKeyThatTypesIt) {
    for (unsigned byte = 0; byte < 0x80; ++byte) {
        std::optional<TypingKey> typing = key_typing(static_cast<std::uint8_t>(byte));
        ASSERT_TRUE(typing.has_value()) << "byte " << byte;
        // A round trip: the key and modifiers found for the byte must produce the code that
        // ascii_keys holds for it.
        EXPECT_EQ(basic_read(typing->key, typing->modifiers, false), ascii_keys[byte])
            << "byte " << byte;
    }
    struct Typing {
        std::uint8_t byte;
        Key key;
        bool shift;
        bool ctrl;
    };
    // The round trip accepts any key with the right code, so these rows pin the choice. '/' must
    // come from the slash key although keypad_divide types it too, with the code 0x352F, and 0x01
    // must come from Ctrl+A.
    const Typing typings[] = {{'a', Key::a, false, false},         {'A', Key::a, true, false},
                              {'*', Key::digit8, true, false},     {'/', Key::slash, false, false},
                              {'\r', Key::enter, false, false},    {0x01, Key::a, false, true},
                              {0x7F, Key::backspace, false, false}};
    for (const Typing& t : typings) {
        std::optional<TypingKey> typing = key_typing(t.byte);
        ASSERT_TRUE(typing.has_value()) << "byte " << int(t.byte);
        EXPECT_EQ(typing->key, t.key) << "byte " << int(t.byte);
        EXPECT_EQ(typing->modifiers.shift, t.shift) << "byte " << int(t.byte);
        EXPECT_EQ(typing->modifiers.ctrl, t.ctrl) << "byte " << int(t.byte);
    }
    EXPECT_FALSE(key_typing(0x80).has_value());
}

// One step of a sequence. The modifiers count for presses alone, as run hands a release only its
// key.
struct Event {
    bool press;
    Key key;
    Modifiers modifiers;
};

struct Sequence {
    const char* name;
    std::vector<Event> events;
    std::vector<KeyCode> expected;
};

// Runs the events through one handler, NumLock off, and collects what the basic read gets.
std::vector<KeyCode> run(const std::vector<Event>& events) {
    // The handler carries the number typed so far from one event to the next, so it must outlive
    // the loop. A new one for each call keeps an unfinished entry out of the next sequence.
    KeyboardHandler handler;
    std::vector<KeyCode> out;
    for (const Event& e : events) {
        // Both calls may yield a code: an ordinary key gives it on the press, a keypad number when
        // Alt is released.
        auto code = e.press ? handler.press(e.key, e.modifiers, false) : handler.release(e.key);
        if (code) out.push_back(*code);
    }
    return out;
}

Event down(Key key, Modifiers m = alt) {
    return {true, key, m};
}
Event up(Key key) {
    return {false, key, {}};
}

// A finished number arrives as a bare character with 0 as its scan code: 1, 3, 0 give 130, which
// is 0x0082, and 321 wraps to 321 - 256 = 65, or 0x0041. In the interrupted entry the 6 is dropped
// when A comes, yet the following 5 begins a new number, hence 0x0005 after Alt+A's 0x1E00. A
// digit may be released or still down when the next one comes.
TEST(PcKeyboard, AltKeypadEntry) {
    const Sequence sequences[] = {
        {"Alt+130 gives e acute",
         {down(Key::left_alt), down(Key::keypad1), up(Key::keypad1), down(Key::keypad3),
          up(Key::keypad3), down(Key::keypad0), up(Key::keypad0), up(Key::left_alt)},
         {0x0082}},
        {"the number is taken modulo 256",
         {down(Key::right_alt), down(Key::keypad3), down(Key::keypad2), down(Key::keypad1),
          up(Key::right_alt)},
         {0x0041}},
        {"leading zeros count for nothing",
         {down(Key::left_alt), down(Key::keypad0), down(Key::keypad6), down(Key::keypad5),
          up(Key::left_alt)},
         {0x0041}},
        {"zero gives nothing", {down(Key::left_alt), down(Key::keypad0), up(Key::left_alt)}, {}},
        {"Alt alone gives nothing", {down(Key::left_alt), up(Key::left_alt)}, {}},
        {"another key ends the entry with no character",
         {down(Key::left_alt), down(Key::keypad6), down(Key::a), down(Key::keypad5),
          up(Key::left_alt)},
         {0x1E00, 0x0005}},
        {"the digit row is Alt+digit, not an entry",
         {down(Key::left_alt), down(Key::digit1), up(Key::left_alt)},
         {0x7800}},
        {"each press of Alt starts afresh",
         {down(Key::left_alt), down(Key::keypad6), down(Key::keypad5), up(Key::left_alt),
          down(Key::left_alt), down(Key::keypad6), down(Key::keypad6), up(Key::left_alt)},
         {0x0041, 0x0042}},
        {"keypad keys without Alt are keys",
         {down(Key::keypad4, plain), up(Key::keypad4), down(Key::keypad4, shift)},
         {0x4B00, 0x4B34}},
    };
    for (const Sequence& s : sequences) {
        EXPECT_EQ(run(s.events), s.expected) << s.name;
    }
}

}  // namespace
