// The VGA palette and the colour fields of an attribute, as the pictures use them.
#pragma once

#include <cstdint>

#include "textscreen/vga_palette.hpp"

namespace snapshot {

using textscreen::Rgb;
using textscreen::vga_palette;

// Attribute bits: foreground 0-3, background 4-6, blink 7 (the VGA's default: no bright
// backgrounds).
constexpr int foreground_of(std::uint8_t attribute) {
    return attribute & 0x0F;
}
constexpr int background_of(std::uint8_t attribute) {
    return (attribute >> 4) & 0x07;
}
constexpr bool blinks(std::uint8_t attribute) {
    return (attribute & 0x80) != 0;
}

}  // namespace snapshot
