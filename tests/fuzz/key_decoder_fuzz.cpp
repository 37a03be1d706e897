// Arbitrary terminal input through the key decoder. For every input:
// - the keys are the same whether the bytes come in one read or in pieces (each byte alone,
//   pieces of pseudo-random length, pieces cut at the bytes that start or break a sequence),
//   with the Esc delay passing after the last read;
// - every key is one the PC keyboard's basic read delivers, and never F11 or F12;
// - there are never more keys than bytes;
// - a timeout, or Enter, settles whatever is held, and the next key comes through;
// - no byte of a terminal string (OSC, DCS, APC, PM, SOS) that ends is ever delivered as a key:
//   the input's own bytes made into a string change nothing that comes before or after it;
// - the input repeated without end keeps the output within the bytes fed and the state fixed.
// At start-up, endless sequences of 1 MB each show that nothing held grows and decoding recovers.
// A violated invariant prints what happened and aborts, which libFuzzer reports as a finding.
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "keyboard/pc_keyboard.hpp"
#include "printable.hpp"
#include "terminal/key_decoder.hpp"

using textscreen::KeyCode;
using textscreen::terminal::KeyDecoder;

namespace {

using Keys = std::vector<KeyCode>;

// The decoder owns no memory: nothing to free, nothing that grows with the input.
static_assert(std::is_trivially_copyable_v<KeyDecoder>);
static_assert(std::is_trivially_destructible_v<KeyDecoder>);
static_assert(sizeof(KeyDecoder) <= 256);

constexpr KeyCode key_of(unsigned scan, unsigned character) {
    return static_cast<KeyCode>((scan << 8) | character);
}

// The keys the PC keyboard's basic read can deliver, worked out from the keyboard itself.
class DeliverableKeys {
  public:
    DeliverableKeys() {
        // The US layout, row by row from each row's first scan code; a shifted character is on
        // the key of its unshifted one.
        std::array<unsigned, 128> scan{};
        const auto row = [&](unsigned first, std::string_view plain, std::string_view shifted) {
            for (std::size_t i = 0; i < plain.size(); ++i) {
                scan[static_cast<unsigned char>(plain[i])] = first + static_cast<unsigned>(i);
                scan[static_cast<unsigned char>(shifted[i])] = first + static_cast<unsigned>(i);
            }
        };
        row(0x02, "1234567890-=", "!@#$%^&*()_+");
        row(0x10, "qwertyuiop[]", "QWERTYUIOP{}");
        row(0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~");
        row(0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?");
        scan[' '] = 0x39;
        for (unsigned c = 0x20; c < 0x7F; ++c) {
            if (scan[c] == 0) fail_setup("a printable character without a key");
            add(scan[c], c);
        }

        // Ctrl with a letter gives the letter's code less 0x40 on the letter's key, but for the
        // three codes that BackSpace, Tab and Enter own. Ctrl with 2, \, ], 6 and - gives the rest.
        for (unsigned c = 0x01; c <= 0x1A; ++c) {
            if (c != 0x08 && c != 0x09 && c != 0x0D) add(scan['a' + c - 1], c);
        }
        add(0x0E, 0x08);  // BackSpace
        add(0x0F, 0x09);  // Tab
        add(0x1C, 0x0D);  // Enter
        add(0x01, 0x1B);  // Esc
        add(scan['2'], 0x00);
        add(scan['\\'], 0x1C);
        add(scan[']'], 0x1D);
        add(scan['6'], 0x1E);
        add(scan['-'], 0x1F);

        // Alt with a number typed on the keypad: the character alone, without a scan code.
        for (unsigned c = 0x80; c <= 0xFF; ++c)
            add(0, c);

        // Extended keys: character code 0.
        for (unsigned s = 0x3B; s <= 0x44; ++s)
            add(s, 0);  // F1 to F10
        for (unsigned s = 0x54; s <= 0x71; ++s)
            add(s, 0);  // Shift, Ctrl, Alt with F1 to F10
        for (unsigned s : {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53})
            add(s, 0);
        for (unsigned s : {0x73, 0x74, 0x75, 0x76, 0x77, 0x84})
            add(s, 0);  // Ctrl on the pad
        for (unsigned c = 'a'; c <= 'z'; ++c)
            add(scan[c], 0);  // Alt with a letter
        for (unsigned s = 0x78; s <= 0x83; ++s)
            add(s, 0);  // Alt with 1 to 0, - and =
        add(0x0F, 0);   // Shift+Tab

        // 95 printable, 32 control codes, 128 from the keypad, 95 extended keys.
        if (set_.count() != 95 + 32 + 128 + 95) fail_setup("keys missing or counted twice");

        // The keyboard protocol reaches the rest of the PC keyboard: whatever its keys give
        // with any modifiers, NumLock on or off; the characters of the user's own layout on
        // the keys that type (a character and the scan code of its key); the Alt+keypad entry
        // of any code from 1 up.
        using textscreen::keyboard::Key;
        for (int k = 0; k <= static_cast<int>(Key::right_alt); ++k) {
            auto key = static_cast<Key>(k);
            for (int m = 0; m < 8; ++m) {
                for (bool num_lock : {false, true}) {
                    auto code = textscreen::keyboard::basic_read(
                        key, {(m & 1) != 0, (m & 2) != 0, (m & 4) != 0}, num_lock);
                    if (code) set_[*code] = true;
                }
            }
            for (unsigned c = 0x20; c <= 0xFF; ++c) {
                if (c != 0x7F)
                    set_[textscreen::keyboard::typed(key, static_cast<std::uint8_t>(c))] = true;
            }
        }
        for (unsigned c = 0x01; c < 0x80; ++c)
            set_[key_of(0, c)] = true;
    }

    bool contains(KeyCode key) const { return set_[key]; }

  private:
    void add(unsigned scan, unsigned character) {
        KeyCode key = key_of(scan, character);
        if (set_[key]) fail_setup("a key added twice");
        set_[key] = true;
    }
    [[noreturn]] static void fail_setup(const char* what) {
        std::fprintf(stderr, "key_decoder_fuzz: the table of deliverable keys is wrong: %s\n",
                     what);
        std::abort();
    }

    std::bitset<65536> set_;
};

const DeliverableKeys& deliverable() {
    static const DeliverableKeys keys;
    return keys;
}

// F11, F12 and their Shift, Ctrl and Alt forms exist on the enhanced keyboard only.
bool is_f11_or_f12(KeyCode key) {
    return (key & 0xFF) == 0 && key >= 0x8500 && key <= 0x8C00;
}

void print_keys(const char* label, const Keys& keys) {
    std::fprintf(stderr, "  %s (%zu):", label, keys.size());
    for (std::size_t i = 0; i < keys.size() && i < 64; ++i)
        std::fprintf(stderr, " %04X", keys[i]);
    std::fprintf(stderr, keys.size() > 64 ? " ...\n" : "\n");
}

[[noreturn]] void fail(const std::string& what, std::string_view input,
                       const Keys* expected = nullptr, const Keys* got = nullptr) {
    std::fprintf(stderr, "\nkey_decoder_fuzz: %s\n", what.c_str());
    std::string shown = printable(input.substr(0, 512));
    std::fprintf(stderr, "  input (%zu bytes): \"%s\"%s\n", input.size(), shown.c_str(),
                 input.size() > 512 ? " ..." : "");
    if (expected) print_keys("keys from one read", *expected);
    if (got) print_keys("keys from pieces  ", *got);
    std::abort();
}

std::string hex_key(KeyCode key) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", key);
    return text;
}

void check_deliverable(const Keys& keys, std::string_view input, const char* how) {
    for (KeyCode key : keys) {
        if (is_f11_or_f12(key)) {
            fail(std::string("F11 or F12 delivered (") + how + "): " + hex_key(key), input, &keys);
        }
        if (!deliverable().contains(key)) {
            fail(std::string("a key the basic read never delivers (") + how + "): " + hex_key(key),
                 input, &keys);
        }
    }
}

// Feeds `input` in pieces; `next_cut(from)` gives where the piece that starts at `from` ends
// (from itself for an empty read). Checks the key count against the bytes after every read, and
// that the timeout after the last read leaves nothing held.
template <class NextCut>
Keys decode(std::string_view input, const char* how, NextCut next_cut) {
    KeyDecoder decoder;
    Keys keys;
    std::size_t from = 0;
    while (from < input.size()) {
        std::size_t to = next_cut(from);
        if (to > input.size()) to = input.size();
        decoder.feed(input.substr(from, to - from), keys);
        from = to;
        if (keys.size() > from) {
            fail(std::string("more keys than bytes (") + how + ")", input.substr(0, from), &keys);
        }
    }
    decoder.timeout(keys);
    if (decoder.pending()) fail(std::string("bytes held after a timeout (") + how + ")", input);
    if (keys.size() > input.size()) {
        fail(std::string("more keys than bytes (") + how + ")", input, &keys);
    }
    return keys;
}

std::uint64_t hash_of(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325u;  // FNV-1a
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3u;
    }
    return h;
}

std::uint64_t next_random(std::uint64_t& state) {  // splitmix64
    std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

// Where a sequence starts, continues or breaks: before ESC and bytes from 0x80 up, after the
// bytes that introduce or separate (ESC [ O ;), before a control byte.
bool is_edge(std::string_view input, std::size_t i) {
    auto here = static_cast<unsigned char>(input[i]);
    auto before = static_cast<unsigned char>(input[i - 1]);
    return here == 0x1B || here >= 0x80 || here < 0x20 || before == 0x1B || before == '[' ||
           before == 'O' || before == ';';
}

void check_split_proof(std::string_view input, const Keys& whole) {
    const auto compare = [&](const Keys& pieces, const char* how) {
        if (pieces != whole) {
            fail(std::string("the keys depend on where the reads end (") + how + ")", input, &whole,
                 &pieces);
        }
    };
    compare(decode(input, "each byte alone", [](std::size_t from) { return from + 1; }),
            "each byte alone");

    // Lengths 0 to 15, empty reads among them, from a generator seeded by the input.
    std::uint64_t state = hash_of(input);
    bool empty_read = false;
    compare(decode(input, "pseudo-random pieces",
                   [&](std::size_t from) {
                       std::size_t length = next_random(state) % 16;
                       // An empty read now and then, but never twice running: the piece must
                       // move on.
                       if (length == 0 && empty_read) length = 1;
                       empty_read = length == 0;
                       return from + length;
                   }),
            "pseudo-random pieces");

    compare(decode(input, "cut at sequence edges",
                   [&](std::size_t from) {
                       std::size_t to = from + 1;
                       while (to < input.size() && !is_edge(input, to))
                           ++to;
                       return to;
                   }),
            "cut at sequence edges");
}

// After the input, whatever is held is settled by a timeout and by Enter (a control byte breaks
// off any sequence or character), and the next key is decoded as it stands.
void check_recovery(std::string_view input) {
    KeyDecoder decoder;
    Keys keys;
    decoder.feed(input, keys);

    KeyDecoder after_timeout = decoder;  // the decoder's whole state is its bytes
    Keys probe;
    after_timeout.timeout(probe);
    probe.clear();
    after_timeout.feed("a", probe);
    if (probe != Keys{0x1E61})
        fail("after a timeout, 'a' does not give 1E61", input, nullptr, &probe);

    KeyDecoder after_enter = decoder;
    probe.clear();
    after_enter.feed("\r", probe);
    if (after_enter.pending()) fail("Enter does not settle what is held", input);
    probe.clear();
    after_enter.feed("a", probe);
    if (probe != Keys{0x1E61}) fail("after Enter, 'a' does not give 1E61", input, nullptr, &probe);
}

// The input's bytes from 0x20 up, as the text of a terminal string put between the input and a
// key: the keys are those of the input and the key alone, in one read or in pieces.
void check_strings_are_never_keys(std::string_view input) {
    static const char introducers[] = {']', 'P', '_', '^', 'X'};
    std::uint64_t h = hash_of(input);
    std::string text;
    for (char c : input) {
        if (static_cast<unsigned char>(c) >= 0x20) text += c;
    }
    std::string string =
        std::string("\x1b") + introducers[h % 5] + text + ((h >> 8) % 2 ? "\x07" : "\x1b\\");
    // Enter settles whatever the input left held, so the string starts between keys.
    std::string before = std::string(input) + "\r";
    std::string with_string = before + string + "a";
    Keys expected = decode(before + "a", "without the string", [&](std::size_t) { return ~0u; });
    Keys got = decode(with_string, "with the string", [&](std::size_t) { return ~0u; });
    if (got != expected) {
        fail("bytes of a terminal string delivered as keys", with_string, &expected, &got);
    }
    check_split_proof(with_string, got);
}

// The input over and over, one read per copy: the output stays within the bytes fed, each key
// deliverable, and a timeout at the end leaves nothing held. Four copies; one input in 4096 (chosen
// by its hash, so that a finding replays) runs to 1 MB.
void check_endless_repetition(std::string_view input) {
    if (input.empty()) return;
    const std::size_t total = hash_of(input) % 4096 == 0 ? (1u << 20) : 4 * input.size();
    KeyDecoder decoder;
    Keys keys;
    std::size_t bytes = 0;
    std::size_t key_count = 0;
    while (bytes < total) {
        keys.clear();
        decoder.feed(input, keys);
        bytes += input.size();
        key_count += keys.size();
        check_deliverable(keys, input, "input repeated");
        if (key_count > bytes) fail("more keys than bytes (input repeated)", input);
    }
    keys.clear();
    decoder.timeout(keys);
    key_count += keys.size();
    check_deliverable(keys, input, "input repeated, then a timeout");
    if (key_count > bytes) fail("more keys than bytes (input repeated)", input);
    if (decoder.pending()) fail("bytes held after a timeout (input repeated)", input);
}

// One sequence that never ends: `start`, then `unit` over and over to 1 MB, then `end`. While it
// runs, every key is `unit_key` (0: none) and `pending` says whether bytes are held; the end gives
// `end_keys` (after the timeout that follows it).
struct Endless {
    const char* name;
    std::string_view start;
    std::string_view unit;
    bool pending;
    KeyCode unit_key;
    std::string_view end;
    Keys end_keys;
};

void check_endless_sequences() {
    const Endless table[] = {
        {"control sequence parameters", "\x1b[", "1", true, 0, "Aa", {0x1E61}},
        {"control sequence separators", "\x1b[", ";", true, 0, "~b", {0x3062}},
        {"control sequence intermediates", "\x1b[", " ", true, 0, "qc", {0x2E63}},
        {"SS3 parameters", "\x1bO", "1", true, 0, "Pd", {0x2064}},
        {"continuation bytes", "", "\x80", false, 0, "e", {0x1265}},
        {"UTF-8 lead bytes", "", "\xc3", true, 0, "\xb9", {0x0097}},
        {"mouse reports", "", "\x1b[<0;10;5M", false, 0, "f", {0x2166}},
        // ESC ESC is Alt+Esc, which gives nothing.
        {"Esc pressed and held", "", "\x1b", true, 0, "", {}},
        {"terminal string", "\x1b]", "x", true, 0, "\x07h", {0x2368}},
        {"terminal string, ST", "\x1bP", "\xc3\xa0", true, 0, "\x1b\\i", {0x1769}},
        {"key events", "", "\x1b[57441u\x1b[57441;2:3u", false, 0, "j", {0x246A}},
        {"a long paste", "\x1b[200~", "x", false, 0x2D78, "\x1b[201~g", {0x2267}},
        {"8-bit terminal string", "\x90", "x", true, 0, "\x9ch", {0x2368}},
        {"reply parameters, 8-bit CSI", "\x9b?", "1;", true, 0, "ci", {0x1769}},
        {"status report text", "\x1bP1$r", "2", true, 0, " q\x1b\\j", {0x246A}},
    };
    for (const Endless& e : table) {
        KeyDecoder decoder;
        Keys keys;
        decoder.feed(e.start, keys);
        std::string chunk;
        while (chunk.size() < 4096)
            chunk += e.unit;
        const std::size_t total = 1u << 20;
        std::size_t fed = e.start.size();
        std::size_t key_count = keys.size();
        while (fed < total) {
            keys.clear();
            decoder.feed(chunk, keys);
            fed += chunk.size();
            key_count += keys.size();
            for (KeyCode key : keys) {
                if (key != e.unit_key) {
                    fail(std::string("endless ") + e.name + ": unexpected key " + hex_key(key),
                         chunk, nullptr, &keys);
                }
            }
            if (key_count > fed)
                fail(std::string("endless ") + e.name + ": more keys than bytes", chunk);
            if (decoder.pending() != e.pending) {
                fail(std::string("endless ") + e.name +
                         (e.pending ? ": nothing held" : ": bytes held"),
                     chunk);
            }
        }
        keys.clear();
        decoder.feed(e.end, keys);
        decoder.timeout(keys);
        if (keys != e.end_keys) {
            fail(std::string("endless ") + e.name + ": after 1 MB, its end decodes wrongly", e.end,
                 &e.end_keys, &keys);
        }
        if (decoder.pending())
            fail(std::string("endless ") + e.name + ": held after its end", e.end);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    deliverable();
    check_endless_sequences();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    Keys whole = decode(input, "one read", [&](std::size_t) { return input.size(); });
    check_deliverable(whole, input, "one read");
    check_split_proof(input, whole);
    check_recovery(input);
    check_strings_are_never_keys(input);
    check_endless_repetition(input);
    return 0;
}
