/*
 * Turns a golden screen's name into a path and parses that file; the throwing load wraps read, so
 * both report the same reason for a failure.
 */
#include "golden_screen.hpp"

#include <stdexcept>

#include "virtual/screen_file.hpp"

namespace golden {

std::string path_of(const std::string& name) {
    return std::string(GOLDEN_DIR) + "/" + name + ".screen";
}

textscreen::Result<textscreen::VideoMemory> read(const std::string& name) {
    return textscreen::virtual_pc::read_screen_file(path_of(name));
}

textscreen::VideoMemory load(const std::string& name) {
    auto screen = read(name);
    if (!screen) throw std::runtime_error(screen.why());
    return *screen;
}

}  // namespace golden
