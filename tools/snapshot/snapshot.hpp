// One run of a program on a virtual PC with a list of keys, and what it came to: the screen as
// the program waits for its next key (or as it ended), the beeps and the exit status.
#pragma once

#include <cstddef>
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
    // Kept for the HTML page only: every firmware call of the run, and the screen at the end of
    // each group of calls (the start, then after each key read), as the program waits for its
    // next key or as it ended.
    std::vector<textscreen::trace::Call> trace;
    std::vector<textscreen::VideoMemory> group_screens;
};

// How a run is traced: each call to `sink` as it is made, or with `keep` every call and each
// group's screen kept in the snapshot, at most `max_kept_calls` calls and the screens of
// `max_kept_keys` keys; a run that makes more throws TooLongToKeep.
struct Tracing {
    textscreen::trace::Sink* sink = nullptr;
    bool keep = false;
};
inline constexpr std::size_t max_kept_calls = 50'000;
inline constexpr std::size_t max_kept_keys = 1'000;
struct TooLongToKeep {};

// The trace and the picture come from the same run.
Snapshot take_snapshot(const Program& program, std::vector<Key> keys, Tracing tracing = {});

std::vector<std::string> describe(const Snapshot& snapshot);

}  // namespace snapshot
