// Key storms: long random sequences of key codes through every program on the virtual PC, with
// each program's rules checked on every write and after every key.
//
// Every storm has a seed; when a rule breaks, the failure names the seed, the key index and the
// keys that led there. Replay or lengthen storms from the environment:
//   STORM_SEED=<n>  every selected test runs one storm, with this seed
//   STORM_KEYS=<n>  the length of each storm of the keyboard-loop programs, and the number of
//                   keys tried on each one-key program
// e.g. STORM_SEED=0x5EED0102 STORM_KEYS=500000 unit_tests --gtest_filter='KeyStorm*keymenu*'
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "battleship.hpp"
#include "digitfield.hpp"
#include "exercise2.hpp"
#include "exercise3.hpp"
#include "frame.hpp"
#include "frameinline.hpp"
#include "grid.hpp"
#include "keymenu.hpp"
#include "keytest.hpp"
#include "rowcol.hpp"
#include "textscreen/keys.hpp"
#include "textscreen/textscreen.hpp"
#include "tris.hpp"
#include "virtual/virtual_pc.hpp"

using namespace textscreen;

namespace {

using Keys = std::vector<KeyCode>;

// ---------------------------------------------------------------------------------------------
// Seeds, lengths and random keys

std::optional<std::uint64_t> number_from_environment(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return std::nullopt;
    return std::strtoull(text, nullptr, 0);
}

std::optional<std::uint64_t> replay_seed() {
    return number_from_environment("STORM_SEED");
}

std::size_t storm_length(std::size_t usual) {
    return static_cast<std::size_t>(number_from_environment("STORM_KEYS").value_or(usual));
}

// A storm chosen from the environment may be too short to reach every state.
bool storms_as_usual() {
    return !replay_seed() && !number_from_environment("STORM_KEYS");
}

// splitmix64: the same storm from the same seed with every compiler and standard library.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    KeyCode any_key() { return static_cast<KeyCode>(next() >> 48); }
    std::uint8_t any_byte() { return static_cast<std::uint8_t>(next() >> 56); }

  private:
    std::uint64_t state_;
};

enum class Kind {
    uniform,     // all 65536 values alike; the program's exit keys are held back to the end
    weighted,    // mostly the keys the program knows; exit keys held back to the end
    with_exits,  // all 65536 values as they come: the storm ends at its first exit key
};

const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::uniform:
            return "uniform";
        case Kind::weighted:
            return "weighted";
        case Kind::with_exits:
            return "with_exits";
    }
    return "?";
}

// One key of a storm: in a weighted storm three keys in four come from the program's own keys,
// half of those with any scan code beside their character code, since only the character code
// decides where there is one.
KeyCode draw_key(Random& random, Kind kind, const Keys& known) {
    if (kind != Kind::weighted || random.below(4) == 0) return random.any_key();
    KeyCode key = known[random.below(known.size())];
    if (character_code(key) != 0 && random.below(2) == 0)
        key = keys::with_scan(random.any_byte(), character_code(key));
    return key;
}

std::string hex(std::uint64_t value, int digits) {
    static const char figures[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int i = digits - 1; i >= 0; --i)
        text += figures[(value >> (4 * i)) & 0xF];
    return text;
}

std::string seed_text(std::uint64_t seed) {
    return hex(seed, seed > 0xFFFFFFFFu ? 16 : 8);
}

std::string position(int row, int column) {
    return "(" + std::to_string(row) + ", " + std::to_string(column) + ")";
}

std::string describe(Cell cell) {
    return hex(cell.character, 2) + " in " + hex(cell.attribute, 2);
}

