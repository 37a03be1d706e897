// The parts of a key storm: seeds and random keys, the regions of the screen a key may change,
// and the rules a keyboard-loop program promises, which the storm checks after every key.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/pc_keyboard.hpp"
#include "textscreen/keys.hpp"
#include "textscreen/textscreen.hpp"
#include "virtual/virtual_pc.hpp"

namespace storm {

using textscreen::virtual_pc::VirtualPc;

using namespace textscreen;

using Keys = std::vector<KeyCode>;

// ---------------------------------------------------------------------------------------------
// Seeds, lengths and random keys

inline std::optional<std::uint64_t> number_from_environment(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return std::nullopt;
    return std::strtoull(text, nullptr, 0);
}

inline std::optional<std::uint64_t> replay_seed() {
    return number_from_environment("STORM_SEED");
}

inline std::size_t storm_length(std::size_t usual) {
    return static_cast<std::size_t>(number_from_environment("STORM_KEYS").value_or(usual));
}

// A storm chosen from the environment may be too short to reach every state.
inline bool storms_as_usual() {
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

inline const char* kind_name(Kind kind) {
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
inline KeyCode draw_key(Random& random, Kind kind, const Keys& known) {
    if (kind != Kind::weighted || random.below(4) == 0) return random.any_key();
    KeyCode key = known[random.below(known.size())];
    if (character_code(key) != 0 && random.below(2) == 0)
        key = keyboard::typed(random.any_byte(), character_code(key));
    return key;
}

inline std::string hex(std::uint64_t value, int digits) {
    static const char figures[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int i = digits - 1; i >= 0; --i)
        text += figures[(value >> (4 * i)) & 0xF];
    return text;
}

inline std::string seed_text(std::uint64_t seed) {
    return hex(seed, seed > 0xFFFFFFFFu ? 16 : 8);
}

inline std::string position(int row, int column) {
    return "(" + std::to_string(row) + ", " + std::to_string(column) + ")";
}

inline std::string describe(Cell cell) {
    return hex(cell.character, 2) + " in " + hex(cell.attribute, 2);
}

// The keys up to and including key `last` (0-based), the last 24 of them for a long storm.
inline std::string keys_up_to(const Keys& storm, std::size_t last) {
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

inline bool in_any(std::initializer_list<Span> spans, CursorPosition at) {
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
inline std::vector<Run> outside(std::initializer_list<Span> changeable) {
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
inline std::string unchanged(const Screen& now, const Screen& start, const std::vector<Run>& runs) {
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

inline std::size_t first_key_where(const Keys& storm, bool (*matches)(KeyCode)) {
    for (std::size_t i = 0; i < storm.size(); ++i) {
        if (matches(storm[i])) return i;
    }
    return storm.size();
}

constexpr std::uint8_t esc_code = 0x1B;

inline bool is_esc(KeyCode key) {
    return character_code(key) == esc_code;
}

inline std::uint8_t folded(KeyCode key) {
    return character_code(key) & 0xDF;
}

// Esc, q and Q, each with any scan code.
inline Keys close_with_exit_key(Random& random) {
    const KeyCode exits[] = {keys::esc, 0x1051, 0x1071};
    KeyCode key = exits[random.below(3)];
    if (random.below(2) == 0) key = keyboard::typed(random.any_byte(), character_code(key));
    return {key};
}

}  // namespace storm
