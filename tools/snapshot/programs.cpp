/*
 * Searches the linked table by exact name; the first match wins.
 */
#include "programs.hpp"

namespace snapshot {

const Program* find_program(std::string_view name) {
    for (const Program& program : programs()) {
        if (program.name == name) return &program;
    }
    return nullptr;
}

}  // namespace snapshot
