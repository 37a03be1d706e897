// A terminal emulator (libvterm) that shows what a program wrote to its terminal: the cells with
// their colours and the cursor. The pseudo-terminal harness feeds it a program's output as it
// comes; the real-terminal tests feed it the log of what a program wrote to xterm or kitty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

struct VTerm;
struct VTermScreen;

namespace e2e {

// A cell's colour as the terminal holds it: the terminal's own default, an entry of its palette
// (0-15 the 16 ANSI colours, up to 255 with the 256-colour set), or a 24-bit value.
struct Colour {
    enum class Kind { terminal_default, palette, rgb };
    Kind kind = Kind::terminal_default;
    std::uint32_t value = 0;  // the palette index, or 0xRRGGBB

    static Colour terminal_default() { return {}; }
    static Colour indexed(int index) { return {Kind::palette, static_cast<std::uint32_t>(index)}; }
    static Colour rgb(std::uint32_t rrggbb) { return {Kind::rgb, rrggbb}; }
    friend bool operator==(const Colour&, const Colour&) = default;
};
std::ostream& operator<<(std::ostream& os, const Colour& colour);

struct Cell {
    char32_t ch = U' ';  // an empty cell reads as a blank
    Colour fg;
    Colour bg;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    friend bool operator==(const Cell&, const Cell&) = default;
};
std::ostream& operator<<(std::ostream& os, const Cell& cell);

enum class CursorShape { block = 1, underline = 2, bar = 3 };

struct CursorState {
    int row = 0;
    int col = 0;
    bool visible = true;
    CursorShape shape = CursorShape::block;
    bool blink = true;
};

class Emulator {
  public:
    Emulator(int rows, int cols);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // Bytes as the terminal receives them; a sequence may be split across calls.
    void feed(std::string_view bytes);
    void resize(int rows, int cols);

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    Cell cell(int row, int col) const;
    std::string row_text(int row) const;  // UTF-8, all columns
    std::string screen_text() const;      // every row, for failure messages
    CursorState cursor() const;
    // What the emulator has answered to queries, all of it.
    const std::string& replies() const { return replies_; }
    // Where each answer goes as it is made, besides replies() (to a program, as a terminal's).
    void on_reply(std::function<void(std::string_view)> answer) { answer_ = std::move(answer); }

  private:
    friend struct EmulatorEvents;

    int rows_;
    int cols_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    std::string replies_;
    std::function<void(std::string_view)> answer_;
    CursorState cursor_props_;
};

}  // namespace e2e
