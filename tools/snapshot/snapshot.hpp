// One run of a program on a virtual PC with a list of keys, and what it came to: the screen as
// the program waits for its next key (or as it ended), the beeps and the exit status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "key_list.hpp"
#include "programs.hpp"
#include "textscreen/video_memory.hpp"
#include "trace/tracing_firmware.hpp"

namespace snapshot {

struct Snapshot {
    std::string program;
    std::vector<Key> keys;
    textscreen::VideoMemory video;
    std::vector<int> beeps;  // one entry per beep: how many keys had been read when it sounded
    int keys_read = 0;
    bool ended = false;
    std::uint8_t status = 0;
    // With a trace: every firmware call of the run, and the screen at the end of each group of
    // calls (the start, then after each key read), as the program waits for its next key or as
    // it ended.
    std::vector<textscreen::trace::Call> trace;
    std::vector<textscreen::VideoMemory> group_screens;
};

// The trace and the picture come from the same run.
Snapshot take_snapshot(const Program& program, std::vector<Key> keys, bool traced = false);

// The run for a reader, one line each: what the program came to, the cursor, the beeps.
//   keymenu waits for its next key, after 1 key
//   cursor at row 12, column 15, hidden
//   1 beep: 1 after key 1 (x)
std::vector<std::string> describe(const Snapshot& snapshot);

}  // namespace snapshot
