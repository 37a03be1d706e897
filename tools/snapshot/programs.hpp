// The programs a snapshot can run, by the name of their executable. The table is the tool's:
// the snapshot tool links the eleven (all_programs.cpp), NAME-snapshot its one program.
#pragma once

#include <span>
#include <string_view>

namespace snapshot {

struct Program {
    std::string_view name;
    void (*run)();
};

// The table the tool is linked with.
std::span<const Program> programs();

// The program of that name, or nullptr.
const Program* find_program(std::string_view name);

}  // namespace snapshot
