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

#include "key_storm/digitfield_rules.hpp"
#include "key_storm/keymenu_rules.hpp"
#include "key_storm/keytest_rules.hpp"
#include "key_storm/run_storm.hpp"
#include "key_storm/storm.hpp"
#include "program_list.hpp"
#include "textscreen/keys.hpp"
#include "textscreen/textscreen.hpp"
#include "virtual/virtual_pc.hpp"

using textscreen::virtual_pc::VirtualPc;

using namespace textscreen;
using namespace storm;

namespace {

void (*run_of(const char* name))() {
    return program_list::find(name)->run;
}

const LoopProgram loop_programs[] = {
    {"keymenu", keymenu_keys, KeymenuRules::is_exit, close_with_exit_key, make_rules<KeymenuRules>},
    {"keytest", keytest_keys, KeytestRules::is_exit, close_keytest, make_rules<KeytestRules>},
    {"digitfield", digitfield_keys, DigitfieldRules::is_exit, close_with_exit_key,
     make_rules<DigitfieldRules>},
};

// `length` keys of the kind, then the closing keys: every storm ends. A longer storm from the

struct LoopStorm {
    const char* program;
    Kind kind;
    std::size_t keys;  // per storm
    int storms;
    std::uint64_t seed;  // of the first storm; the next ones count up from it
};

}  // namespace

namespace storm {
void PrintTo(Kind kind, std::ostream* os) {
    *os << kind_name(kind);
}
}  // namespace storm

namespace {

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
        Verdict verdict = run_storm(run_of(program.name), *rules, storm);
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
    // The smallest programs end at once, the cursor left hidden where their drawing put it;
    // the others end through exit_program.
    bool ends_directly;
    std::uint64_t seed;
};

void PrintTo(const OneKeyProgram& program, std::ostream* os) {
    *os << program.name;
}

const OneKeyProgram one_key_programs[] = {
    {"rowcol", true, 0x5EED0401},      {"frame", true, 0x5EED0402},
    {"frameinline", true, 0x5EED0403}, {"exercise2", false, 0x5EED0404},
    {"exercise3", false, 0x5EED0405},  {"tris", false, 0x5EED0406},
    {"battleship", false, 0x5EED0407}, {"grid", false, 0x5EED0408},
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
    VirtualPc::Outcome outcome = pc.run(run_of(program.name));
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
