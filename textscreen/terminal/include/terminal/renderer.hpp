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

    // Appends the bytes that make the terminal show `video`: the cells that changed, then the
    // cursor, placed where the program's cursor stands, and its visibility.
    void frame(const VideoMemory& video, std::string& out);

    // Hands the terminal back: default colours, the cursor visible at the program's cursor
    // position (or as near as the 80x25 area allows) and, where a frame set the cursor's style,
    // the style the terminal had: `terminal_style` as it answered (DECSCUSR, up to 99; 1 as the
    // terminal's default), else the terminal's default style. Never longer than
    // max_restore_length.
    std::string restore_sequence(CursorPosition cursor,
                                 std::optional<unsigned> terminal_style = std::nullopt) const;
    static constexpr std::size_t max_restore_length =
        std::string_view("\x1b[0m\x1b[25;80H\x1b[?25h\x1b[99 q").size();

    // True once a frame has set the cursor's style.
    bool style_set() const { return style_set_; }

  private:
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
    bool style_set_ = false;
};

}  // namespace textscreen::terminal
