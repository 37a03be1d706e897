// A teacher's check of a program: its screen after the keys against a screen file.
//
// The screen file of a run is the golden-screen form (virtual/screen_file.hpp) and two more
// lines, what the run came to and how many beeps it made, each one optional in a file that is
// checked against:
//   status 27          (the exit status, 0 to 255; "status waiting" while the program waits for a
//                       key)
//   beeps 1            (0 to 1000000)
// Each word of them is read: a number out of its range or a word more is a fault of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "snapshot.hpp"
#include "virtual/screen_file.hpp"

namespace snapshot {

std::string screen_file(const Snapshot& snapshot);

struct ExpectedRun {
    textscreen::VideoMemory video;
    std::optional<int> status;  // -1: the program waits for its next key
    std::optional<std::size_t> beeps;
};

// The run a screen file expects; nullopt otherwise, with the line, the column and the reason in
// `fault`.
std::optional<ExpectedRun> parse_expected_run(std::string_view text,
                                              textscreen::virtual_pc::ScreenFault* fault);

// Where the run differs from the expected one, for a reader: the end and the beeps, then the
// screen as describe_differences (virtual/screen_file.hpp) says it. Empty when they agree.
std::string run_differences(const ExpectedRun& expected, const Snapshot& actual);

// --expect: the program run with the keys (the list `length` milliseconds long), its run checked
// against the screen file at `path`.
// The differences go to `out`; the account of the run and any refusal, line by line, to `say`,
// which shows them escaped (they hold the file's name and its bytes). Returns 0 when the run is
// the file's, 1 when it differs, 2 for a file that cannot be read or is no screen file.
int check_screen(const Program& program, std::vector<textscreen::keyboard::ListedKey> keys,
                 std::uint64_t length, const std::string& path, std::ostream& out,
                 const std::function<void(const std::string&)>& say);

}  // namespace snapshot
