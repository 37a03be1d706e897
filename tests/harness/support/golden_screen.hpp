// The golden screens in tests/golden/, read by the one screen-file parser: for the tests on the
// virtual PC and on the terminal, and for the benchmarks.
#pragma once

#include <optional>
#include <string>

#include "textscreen/video_memory.hpp"

namespace golden {

// tests/golden/NAME.screen
std::string path_of(const std::string& name);

// The golden screen NAME; nullopt with the reason (naming the file) in `error`.
std::optional<textscreen::VideoMemory> read(const std::string& name, std::string* error);

// The golden screen NAME; throws std::runtime_error with the reason when it cannot be read.
textscreen::VideoMemory load(const std::string& name);

}  // namespace golden
