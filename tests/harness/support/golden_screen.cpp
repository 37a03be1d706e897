#include "golden_screen.hpp"

#include <stdexcept>

#include "virtual/screen_file.hpp"

namespace golden {

std::string path_of(const std::string& name) {
    return std::string(GOLDEN_DIR) + "/" + name + ".screen";
}

std::optional<textscreen::VideoMemory> read(const std::string& name, std::string* error) {
    return textscreen::virtual_pc::read_screen_file(path_of(name), error);
}

textscreen::VideoMemory load(const std::string& name) {
    std::string error;
    auto screen = read(name, &error);
    if (!screen) throw std::runtime_error(error);
    return *screen;
}

}  // namespace golden
