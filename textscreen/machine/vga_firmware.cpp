#include "textscreen/vga_firmware.hpp"

namespace textscreen {

// Every mode the programs set is mode 3, the one the video memory keeps.
void VideoServices::set_video_mode(std::uint8_t) {
    video_memory().set_mode();
}

void VideoServices::set_cursor_shape(std::uint8_t start, std::uint8_t end) {
    video_memory().shape = {start, end};
    after_video_service();
}

void VideoServices::set_cursor_position(std::uint8_t, CursorPosition position) {
    video_memory().cursor = position;
    after_video_service();
}

CursorPosition VideoServices::read_cursor_position(std::uint8_t) {
    return video_memory().cursor;
}

void VideoServices::write_character_attribute(std::uint8_t character, std::uint8_t attribute,
                                              std::uint8_t, std::uint16_t count) {
    video_memory().write_at_cursor(character, attribute, count);
    after_video_service();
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
