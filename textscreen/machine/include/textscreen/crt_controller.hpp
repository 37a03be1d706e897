// The register file of a CRT controller behind its index and data ports (3D4h/3D5h on a colour
// adapter): a value written to a register reads back.
#pragma once

#include <array>
#include <cstdint>

namespace textscreen {

struct CrtController {
    std::uint8_t index = 0;
    std::array<std::uint8_t, 256> registers{};

    // `port` is the index port (base) or the data port (base + 1); false for any other port.
    bool read(std::uint16_t base, std::uint16_t port, std::uint8_t& value) const {
        if (port == base) value = index;
        if (port == base + 1) value = registers[index];
        return port == base || port == base + 1;
    }
    bool write(std::uint16_t base, std::uint16_t port, std::uint8_t value) {
        if (port == base) index = value;
        if (port == base + 1) registers[index] = value;
        return port == base || port == base + 1;
    }
};

}  // namespace textscreen
