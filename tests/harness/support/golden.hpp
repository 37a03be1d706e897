// Golden screens: a test's screen compared cell by cell with a file under tests/golden/.
// UPDATE_GOLDEN=1 in the environment writes the files anew instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "golden_screen.hpp"
#include "virtual/screen_file.hpp"

namespace golden {

inline ::testing::AssertionResult matches(const std::string& name,
                                          const textscreen::VideoMemory& actual) {
    std::string path = path_of(name);
    if (std::getenv("UPDATE_GOLDEN")) {
        std::ofstream(path) << textscreen::virtual_pc::format_screen(actual);
        return ::testing::AssertionSuccess() << "wrote " << path;
    }
    auto expected = read(name);
    if (!expected) {
        return ::testing::AssertionFailure()
               << expected.why() << " (UPDATE_GOLDEN=1 writes the golden screens); the screen is:\n"
               << textscreen::virtual_pc::format_screen(actual);
    }
    // The golden screens hold where the library leaves the cursor, hidden or not.
    std::string differences = textscreen::virtual_pc::describe_differences(
        *expected, actual, textscreen::virtual_pc::CursorRule::exactly);
    if (differences.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << " differs:\n"
                                         << differences << "the screen is:\n"
                                         << textscreen::virtual_pc::format_screen(actual);
}

}  // namespace golden
