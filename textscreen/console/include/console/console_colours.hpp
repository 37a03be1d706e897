// The console's colour table for the VGA's text-mode palette: the 16 entries that a screen
// buffer's ColorTable holds (CONSOLE_SCREEN_BUFFER_INFOEX), each a COLORREF (0x00BBGGRR), in the
// order of the attribute's colour index. The console's attribute bits are the PC's (blue bit 0,
// green 1, red 2, intensity 3), so entry i is the VGA's colour i. Plain C++ with no Windows
// header, tested on any host.
#pragma once

#include <array>
#include <cstdint>

#include "textscreen/vga_palette.hpp"

namespace textscreen::console {

constexpr std::array<std::uint32_t, 16> vga_colour_table() {
    std::array<std::uint32_t, 16> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Rgb& c = vga_palette[i];
        table[i] = std::uint32_t{c.red} | std::uint32_t{c.green} << 8 | std::uint32_t{c.blue} << 16;
    }
    return table;
}

}  // namespace textscreen::console
