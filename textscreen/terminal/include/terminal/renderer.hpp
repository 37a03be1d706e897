// Output to the terminal: compares what the terminal shows with the video memory and emits the
// difference, with the shortest cursor moves and an SGR only where the attribute changes. It
// reads nothing of the environment: its colour mode and erase behaviour are handed in
// (terminal_environment.hpp says what the environment asks for).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "textscreen/video_memory.hpp"

namespace textscreen::terminal {

enum class ColourMode {
    ansi16,     // the 16 ANSI colours, DOS colour index mapped to ANSI's order
    truecolor,  // 24-bit colours with the exact VGA palette
};

// The SGR parameters that select an attribute, without CSI and "m" ("97;44", or "38;2;...").
std::string sgr_parameters(std::uint8_t attribute, ColourMode mode);

class Renderer {
  public:
    explicit Renderer(ColourMode mode, bool erase_in_background = true)
        : mode_(mode), erase_in_background_(erase_in_background) {}

    // The terminal's size; a terminal of exactly 80x25 is cleared in one erase. Unknown until
    // set: the 80x25 area is then cleared row by row.
    void set_terminal_size(int rows, int columns) {
        rows_ = rows;
        columns_ = columns;
    }

    // The terminal's content is unknown (a new mode, a resize, a notice shown over it): the next
    // frame clears the terminal and paints all 2000 cells with explicit colours.
    void invalidate() { valid_ = false; }

    // The cursor style the terminal reported at the start (DECSCUSR, up to 99; anything else
    // counts as no report). Only once it is known does a frame that shows the cursor give it the
    // PC's shape, since only then can the hand-back put the terminal's own back; until then, and
    // on a terminal that never reports it, the cursor is shown in the terminal's own style.
    void set_reported_style(unsigned style);

    // Appends the bytes that make the terminal show `video`: the cells that changed, then the
    // cursor, placed where the program's cursor stands, and its visibility; a cursor shown in
    // the PC's shape (an underline) where the terminal reported its style.
    void frame(const VideoMemory& video, std::string& out);
    // The frame that the hand-back follows at once: as frame(), but a cursor shown here is the
    // hand-back's own and keeps the terminal's style.
    void last_frame(const VideoMemory& video, std::string& out);

    // Hands the terminal back: default colours, the cursor visible at the program's cursor
    // position (or as near as the 80x25 area allows) and, where a frame set the PC's shape, the
    // style the terminal reported (1 as 0, the terminal's own default). Never longer than
    // max_restore_length.
    std::string restore_sequence(CursorPosition cursor) const;
    static constexpr std::size_t max_restore_length =
        std::string_view("\x1b[0m\x1b[25;80H\x1b[?25h\x1b[99 q").size();

  private:
    void draw(const VideoMemory& video, std::string& out, bool may_set_style);
    void clear(std::string& out);
    void update_row(int row, const std::array<Cell, screen_columns>& want, std::string& out);
    void move_to(int row, int column, std::string& out);
    void set_attribute(std::uint8_t attribute, std::string& out);
    void put_cell(int row, int column, const Cell& cell, std::string& out);
    // The terminal now shows `cell` at (row, column).
    void record_shown(int row, int column, const Cell& cell);
    bool already_shown(int row, int column, const Cell& cell) const;

    ColourMode mode_;
    bool erase_in_background_;
    int rows_ = 0;
    int columns_ = 0;
    bool valid_ = false;
    // What the terminal shows, where `known_` says that it is known: any cell can be a
    // program's, so none can stand for "unknown".
    Screen shown_{};
    std::array<std::array<bool, screen_columns>, screen_rows> known_{};
    // What the terminal's own state is, as far as it is known; -1 where it is not.
    int row_ = -1;
    int column_ = -1;
    int attribute_ = -1;
    int cursor_visible_ = -1;
    // Whether the terminal shows the PC's shape now, as far as it is known.
    bool pc_shape_shown_ = false;
    // The style the terminal reported, and whether a frame has set another since.
    std::optional<unsigned> reported_style_;
    bool style_set_ = false;
};

}  // namespace textscreen::terminal
