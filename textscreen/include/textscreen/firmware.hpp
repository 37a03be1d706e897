// The PC firmware and DOS services, the only way the library reaches the machine. A terminal,
// the Windows console or the web page provides them for real use, a virtual PC for tests and
// pictures.
#pragma once

#include <cstdint>

#include "textscreen/source_location.hpp"
#include "textscreen/textscreen.hpp"

namespace textscreen {

struct CursorPosition {
    std::uint8_t row;
    std::uint8_t column;
    friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

// What the EGA information service gives back. With no EGA to answer, `memory` comes back as the
// subfunction value passed in (10h), unchanged.
struct EgaInformation {
    std::uint8_t memory;     // BL
    std::uint8_t mono_mode;  // BH: 0 colour mode, 1 monochrome mode
    std::uint8_t switches;   // CL: the switch settings
};

// What the display combination service gives back. `function` is 1Ah where it is supported.
struct DisplayCombination {
    std::uint8_t function;   // AL
    std::uint8_t active;     // BL: active display combination code
    std::uint8_t alternate;  // BH: alternate display combination code
};

// What the time-of-day service gives back: the ticks since midnight at 18.2065 Hz (CX:DX), and
// whether midnight has passed since the service was last asked (AL not 0).
struct TickCount {
    std::uint32_t ticks;
    std::uint8_t midnight;
    friend bool operator==(const TickCount&, const TickCount&) = default;
};

class Firmware {
  public:
    virtual ~Firmware() = default;

    // Video services, display page 0.
    virtual void set_video_mode(std::uint8_t mode) = 0;
    virtual void set_cursor_shape(std::uint8_t start, std::uint8_t end) = 0;
    virtual void set_cursor_position(std::uint8_t page, CursorPosition position) = 0;
    virtual CursorPosition read_cursor_position(std::uint8_t page) = 0;
    // One cell at the cursor, every byte drawn as its glyph; the cursor does not move.
    virtual void write_character_attribute(std::uint8_t character, std::uint8_t attribute,
                                           std::uint8_t page, std::uint16_t count) = 0;
    // BEL sounds, LF moves down (scrolling at row 24), CR returns to column 0, BS moves left;
    // any other byte is written with the attribute already in its cell and the cursor advances.
    virtual void teletype(std::uint8_t character, std::uint8_t page) = 0;
    virtual EgaInformation ega_information(std::uint8_t subfunction) = 0;
    virtual DisplayCombination read_display_combination() = 0;

    // Keyboard service: waits for a key. F11 and F12 are never delivered.
    virtual KeyCode read_key() = 0;

    // Time-of-day service: the tick count; the read clears the midnight flag.
    virtual TickCount read_tick_count() = 0;
    // Wait service: returns once `microseconds` (CX:DX) have passed. Keys that come meanwhile
    // are queued for the next key read.
    virtual void wait(std::uint32_t microseconds) = 0;

    // DOS terminate: ends the process with the status; never returns.
    [[noreturn]] virtual void terminate(std::uint8_t status) = 0;

    // Display adapter I/O ports.
    virtual std::uint8_t port_in(std::uint16_t port) = 0;
    virtual void port_out(std::uint16_t port, std::uint8_t value) = 0;
};

// The firmware every library operation goes through; set once before a program runs.
void install_firmware(Firmware& firmware);
// The installed firmware; with none installed the process ends with a message (abort). A program
// that calls a service itself (firmware().terminate(status)) is named in a trace by `where`.
Firmware& firmware(SourceLocation where = SourceLocation::current());

}  // namespace textscreen
