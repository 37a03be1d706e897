// The golden screen of a program's state, as the benchmarks take their pictures from it.
#pragma once

#include <stdexcept>
#include <string>

#include "virtual/screen_file.hpp"

inline textscreen::VideoMemory load_golden(const std::string& name) {
    std::string error;
    auto screen =
        textscreen::read_screen_file(std::string(GOLDEN_DIR) + "/" + name + ".screen", &error);
    if (!screen) throw std::runtime_error(error);
    return *screen;
}
