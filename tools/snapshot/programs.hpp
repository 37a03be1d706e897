// The eleven programs a snapshot can run, by the name of their executable.
#pragma once

#include <span>
#include <string_view>

namespace snapshot {

struct Program {
    std::string_view name;
    void (*run)();
};

std::span<const Program> programs();

// The program of that name, or nullptr.
const Program* find_program(std::string_view name);

}  // namespace snapshot