// The keys up to and including key `last` (0-based), the last 24 of them for a long storm.
std::string keys_up_to(const Keys& storm, std::size_t last) {
    std::size_t first = last >= 24 ? last - 23 : 0;
    std::string text = first > 0 ? "keys #" + std::to_string(first) + " on:" : "keys:";
    for (std::size_t i = first; i <= last && i < storm.size(); ++i)
        text += " " + hex(storm[i], 4);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Screen regions

// Columns first to last of one row.
struct Span {
    int row;
    int first;
    int last;
    bool holds(CursorPosition at) const {
        return at.row == row && at.column >= first && at.column <= last;
    }
};

bool in_any(std::initializer_list<Span> spans, CursorPosition at) {
    for (const Span& span : spans) {
        if (span.holds(at)) return true;
    }
    return false;
}

// A run of cells in reading order, from row 0 column 0: cell n is (n / 80, n % 80).
struct Run {
    int first;
    int last;
};

// The cells of the screen outside `changeable`, as runs in reading order.
std::vector<Run> outside(std::initializer_list<Span> changeable) {
    std::vector<Run> kept;
    int first = -1;
    for (int n = 0; n <= screen_rows * screen_columns; ++n) {
        bool ends_run = n == screen_rows * screen_columns ||
                        in_any(changeable, {static_cast<std::uint8_t>(n / screen_columns),
                                            static_cast<std::uint8_t>(n % screen_columns)});
        if (!ends_run && first < 0) first = n;
        if (ends_run && first >= 0) {
            kept.push_back({first, n - 1});
            first = -1;
        }
    }
    return kept;
}

static_assert(sizeof(Screen) == screen_rows * screen_columns * sizeof(Cell),
              "the screen's cells lie one after the other in reading order");

// "" when every cell of the runs is as on the start screen; otherwise the first that is not.
std::string unchanged(const Screen& now, const Screen& start, const std::vector<Run>& runs) {
    const auto* now_bytes = reinterpret_cast<const unsigned char*>(&now);
    const auto* start_bytes = reinterpret_cast<const unsigned char*>(&start);
    for (const Run& run : runs) {
        std::size_t offset = static_cast<std::size_t>(run.first) * sizeof(Cell);
        std::size_t bytes = static_cast<std::size_t>(run.last - run.first + 1) * sizeof(Cell);
        if (std::memcmp(now_bytes + offset, start_bytes + offset, bytes) == 0) continue;
        for (int n = run.first; n <= run.last; ++n) {
            int row = n / screen_columns, column = n % screen_columns;
            if (!(now[row][column] == start[row][column]))
                return "the cell " + position(row, column) + " changed from " +
                       describe(start[row][column]) + " to " + describe(now[row][column]);
        }
    }
    return "";
}

// ---------------------------------------------------------------------------------------------
// The rules of the keyboard-loop programs

struct Ending {
    std::size_t keys_read;  // up to and including the key that ends the program
    std::uint8_t status;
};

// What a keyboard-loop program promises. The storm asks after every write and every key; the
// answer "" means the rule holds, anything else says what broke.
class Rules {
  public:
    virtual ~Rules() = default;
    // How the storm must end: the keys read up to the end and the exit status.
    virtual Ending ending(const Keys& storm) const = 0;
    // The program has read the key: follow it to the state it leads to.
    virtual void take(KeyCode key) = 0;
    // The beeps the key must sound.
    virtual std::size_t beeps(KeyCode key) const = 0;
    // The most cells one key may write: the work per key stays bounded.
    virtual int most_writes_per_key() const = 0;
    // A write on the screen while a key is handled: nullptr, or why it must not be.
    virtual const char* check_write(CursorPosition at, std::uint8_t character) const = 0;
    // The screen and the program's state once the key is handled.
    virtual std::string check_after_key(const VirtualPc& pc, const Screen& start) const = 0;
    // A reaction that the storm never called for; "" when it called for all.
    virtual std::string unreached() const = 0;
};

std::size_t first_key_where(const Keys& storm, bool (*matches)(KeyCode)) {
    for (std::size_t i = 0; i < storm.size(); ++i) {
        if (matches(storm[i])) return i;
    }
    return storm.size();
}

constexpr std::uint8_t esc_code = 0x1B;

bool is_esc(KeyCode key) {
    return character_code(key) == esc_code;
}

std::uint8_t folded(KeyCode key) {
    return character_code(key) & 0xDF;
}

// Esc, q and Q, each with any scan code.
Keys close_with_exit_key(Random& random) {
    const KeyCode exits[] = {keys::esc, 0x1051, 0x1071};
    KeyCode key = exits[random.below(3)];
    if (random.below(2) == 0) key = keys::with_scan(random.any_byte(), character_code(key));
    return {key};
}

// keymenu: the message line, row 12 columns 15 to 68, is all that a key changes. Named and
// accepted keys show in white on blue, refused keys in white on red with one beep each.
class KeymenuRules : public Rules {
  public:
    enum Reaction { named, accepted, refused, ends, reactions };

    static Reaction reaction(KeyCode key) {
        std::uint8_t code = character_code(key);
        if (code == 0) {
            std::uint8_t scan = scan_code(key);
            bool is_named = scan == keys::scan::f1 || scan == keys::scan::f10 ||
                            scan == keys::scan::left || scan == keys::scan::right;
            return is_named ? named : refused;
        }
        if (code == esc_code) return ends;
        if (code >= '1' && code <= '3') return accepted;
        if (folded(key) == 'A' || folded(key) == 'B') return accepted;
        if (folded(key) == 'Q') return ends;
        return refused;
    }
    static bool is_exit(KeyCode key) { return reaction(key) == ends; }

    Ending ending(const Keys& storm) const override {
        std::size_t i = first_key_where(storm, is_exit);
        return {i + 1, static_cast<std::uint8_t>(is_esc(storm[i]) ? 27 : 81)};
    }
    void take(KeyCode key) override {
        Reaction r = reaction(key);
        ++seen_[r];
        if (r == named || r == accepted) line_attribute_ = 0x1F;
        if (r == refused) line_attribute_ = 0x4F;
    }
    std::size_t beeps(KeyCode key) const override { return reaction(key) == refused ? 1 : 0; }
    int most_writes_per_key() const override { return 54; }
    const char* check_write(CursorPosition at, std::uint8_t) const override {
        if (message_line.holds(at)) return nullptr;
        return "outside the message line (row 12, columns 15 to 68)";
    }
    std::string check_after_key(const VirtualPc& pc, const Screen& start) const override {
        static const std::vector<Run> kept = outside({message_line});
        std::string fault = unchanged(pc.video.cells, start, kept);
        if (!fault.empty()) return fault;
        for (int c = message_line.first; c <= message_line.last; ++c) {
            if (pc.video.cells[12][c].attribute != line_attribute_)
                return "the message line at " + position(12, c) + " is in " +
                       hex(pc.video.cells[12][c].attribute, 2) + ", not " +
                       hex(line_attribute_, 2) + " all along";
        }
        return "";
    }
    std::string unreached() const override {
        const char* names[] = {"a named key", "an accepted key", "a refused key"};
        for (int r = named; r < ends; ++r) {
            if (seen_[r] == 0) return names[r];
        }
        return "";
    }

  private:
    static constexpr Span message_line{12, 15, 68};
    std::uint8_t line_attribute_ = 0x1F;
    std::size_t seen_[reactions] = {};
};

Keys keymenu_keys() {
    using namespace keys;
    return {// authorised
            f1, f10, left, right, 0x0231, 0x0332, 0x0433, 0x1E61, 0x1E41, 0x3062, 0x3042,
            // refused near misses: ";" folds to the code of Esc; the high codes fold to none of A,
            // B and Q; a character code with the scan code of a named key; other extended keys
            0x273B, 0x0B30, 0x0534, 0x2E63, 0x00E1, 0x00E2, 0x00F1, 0x00C1, 0x00C2, 0x00D1, 0x0001,
            0x0002, 0x0011, 0x3B3B, 0x4B4B, 0x4D4D, 0x441B, up, down, function_key(2),
            function_key(9), extended(scan::shift_f1), extended(scan::alt_f1), extended(scan::f11),
            extended(scan::f12), extended(0x1B), extended(0x10), ctrl_break, backspace, enter, tab,
            space};
}

// The extended keys that keytest names, by scan code: F1 to F10, F11, F12, then the keys of the
// cursor pad.
constexpr std::uint8_t keytest_extended_table[] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42,
                                                   0x43, 0x44, 0x85, 0x86, 0x52, 0x53, 0x47, 0x4F,
                                                   0x49, 0x51, 0x48, 0x50, 0x4B, 0x4D};

