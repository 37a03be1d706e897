// What the firmwares that keep page 0's video memory themselves share: the video services acting
// on it (the virtual PC, the terminal's, the Windows console's and the web page's firmware), and
// for all but the virtual PC the display services and CRT controller ports answering as a VGA
// with a colour analog display (the terminal's a monochrome one where colour is not wanted).
// Each adds how its screen is shown, the keyboard and the end.
#pragma once

#include "textscreen/crt_controller.hpp"
#include "textscreen/firmware.hpp"
#include "textscreen/video_memory.hpp"

namespace textscreen {

// The video services on the video memory that video_memory() names.
class VideoServices : public Firmware {
  public:
    void set_video_mode(std::uint8_t mode) override;
    void set_cursor_shape(std::uint8_t start, std::uint8_t end) override;
    void set_cursor_position(std::uint8_t page, CursorPosition position) override;
    CursorPosition read_cursor_position(std::uint8_t page) override;
    void write_character_attribute(std::uint8_t character, std::uint8_t attribute,
                                   std::uint8_t page, std::uint16_t count) override;

  protected:
    virtual VideoMemory& video_memory() = 0;
    // Called after each of these services has changed the video memory or the cursor: a host
    // that shows the screen while the program runs between key reads brings it up to date here
    // when a frame is due.
    virtual void after_video_service() {}
};

class VgaFirmware : public VideoServices {
  public:
    EgaInformation ega_information(std::uint8_t subfunction) override;
    DisplayCombination read_display_combination() override;
    std::uint8_t port_in(std::uint16_t port) override;
    void port_out(std::uint16_t port, std::uint8_t value) override;

  protected:
    VideoMemory& video_memory() override { return video_; }

    VideoMemory video_;
    CrtController crtc_;
};

}  // namespace textscreen
