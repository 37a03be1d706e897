// The snapshot tool's table: the eleven programs, in the order of programs.txt.
#include <array>

#include "program_list.hpp"
#include "programs.hpp"

namespace snapshot {

std::span<const Program> programs() {
    static constexpr auto table = [] {
        std::array<Program, program_list::all.size()> out{};
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = {program_list::all[i].name, program_list::all[i].run};
        return out;
    }();
    return table;
}

}  // namespace snapshot