// keytest: a key changes the message bar from column 15 (the character messages reach column
// 78); Esc clears the instruction block and shows the exit prompt in columns 8 to 71, and the
// next key ends the program with its character code. It never beeps.
class KeytestRules : public Rules {
  public:
    enum Reaction { named_extended, unnamed_extended, control, character, reactions };

    static bool is_exit(KeyCode key) { return is_esc(key); }
    static bool names(std::uint8_t scan) {
        for (std::uint8_t s : keytest_extended_table) {
            if (s == scan) return true;
        }
        return false;
    }

    Ending ending(const Keys& storm) const override {
        std::size_t esc = first_key_where(storm, is_exit);
        return {esc + 2, character_code(storm[esc + 1])};
    }
    void take(KeyCode key) override {
        if (prompt_) return;  // the key at the exit prompt ends the program
        std::uint8_t code = character_code(key);
        if (code == esc_code) {
            prompt_ = true;
        } else if (code == 0) {
            ++seen_[names(scan_code(key)) ? named_extended : unnamed_extended];
        } else if (code == 0x08 || code == 0x09 || code == 0x0A || code == 0x0D) {
            ++seen_[control];
        } else {
            ++seen_[character];
        }
    }
    std::size_t beeps(KeyCode) const override { return 0; }
    int most_writes_per_key() const override { return 7 * 52 + 64; }  // Esc: block and prompt
    const char* check_write(CursorPosition at, std::uint8_t) const override {
        if (!prompt_) {
            if (messages.holds(at)) return nullptr;
            return "outside the messages (row 23, columns 15 to 78)";
        }
        if (exit_prompt.holds(at) || in_block(at)) return nullptr;
        return "for the exit prompt, outside row 23 columns 8 to 71 and the instruction block";
    }
    std::string check_after_key(const VirtualPc& pc, const Screen& start) const override {
        static const std::vector<Run> kept_testing = outside({messages});
        static const std::vector<Run> kept_at_prompt = outside({bar,
                                                                {6, 12, 63},
                                                                {7, 12, 63},
                                                                {9, 12, 63},
                                                                {10, 12, 63},
                                                                {12, 12, 63},
                                                                {13, 12, 63},
                                                                {15, 12, 63}});
        std::string fault =
            unchanged(pc.video.cells, start, prompt_ ? kept_at_prompt : kept_testing);
        if (!fault.empty()) return fault;
        for (int c = bar.first; c <= bar.last; ++c) {
            if (pc.video.cells[23][c].attribute != 0x1F)
                return "the message bar at " + position(23, c) + " is in " +
                       hex(pc.video.cells[23][c].attribute, 2);
        }
        if (prompt_) {
            for (int r = 6; r <= 15; ++r) {
                for (int c = 12; c <= 63; ++c) {
                    if (pc.video.cells[r][c].character != ' ')
                        return "the instruction block still shows " +
                               hex(pc.video.cells[r][c].character, 2) + " at " + position(r, c);
                }
            }
        }
        return "";
    }
    std::string unreached() const override {
        const char* names[] = {"an extended key of the table", "an extended key off the table",
                               "a control key", "a character"};
        for (int r = 0; r < reactions; ++r) {
            if (seen_[r] == 0) return names[r];
        }
        return prompt_ ? "" : "the exit prompt";
    }

