#include "programs.hpp"

#include <array>

#include "battleship.hpp"
#include "digitfield.hpp"
#include "exercise2.hpp"
#include "exercise3.hpp"
#include "frame.hpp"
#include "frameinline.hpp"
#include "grid.hpp"
#include "keymenu.hpp"
#include "keytest.hpp"
#include "rowcol.hpp"
#include "tris.hpp"

namespace snapshot {

namespace {
constexpr std::array<Program, 11> table = {{
    {"rowcol", rowcol::run},
    {"frame", frame::run},
    {"frameinline", frameinline::run},
    {"keytest", keytest::run},
    {"keymenu", keymenu::run},
    {"digitfield", digitfield::run},
    {"exercise2", exercise2::run},
    {"exercise3", exercise3::run},
    {"tris", tris::run},
    {"battleship", battleship::run},
    {"grid", grid::run},
}};
}  // namespace

std::span<const Program> programs() {
    return table;
}

const Program* find_program(std::string_view name) {
    for (const Program& p : table) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

}  // namespace snapshot
