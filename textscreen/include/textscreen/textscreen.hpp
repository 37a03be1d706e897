// The text-screen library: the 80x25 colour text screen and the keyboard of the PC, as every
// program of the course draws and reads them.
//
// Positions are (row, column), zero-based, rows 0 to 24 and columns 0 to 79, on display page 0.
// The screen never scrolls: the cell after (24, 79) is (0, 0).
//
// Off-screen positions: no program places the cursor off the screen. Where another caller does
// (row above 24 or column above 79), the cursor may stand there, and a character written there
// is ignored: it reaches no cell, on any firmware. The cursor still advances by the rules of
// write_cell.
#pragma once

#include <cstdint>

#include "textscreen/source_location.hpp"

namespace textscreen {

// The text screen of mode 3: 25 rows of 80 columns.
inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;

// Scan code in the high byte, character code (code page 437) in the low byte. A character code
// of 0 marks an extended key, told apart by its scan code.
using KeyCode = std::uint16_t;

constexpr std::uint8_t character_code(KeyCode key) {
    return static_cast<std::uint8_t>(key & 0xFF);
}
constexpr std::uint8_t scan_code(KeyCode key) {
    return static_cast<std::uint8_t>(key >> 8);
}

// The display adapter and display in use. Fields in this order, with these widths.
struct DisplayInfo {
    std::uint8_t adapter;         // 0 none, 1 Hercules type, 2 MDA, 3 CGA, 4 EGA, 5 MCGA, 6 VGA
    std::uint8_t display;         // 0 none, 1 mono, 2 CGA colour, 4 enhanced colour, 5 mono
                                  // analog, 6 colour analog
    std::uint16_t video_segment;  // 0xB800 colour, 0xB000 monochrome
    std::uint16_t crtc_port;      // 0x3D4 colour, 0x3B4 monochrome
    std::uint8_t is_colour;       // 1 colour, 0 monochrome
    std::uint8_t alt_adapter;     // second adapter, 0 when there is none
    std::uint8_t alt_display;     // second display, 0 when there is none

    friend bool operator==(const DisplayInfo&, const DisplayInfo&) = default;
};

// A VGA adapter with a colour analog display and no second display.
inline constexpr DisplayInfo builtin_display_info{6, 6, 0xB800, 0x3D4, 1, 0, 0};

// The attribute with which write_cell writes; programs store into it directly.
inline std::uint8_t current_attribute = 0x0F;
// The record of the display in use; only set_mono_display and identify_display change it.
inline DisplayInfo display_info = builtin_display_info;

// Each operation also takes the place it is called from (`where`), filled in by the compiler: a
// trace of the firmware calls names the line of the program's code that made each one. Callers
// never pass it.
// Mode 3; the screen blank in 0x07, the cursor at (0, 0).
void set_text_mode(SourceLocation where = SourceLocation::current());
// Shape start 20h, end 00h: no cursor.
void cursor_hidden(SourceLocation where = SourceLocation::current());
// Shape start 6, end 7: underline.
void cursor_normal(SourceLocation where = SourceLocation::current());
void set_cursor(std::uint8_t row, std::uint8_t column,
                SourceLocation where = SourceLocation::current());
// At the cursor in current_attribute; the cursor moves on.
void write_cell(std::uint8_t character, SourceLocation where = SourceLocation::current());
void write_space(SourceLocation where = SourceLocation::current());
// Each byte up to the NUL through write_cell.
void write_string(const char* text, SourceLocation where = SourceLocation::current());
KeyCode read_key(SourceLocation where = SourceLocation::current());
void teletype(std::uint8_t character, SourceLocation where = SourceLocation::current());
void beep(SourceLocation where = SourceLocation::current());
void new_line(SourceLocation where = SourceLocation::current());
void adapt_attribute();  // the monochrome rendition of current_attribute on monochrome displays
void set_mono_display();
void identify_display(SourceLocation where = SourceLocation::current());
// The ticks since midnight of the PC's clock, 18.2065 a second (1,573,040 a day).
std::uint32_t tick_count(SourceLocation where = SourceLocation::current());
// Waits `milliseconds`, the screen showing what was drawn; keys typed meanwhile stay queued.
void delay(std::uint32_t milliseconds, SourceLocation where = SourceLocation::current());
[[noreturn]] void exit_program(std::uint8_t status,
                               SourceLocation where = SourceLocation::current());

// The monochrome rendition of an attribute: black on light grey where any background bit is set
// (blink kept), otherwise light grey on black (intensity and blink kept).
constexpr std::uint8_t monochrome_rendition(std::uint8_t attribute) {
    return (attribute & 0x70) ? static_cast<std::uint8_t>((attribute & 0x80) | 0x70)
                              : static_cast<std::uint8_t>((attribute & 0x88) | 0x07);
}

// Puts current_attribute and display_info back to their values at program start, for tests
// that run several programs in one process.
void reset_state();

}  // namespace textscreen