  private:
    static constexpr Span messages{23, 15, 78};
    static constexpr Span exit_prompt{23, 8, 71};
    static constexpr Span bar{23, 8, 78};
    static bool in_block(CursorPosition at) {
        return at.row >= 6 && at.row <= 15 && at.column >= 12 && at.column <= 63;
    }

    bool prompt_ = false;
    std::size_t seen_[reactions] = {};
};

Keys keytest_keys() {
    Keys known;
    for (std::uint8_t scan : keytest_extended_table)
        known.push_back(keys::extended(scan));
    // extended keys off the table, Ctrl+Break among them
    for (std::uint8_t scan : {0x00, 0x0F, 0x4A, 0x4C, 0x54, 0x68, 0x73, 0x84, 0x87, 0xFF})
        known.push_back(keys::extended(scan));
    // the control keys, then both sides of every border between character classes
    for (KeyCode key : {keys::tab, keys::backspace, keys::enter, keys::line_feed})
        known.push_back(key);
    for (std::uint8_t code :
         {0x01, 0x07, 0x0B, 0x0C, 0x0E, 0x1A, 0x1C, 0x1F, 0x20, 0x2F, 0x30, 0x39, 0x3A,
          0x40, 0x41, 0x5A, 0x5B, 0x60, 0x61, 0x7A, 0x7B, 0x7F, 0x80, 0x97, 0xFF})
        known.push_back(code);
    return known;
}

// Esc with any scan code, then the key at the exit prompt.
Keys close_keytest(Random& random) {
    KeyCode esc = random.below(2) == 0 ? keys::esc : keys::with_scan(random.any_byte(), esc_code);
    return {esc, random.any_key()};
}

// digitfield: digits into the field (columns 20 to 59 of row 23, at most 40), the digit typed
// last lit on the keypad, the full message on a digit key when the field is full, C or c to
// clear, one beep for every other key. Rows 0 and 24 never change.
class DigitfieldRules : public Rules {
  public:
    enum Reaction { digit, full, clear, refused, reactions };

    static bool is_digit(KeyCode key) {
        return character_code(key) >= '0' && character_code(key) <= '9';
    }
    static bool is_exit(KeyCode key) {
        return is_esc(key) || (!is_digit(key) && folded(key) == 'Q');
    }

