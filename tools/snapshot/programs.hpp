// The eleven programs a snapshot can run, by the name of their executable.
#pragma once

#include <span>
#include <string_view>

#include "program_list.hpp"

namespace snapshot {

using program_list::Program;

inline std::span<const Program> programs() {
    return program_list::all;
}

// The program of that name, or nullptr.
inline const Program* find_program(std::string_view name) {
    return program_list::find(name);
}

}  // namespace snapshot
