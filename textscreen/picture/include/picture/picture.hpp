// The screen as the VGA shows it in text mode 3: 720x400 pixels, cells of 9x16 from an 8x16
// bitmap font, the ninth column blank but for the line-drawing codes C0h to DFh, where it repeats
// the eighth so that their lines run on into the next cell. A visible cursor is an underline on
// the cell's two bottom scan lines (14 and 15) in its foreground colour. The snapshot tool's PNG
// and the web page's canvas are both drawn by draw_picture.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/bitmap_font.hpp"
#include "textscreen/video_memory.hpp"

namespace textscreen::picture {

inline constexpr int cell_width = 9;
inline constexpr int cell_height = 16;
inline constexpr int picture_width = screen_columns * cell_width;  // 720
inline constexpr int picture_height = screen_rows * cell_height;   // 400

// The VGA's two blinks, counted in frames of the display: text mode 3 is drawn 70 times a second
// (the 28.322 MHz dot clock over 900 dots a line and 449 lines a frame: 70.09 Hz). The cursor
// turns on or off every 16 frames (FreeVGA, "Manipulating the Text-mode Cursor", Blink Rate); a
// blinking cell at half that rate, every 32 frames, from the same frame counter (the attribute
// controller's blink status, as the VOGONS thread "VGA 256 color blinking" describes it).
// Neither can be changed by a program.
inline constexpr double vga_frames_per_second = 28'322'000.0 / (900.0 * 449.0);
inline constexpr int cursor_blink_frames = 16;  // frames on, then as many off
inline constexpr int cell_blink_frames = 32;
inline constexpr double cursor_blink_ms = cursor_blink_frames * 1000.0 / vga_frames_per_second;
inline constexpr double cell_blink_ms = cell_blink_frames * 1000.0 / vga_frames_per_second;

// Where the VGA's two blinks stand. Blinking cells and the cursor each show for half of their
// period; off, a blinking cell shows its background only and the cursor is not drawn. Pictures
// that stand still (the snapshot PNG) show both in their visible phase.
struct BlinkPhases {
    bool blinking_cells_shown = true;
    bool cursor_shown = true;
    friend bool operator==(const BlinkPhases&, const BlinkPhases&) = default;
};

// The phases `ms` milliseconds after the display started, both visible at 0.
constexpr BlinkPhases blink_phases_at(double ms) {
    return {static_cast<long long>(ms / cell_blink_ms) % 2 == 0,
            static_cast<long long>(ms / cursor_blink_ms) % 2 == 0};
}

// One VGA palette index (0 to 15) per pixel, row by row.
struct Picture {
    std::vector<std::uint8_t> pixels;
    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * picture_width + x]; }
};

// Draws into `picture` (resized to 720x400 if it is not).
void draw_picture(const VideoMemory& video, const BitmapFont& font, BlinkPhases phases,
                  Picture& picture);
Picture draw_picture(const VideoMemory& video, const BitmapFont& font, BlinkPhases phases = {});

// True where some pixel changes with the blink phases: a cell that blinks, or a visible cursor.
bool anything_blinks(const VideoMemory& video);

}  // namespace textscreen::picture
