// The fields of an attribute byte: foreground colour in bits 0 to 3 (bit 3 the intensity),
// background colour in bits 4 to 6, blink in bit 7 (the VGA's default: no bright backgrounds).
// Colours are DOS colour indexes (blue, green, red, intensity).
#pragma once

#include <cstdint>

namespace textscreen {

constexpr int foreground_of(std::uint8_t attribute) {
    return attribute & 0x0F;
}
constexpr int background_of(std::uint8_t attribute) {
    return (attribute >> 4) & 0x07;
}
constexpr bool blinks(std::uint8_t attribute) {
    return (attribute & 0x80) != 0;
}

}  // namespace textscreen
