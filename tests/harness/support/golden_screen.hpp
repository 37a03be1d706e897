// The golden screens in tests/golden/, read by the one screen-file parser: for the tests on the
// virtual PC and on the terminal, and for the benchmarks.
#pragma once

#include <optional>
#include <string>

#include "textscreen/result.hpp"
#include "textscreen/video_memory.hpp"

namespace golden {

// tests/golden/NAME.screen
std::string path_of(const std::string& name);

// The golden screen NAME, or the error whose words are the reason (naming the file).
textscreen::Result<textscreen::VideoMemory> read(const std::string& name);

// The golden screen NAME; throws std::runtime_error with the reason when it cannot be read.
textscreen::VideoMemory load(const std::string& name);

}  // namespace golden