    Ending ending(const Keys& storm) const override {
        std::size_t i = first_key_where(storm, is_exit);
        return {i + 1, static_cast<std::uint8_t>(is_esc(storm[i]) ? 27 : 81)};
    }
    void take(KeyCode key) override {
        if (is_exit(key)) return;
        if (is_digit(key)) {
            if (count_ == 40) {
                message_ = true;
                ++seen_[full];
            } else {
                ++count_;
                lit_ = character_code(key);
                ++seen_[digit];
            }
        } else if (folded(key) == 'C') {
            count_ = 0;
            message_ = false;
            ++seen_[clear];
        } else {
            ++seen_[refused];
        }
    }
    std::size_t beeps(KeyCode key) const override {
        return is_exit(key) || is_digit(key) || folded(key) == 'C' ? 0 : 1;
    }
    // C: the keypad, its ten digits, the prompt row and the two message rows
    int most_writes_per_key() const override { return 9 * 13 + 10 + 80 + 38 + 38; }
    const char* check_write(CursorPosition at, std::uint8_t character) const override {
        if (at.row == 23) {
            if (character >= '0' && character <= '9' && at.column >= 60)
                return "a digit past the field (columns 20 to 59)";
            return nullptr;
        }
        bool keypad = at.row >= 5 && at.row <= 13 && at.column >= 32 && at.column <= 44;
        if (keypad || first_message_line.holds(at) || second_message_line.holds(at)) return nullptr;
        return "outside the entry area";
    }
    std::string check_after_key(const VirtualPc& pc, const Screen& start) const override {
        const int count = digitfield::digit_count;
        if (count > 40) return "digit_count is " + std::to_string(count) + ", above 40";
        if (count != count_)
            return "digit_count is " + std::to_string(count) + " where the keys make it " +
                   std::to_string(count_);
        if (digitfield::field_column != 20 + count)
            return "field_column is " + std::to_string(digitfield::field_column) +
                   " with digit_count " + std::to_string(count);
        if (count > 0 && digitfield::lit_digit != lit_)
            return "lit_digit is " + hex(digitfield::lit_digit, 2) + ", the digit typed last " +
                   hex(lit_, 2);

        static const std::vector<Run> kept = outside({field,
                                                      first_message_line,
                                                      second_message_line,
                                                      {12, 38, 38},
                                                      {6, 34, 34},
                                                      {6, 38, 38},
                                                      {6, 42, 42},
                                                      {8, 34, 34},
                                                      {8, 38, 38},
                                                      {8, 42, 42},
                                                      {10, 34, 34},
                                                      {10, 38, 38},
                                                      {10, 42, 42}});
        std::string fault = unchanged(pc.video.cells, start, kept);
        if (!fault.empty()) return fault;

        const auto& cells = pc.video.cells;
        for (int c = field.first; c <= field.last; ++c) {
            Cell cell = cells[23][c];
            bool holds_digit = cell.character >= '0' && cell.character <= '9';
            if (cell.attribute != 0x1F || holds_digit != (c < 20 + count))
                return "the field holds " + describe(cell) + " at " + position(23, c) +
                       " with digit_count " + std::to_string(count);
        }
        for (const KeypadPlace& place : keypad_places) {
            Cell cell = cells[place.row][place.column];
            std::uint8_t lit = count > 0 && place.digit == lit_ ? 0x0F : 0x08;
            if (cell != Cell{place.digit, lit})
                return "the keypad shows " + describe(cell) + " at " +
                       position(place.row, place.column) + " where " +
                       describe(Cell{place.digit, lit}) + " belongs";
        }
        if (message_) {
            if (pc.video.shape.visible()) return "the cursor shows beside the full message";
        } else {
            CursorPosition want{23, static_cast<std::uint8_t>(20 + count)};
            if (!pc.video.shape.visible() || !(pc.video.cursor == want))
                return "the cursor is " + std::string(pc.video.shape.visible() ? "" : "hidden ") +
                       "at " + position(pc.video.cursor.row, pc.video.cursor.column) +
                       ", not shown at " + position(want.row, want.column);
            for (const Span& line : {first_message_line, second_message_line}) {
                for (int c = line.first; c <= line.last; ++c) {
                    if (cells[line.row][c] != Cell{' ', 0x0F})
                        return "the message row shows " + describe(cells[line.row][c]) + " at " +
                               position(line.row, c) + " with no full message due";
                }
            }
        }
        return "";
    }
    std::string unreached() const override {
        const char* names[] = {"a digit", "the full message", "a clear", "a refused key"};
        for (int r = 0; r < reactions; ++r) {
            if (seen_[r] == 0) return names[r];
        }
        return "";
    }

  private:
    struct KeypadPlace {
        std::uint8_t digit;
        std::uint8_t row;
        std::uint8_t column;
    };
    static constexpr KeypadPlace keypad_places[] = {
        {'0', 12, 38}, {'1', 6, 34}, {'2', 6, 38},  {'3', 6, 42},  {'4', 8, 34},
        {'5', 8, 38},  {'6', 8, 42}, {'7', 10, 34}, {'8', 10, 38}, {'9', 10, 42}};
    static constexpr Span field{23, 20, 59};
    static constexpr Span first_message_line{16, 20, 57};
    static constexpr Span second_message_line{18, 29, 66};

    int count_ = 0;
    bool message_ = false;
    std::uint8_t lit_ = '0';
    std::size_t seen_[reactions] = {};
};

