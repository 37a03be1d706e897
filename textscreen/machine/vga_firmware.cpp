#include "textscreen/vga_firmware.hpp"

namespace textscreen {

void VgaFirmware::set_video_mode(std::uint8_t) {
    video_.set_mode();
}

void VgaFirmware::set_cursor_shape(std::uint8_t start, std::uint8_t end) {
    video_.shape = {start, end};
}

void VgaFirmware::set_cursor_position(std::uint8_t, CursorPosition position) {
    video_.cursor = position;
}

CursorPosition VgaFirmware::read_cursor_position(std::uint8_t) {
    return video_.cursor;
}

void VgaFirmware::write_character_attribute(std::uint8_t character, std::uint8_t attribute,
                                            std::uint8_t, std::uint16_t count) {
    video_.write_at_cursor(character, attribute, count);
}

// A VGA's firmware answers with the EGA information of a colour mode with the switch settings 9
// (an enhanced colour display), and with the display combination of a colour analog display.
EgaInformation VgaFirmware::ega_information(std::uint8_t) {
    return {0x03, 0x00, 0x09};
}

DisplayCombination VgaFirmware::read_display_combination() {
    return {0x1A, 0x08, 0x00};
}

std::uint8_t VgaFirmware::port_in(std::uint16_t port) {
    std::uint8_t value = 0xFF;
    crtc_.read(0x3D4, port, value);
    return value;
}

void VgaFirmware::port_out(std::uint16_t port, std::uint8_t value) {
    crtc_.write(0x3D4, port, value);
}

}  // namespace textscreen
