// One run of a program on a virtual PC with a list of keys, and what it came to: the screen as
// the program waits for its next key (or as it ended), the beeps and the exit status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/key_list.hpp"
#include "programs.hpp"
#include "textscreen/video_memory.hpp"
#include "trace/tracing_firmware.hpp"

namespace snapshot {

// What one call did to the screen, for the HTML page's picture right after each call: the cells
// it changed (by index, row * 80 + column) and the cursor then.
struct CallChange {
    std::vector<std::pair<int, textscreen::Cell>> cells;
    textscreen::CursorPosition cursor;
    bool cursor_shown = false;
};

struct Snapshot {
    std::string program;
    std::vector<textscreen::keyboard::ListedKey> keys;
    textscreen::VideoMemory video;
    std::vector<int> beeps;  // one entry per beep: how many keys had been read when it sounded
    int keys_read = 0;
    bool ended = false;
    std::uint8_t status = 0;
    // The run stopped in a wait of the program, the key list's time run out.
    bool in_wait = false;
    // The virtual clock where the run stopped, in milliseconds since midnight.
    std::uint64_t clock_ms = 0;
    std::size_t stopped_after_calls = 0;  // not 0: the run stopped right after this many calls
    // The message of an exception that ended the program (with status 70), as the terminal's
    // programs end on one.
    std::optional<std::string> failure;
    // Kept for the HTML page only: every firmware call of the run, and the screen at the end of
    // each group of calls (the start, then after each key read), as the program waits for its
    // next key or as it ended.
    std::vector<textscreen::trace::Call> trace;
    std::vector<textscreen::VideoMemory> group_screens;
    // With the trace kept: the screen before the first call, then what each call changed.
    textscreen::VideoMemory start_screen;
    std::vector<CallChange> changes;
};

// How a run is traced: each call to `sink` as it is made, or with `keep` every call and each
// group's screen kept in the snapshot, at most `max_kept_calls` calls and the screens of
// `max_kept_keys` keys; a run that makes more throws TooLongToKeep.
// With `stop_after_calls` N (not 0) the run stops right after the N-th firmware call, where it
// is, as a page's stepper stops it.
struct Tracing {
    textscreen::trace::Sink* sink = nullptr;
    bool keep = false;
    std::size_t stop_after_calls = 0;
};
inline constexpr std::size_t max_kept_calls = 50'000;
inline constexpr std::size_t max_kept_keys = 1'000;
struct TooLongToKeep {};

// The frames of a run, as a recording shows them: the screen each time the program reads a key
// (as it waits for it) and each time it starts a wait (as it stands before it), then the screen
// where the run ended or stopped, unless it stopped in a key read, whose frame is then the last.
// `at_us` is the virtual clock as the frame is first shown: as the key read or the wait starts,
// before either moves the clock, and at the end where the run came to it.
class FrameSink {
  public:
    virtual ~FrameSink() = default;
    virtual void frame(const textscreen::VideoMemory& video, std::uint64_t at_us) = 0;
};

// The trace and the picture come from the same run. The keys come at their times on the virtual
// clock, and the list runs to `length` milliseconds (its waits): see VirtualPc.
Snapshot take_snapshot(const Program& program, std::vector<textscreen::keyboard::ListedKey> keys,
                       Tracing tracing = {}, std::uint64_t length = 0, FrameSink* frames = nullptr);

// The run for a reader, one line each: what the program came to (it waits, it ended with its exit
// status and any keys left unread, or it was stopped after --calls' calls), the cursor, the beeps.
//   keymenu waits for its next key, after 1 key
// (A run that the key list's time stopped in a wait: "counter waits in a delay at 1500 ms".)
//   cursor at row 12, column 69, hidden
//   1 beep: 1 after key 1 (x)
std::vector<std::string> describe(const Snapshot& snapshot);

}  // namespace snapshot