Keys digitfield_keys() {
    Keys known;
    // Digits eight times over, main row and keypad alike, so that the field fills up between
    // two clears
    for (int round = 0; round < 8; ++round) {
        for (std::uint8_t d = '0'; d <= '9'; ++d) {
            std::uint8_t scan = round % 2 ? 0x47 : (d == '0' ? 0x0B : 0x02 + (d - '1'));
            known.push_back(keys::with_scan(scan, d));
        }
    }
    known.push_back(0x2E43);  // C
    known.push_back(0x2E63);  // c
    // refused: the neighbours of the digits and of C, the high codes that fold to none of C
    // and Q, the editing keys (Backspace removes nothing) and extended keys
    for (KeyCode key : Keys{0x352F,
                            0x273A,
                            0x00E3,
                            0x00C3,
                            0x00F1,
                            0x00D1,
                            0x0003,
                            0x0011,
                            0x1E61,
                            0x1E41,
                            0x2064,
                            keys::backspace,
                            keys::enter,
                            keys::tab,
                            keys::space,
                            keys::f1,
                            keys::left,
                            keys::up,
                            keys::del,
                            keys::ctrl_break,
                            keys::extended(0x1B),
                            keys::extended(0x10)})
        known.push_back(key);
    return known;
}

// ---------------------------------------------------------------------------------------------
// Storms through the keyboard-loop programs

struct LoopProgram {
    const char* name;
    void (*run)();
    Keys (*known)();           // the keys its weighted storms favour
    bool (*is_exit)(KeyCode);  // the keys that end it, held back to the end of a storm
    Keys (*closing)(Random&);  // the keys that end a storm
    std::unique_ptr<Rules> (*rules)();
};

template <class R>
std::unique_ptr<Rules> make_rules() {
    return std::make_unique<R>();
}

const LoopProgram loop_programs[] = {
    {"keymenu", keymenu::run, keymenu_keys, KeymenuRules::is_exit, close_with_exit_key,
     make_rules<KeymenuRules>},
    {"keytest", keytest::run, keytest_keys, KeytestRules::is_exit, close_keytest,
     make_rules<KeytestRules>},
    {"digitfield", digitfield::run, digitfield_keys, DigitfieldRules::is_exit, close_with_exit_key,
     make_rules<DigitfieldRules>},
};

// `length` keys of the kind, then the closing keys: every storm ends. A longer storm from the
// same seed starts with the same keys.
Keys make_storm(const LoopProgram& program, std::uint64_t seed, Kind kind, std::size_t length) {
    Random random(seed);
    const Keys known = program.known();
    Keys storm;
    storm.reserve(length + 2);
    while (storm.size() < length) {
        KeyCode key = draw_key(random, kind, known);
        if (kind != Kind::with_exits && program.is_exit(key)) continue;
        storm.push_back(key);
    }
    for (KeyCode key : program.closing(random))
        storm.push_back(key);
    return storm;
}

// Thrown by the observers at the first broken rule: the storm stops there.
struct StormFault {
    std::string what;
};

struct Verdict {
    std::string fault;  // "" when every rule held
    int keys_read = 0;  // when it broke
};

