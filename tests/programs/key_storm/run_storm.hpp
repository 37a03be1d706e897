// A storm through a keyboard-loop program on the virtual PC: its keys made from a seed, then the
// program run with every write and every key read checked against its rules.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "storm.hpp"

namespace storm {

// ---------------------------------------------------------------------------------------------
// Storms through the keyboard-loop programs

struct LoopProgram {
    const char* name;          // its run() comes from the program list
    Keys (*known)();           // the keys its weighted storms favour
    bool (*is_exit)(KeyCode);  // the keys that end it, held back to the end of a storm
    Keys (*closing)(Random&);  // the keys that end a storm
    std::unique_ptr<Rules> (*rules)();
};

template <class R>
inline std::unique_ptr<Rules> make_rules() {
    return std::make_unique<R>();
}

// same seed starts with the same keys.
inline Keys make_storm(const LoopProgram& program, std::uint64_t seed, Kind kind,
                       std::size_t length) {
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

inline Verdict run_storm(void (*program)(), Rules& rules, const Keys& storm) {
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

}  // namespace storm
