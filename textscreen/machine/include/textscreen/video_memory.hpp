// The text mode 3 video memory of page 0 as the firmware keeps it: 80x25 cells of character and
// attribute, the cursor position and the cursor shape. Every firmware holds one (the virtual PC,
// the terminal's, the Windows console's and the web page's) and its video services act on it the
// same way; only what it does with it afterwards (show it on a terminal, in a console or on the
// page, or keep it for a test) differs.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "textscreen/firmware.hpp"

namespace textscreen {

struct Cell {
    std::uint8_t character = 0x20;
    std::uint8_t attribute = 0x07;
    friend bool operator==(const Cell&, const Cell&) = default;
};

using Screen = std::array<std::array<Cell, screen_columns>, screen_rows>;

struct CursorShape {
    std::uint8_t start = 6;
    std::uint8_t end = 7;
    // Bit 5 of the start scan line turns the cursor off.
    bool visible() const { return (start & 0x20) == 0; }
    friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

inline constexpr CursorShape normal_cursor{6, 7};
inline constexpr CursorShape hidden_cursor{0x20, 0x00};

inline bool on_screen(CursorPosition p) {
    return p.row < screen_rows && p.column < screen_columns;
}

class VideoMemory {
  public:
    Screen cells{};
    CursorPosition cursor{0, 0};
    CursorShape shape = normal_cursor;

    // Mode 3: every cell a blank in 0x07, the cursor at (0, 0) with the underline shape.
    void set_mode();
    // `count` cells from the cursor's on, along its row and on into the next rows, never past
    // the last cell of the screen; the cursor does not move. An off-screen cursor writes
    // nothing.
    void write_at_cursor(std::uint8_t character, std::uint8_t attribute, std::uint16_t count);
    // Teletype output; returns true for BEL, which the caller sounds.
    bool teletype(std::uint8_t character);

    // Whether the cursor shows: its shape visible and it on the screen (a cursor moved off the
    // screen is drawn nowhere).
    bool cursor_shown() const { return shape.visible() && on_screen(cursor); }

    // The 25 rows as lines of plain UTF-8 text, each glyph as itself (00h a blank), trailing
    // blanks left out: what a reader copies off the screen.
    std::string plain_text() const;

  private:
    void scroll_up();
    void line_feed();
};

}  // namespace textscreen