Verdict run_storm(void (*program)(), Rules& rules, const Keys& storm) {
    const Ending ending = rules.ending(storm);
    VirtualPc pc;
    pc.keys.assign(storm.begin(), storm.end());

    Screen start{};
    bool started = false;       // the start screen is drawn: the program reads its first key
    std::size_t taken = 0;      // keys handed to the rules
    std::size_t beeps_due = 0;  // beeps that the keys taken call for
    int writes = 0;             // cells written since the last key was read
    // The stack depths at which keys are read: a loop that keeps nothing from key to key reads
    // them all at one depth (keytest reads its last key at a second one).
    std::set<std::uintptr_t> read_depths;

    auto fail = [](std::string what) { throw StormFault{std::move(what)}; };
    auto follow = [&] {
        for (; taken < static_cast<std::size_t>(pc.keys_read); ++taken) {
            rules.take(storm[taken]);
            beeps_due += rules.beeps(storm[taken]);
        }
    };
    std::size_t beeps_seen = 0;
    auto check_beeps = [&] {
        if (pc.beeps.size() != beeps_due)
            fail(std::to_string(pc.beeps.size()) + " beeps so far where the keys call for " +
                 std::to_string(beeps_due));
        // Each beep belongs to the key just read, which sounds it.
        for (; beeps_seen < pc.beeps.size(); ++beeps_seen) {
            if (pc.beeps[beeps_seen] != pc.keys_read)
                fail("a beep sounded after " + std::to_string(pc.beeps[beeps_seen]) +
                     " keys were read");
        }
    };

    pc.on_write = [&](const VirtualPc& at, std::uint8_t character, std::uint8_t) {
        CursorPosition cursor = at.video.cursor;
        if (!on_screen(cursor))
            fail("a write at " + position(cursor.row, cursor.column) + ", off the screen");
        if (!started) return;
        if (taken != static_cast<std::size_t>(at.keys_read)) follow();
        ++writes;
        if (const char* fault = rules.check_write(cursor, character))
            fail("writes " + hex(character, 2) + " at " + position(cursor.row, cursor.column) +
                 ", " + fault);
    };
    pc.before_read_key = [&](const VirtualPc& at) {
        read_depths.insert(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
        if (read_depths.size() > 2)
            fail("keys are read at " + std::to_string(read_depths.size()) +
                 " stack depths: something piles up from key to key");
        if (!started) {
            start = at.video.cells;
            started = true;
            return;
        }
        follow();
        if (taken >= ending.keys_read)
            fail("the program reads on after its exit key #" +
                 std::to_string(ending.keys_read - 1));
        if (writes > rules.most_writes_per_key())
            fail("one key wrote " + std::to_string(writes) + " cells, more than " +
                 std::to_string(rules.most_writes_per_key()));
        check_beeps();
        std::string fault = rules.check_after_key(at, start);
        if (!fault.empty()) fail(fault);
        writes = 0;
    };

    try {
        VirtualPc::Outcome outcome = pc.run(program);
        follow();
        if (!outcome.ended) fail("the program waits for a key after the storm's last key");
        if (taken != ending.keys_read)
            fail("the program ended after " + std::to_string(taken) + " keys, its exit key is #" +
                 std::to_string(ending.keys_read - 1));
        if (outcome.status != ending.status)
            fail("exit status " + std::to_string(outcome.status) + ", not " +
                 std::to_string(ending.status));
        if (writes != 0) fail("the exit key drew " + std::to_string(writes) + " cells");
        check_beeps();
        if (!(pc.video.shape == normal_cursor) || !(pc.video.cursor == CursorPosition{23, 0}))
            fail("the program ends without the normal cursor at (23, 0)");
    } catch (const StormFault& fault) {
        return {fault.what, pc.keys_read};
    }
    return {};
}

struct LoopStorm {
    const char* program;
    Kind kind;
    std::size_t keys;  // per storm
    int storms;
    std::uint64_t seed;  // of the first storm; the next ones count up from it
};

void PrintTo(const LoopStorm& storm, std::ostream* os) {
    *os << storm.program << "_" << kind_name(storm.kind);
}

const LoopStorm loop_storms[] = {
    // 100000 keys through keymenu: it keeps nothing from key to key, so the cells written per
    // key, the stack depth of every read and the beeps per key stay bounded however long it runs
    {"keymenu", Kind::uniform, 100000, 1, 0x5EED0101},
    {"keymenu", Kind::weighted, 10000, 1, 0x5EED0102},
    {"keymenu", Kind::with_exits, 1000, 50, 0x5EED1000},
    {"keytest", Kind::uniform, 10000, 1, 0x5EED0201},
    {"keytest", Kind::weighted, 10000, 1, 0x5EED0202},
    {"keytest", Kind::with_exits, 1000, 30, 0x5EED2000},
    {"digitfield", Kind::uniform, 10000, 1, 0x5EED0301},
    {"digitfield", Kind::weighted, 10000, 1, 0x5EED0302},
    {"digitfield", Kind::with_exits, 1000, 50, 0x5EED3000},
};

const LoopProgram& loop_program(const std::string& name) {
    for (const LoopProgram& program : loop_programs) {
        if (program.name == name) return program;
    }
    throw std::invalid_argument(name);
}

class KeyStormLoop : public ::testing::TestWithParam<LoopStorm> {};

TEST_P(KeyStormLoop, EveryRuleHoldsAfterEveryKey) {
    const LoopStorm& kind = GetParam();
    const LoopProgram& program = loop_program(kind.program);
    const std::size_t length = storm_length(kind.keys);
    const int storms = replay_seed() ? 1 : kind.storms;
    for (int n = 0; n < storms; ++n) {
        const std::uint64_t seed = replay_seed().value_or(kind.seed + n);
        SCOPED_TRACE(std::string(program.name) + " " + kind_name(kind.kind) + " storm, seed " +
                     seed_text(seed) + ", " + std::to_string(length) +
                     " keys (replay: STORM_SEED=" + seed_text(seed) +
                     " STORM_KEYS=" + std::to_string(length) + ")");
        const Keys storm = make_storm(program, seed, kind.kind, length);
        std::unique_ptr<Rules> rules = program.rules();
        Verdict verdict = run_storm(program.run, *rules, storm);
        if (!verdict.fault.empty()) {
            std::string where =
                verdict.keys_read == 0
                    ? "drawing the start screen"
                    : "key #" + std::to_string(verdict.keys_read - 1) + " (" +
                          hex(storm[verdict.keys_read - 1], 4) + "), " +
                          keys_up_to(storm, static_cast<std::size_t>(verdict.keys_read - 1));
            FAIL() << "at " << where << ": " << verdict.fault;
        }
        if (kind.kind == Kind::weighted && storms_as_usual()) {
            EXPECT_EQ(rules->unreached(), "") << "the storm never called for it";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KeyStorm, KeyStormLoop, ::testing::ValuesIn(loop_storms),
                         [](const auto& info) {
                             return std::string(info.param.program) + "_" +
                                    kind_name(info.param.kind);
                         });

// ---------------------------------------------------------------------------------------------
// Storms through the one-key programs: each key of the storm starts the program afresh, and the
// first key ends it with its character code, nothing drawn after it and no more keys read.

struct OneKeyProgram {
    const char* name;
    void (*run)();
    // The smallest programs end at once, the cursor left hidden where their drawing put it;
    // the others end through exit_program.
    bool ends_directly;
    std::uint64_t seed;
};

void PrintTo(const OneKeyProgram& program, std::ostream* os) {
    *os << program.name;
}

const OneKeyProgram one_key_programs[] = {
    {"rowcol", rowcol::run, true, 0x5EED0401},
    {"frame", frame::run, true, 0x5EED0402},
    {"frameinline", frameinline::run, true, 0x5EED0403},
    {"exercise2", exercise2::run, false, 0x5EED0404},
    {"exercise3", exercise3::run, false, 0x5EED0405},
    {"tris", tris::run, false, 0x5EED0406},
    {"battleship", battleship::run, false, 0x5EED0407},
    {"grid", grid::run, false, 0x5EED0408},
};

// The menu letters of the fixed screens in both cases, the keys with a meaning elsewhere, and
// keys without a character code.
Keys one_key_keys() {
    return {0x1E41,      0x1E61,    0x1F53,          0x1F73,   0x1749,     0x1769,
            0x2044,      0x2064,    0x1051,          0x1071,   keys::esc,  keys::enter,
            keys::space, keys::tab, keys::backspace, keys::f1, keys::left, keys::ctrl_break,
            0x00FF,      0x0080,    0x0001};
}

std::string one_key_fault(const OneKeyProgram& program, KeyCode key) {
    VirtualPc pc;
    pc.press({key, keys::esc, 0x1071});  // keys after the first stay unread
    CursorPosition waiting_at{0, 0};
    std::string fault;
    pc.on_write = [&](const VirtualPc& at, std::uint8_t, std::uint8_t) {
        if (!on_screen(at.video.cursor) && fault.empty())
            fault = "a write at " + position(at.video.cursor.row, at.video.cursor.column) +
                    ", off the screen";
        if (at.keys_read > 0 && fault.empty()) fault = "draws after its key";
    };
    pc.before_read_key = [&](const VirtualPc& at) {
        waiting_at = at.video.cursor;
        if (at.video.shape.visible() && fault.empty()) fault = "waits with the cursor shown";
        if (at.keys_read > 0 && fault.empty()) fault = "reads a second key";
    };
    VirtualPc::Outcome outcome = pc.run(program.run);
    if (!fault.empty()) return fault;
    if (!outcome.ended || pc.keys_read != 1) return "does not end on its key";
    if (outcome.status != character_code(key))
        return "ends with status " + std::to_string(outcome.status);
    if (!pc.beeps.empty()) return "beeps";
    if (program.ends_directly) {
        if (pc.video.shape.visible() || !(pc.video.cursor == waiting_at))
            return "does not leave the cursor hidden where its drawing left it";
    } else if (!(pc.video.shape == normal_cursor) || !(pc.video.cursor == CursorPosition{23, 0})) {
        return "ends without the normal cursor at (23, 0)";
    }
    return "";
}

class KeyStormOneKey : public ::testing::TestWithParam<std::tuple<OneKeyProgram, Kind>> {};

TEST_P(KeyStormOneKey, TheFirstKeyEndsItWithItsCharacterCode) {
    const auto& [program, kind] = GetParam();
    const std::size_t length = storm_length(kind == Kind::uniform ? 256 : 64);
    const std::uint64_t seed =
        replay_seed().value_or(program.seed + (kind == Kind::weighted ? 0x100 : 0));
    SCOPED_TRACE(std::string(program.name) + " " + kind_name(kind) + " keys, seed " +
                 seed_text(seed) + " (replay: STORM_SEED=" + seed_text(seed) + ")");
    Random random(seed);
    const Keys known = one_key_keys();
    for (std::size_t i = 0; i < length; ++i) {
        KeyCode key = draw_key(random, kind, known);
        std::string fault = one_key_fault(program, key);
        ASSERT_EQ(fault, "") << "key #" << i << " (" << hex(key, 4) << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(KeyStorm, KeyStormOneKey,
                         ::testing::Combine(::testing::ValuesIn(one_key_programs),
                                            ::testing::Values(Kind::uniform, Kind::weighted)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    kind_name(std::get<1>(info.param));
                         });

}  // namespace
