#include "emulator.hpp"

#include <vterm.h>

#include <iomanip>
#include <sstream>
#include <stdexcept>

#include "textscreen/cp437.hpp"

namespace e2e {

namespace {

Colour colour_of(const VTermColor& c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) {
        return Colour::terminal_default();
    }
    if (VTERM_COLOR_IS_INDEXED(&c)) return Colour::indexed(c.indexed.idx);
    return Colour::rgb((std::uint32_t{c.rgb.red} << 16) | (std::uint32_t{c.rgb.green} << 8) |
                       c.rgb.blue);
}

}  // namespace

// The emulator's notifications that the screen cells do not hold.
struct EmulatorEvents {
    static int termprop(VTermProp prop, VTermValue* value, void* user) {
        auto& cursor = static_cast<Emulator*>(user)->cursor_props_;
        switch (prop) {
            case VTERM_PROP_CURSORVISIBLE:
                cursor.visible = value->boolean != 0;
                break;
            case VTERM_PROP_CURSORBLINK:
                cursor.blink = value->boolean != 0;
                break;
            case VTERM_PROP_CURSORSHAPE:
                cursor.shape = static_cast<CursorShape>(value->number);
                break;
            default:
                break;
        }
        return 1;
    }
    static void output(const char* bytes, std::size_t length, void* user) {
        auto* emulator = static_cast<Emulator*>(user);
        emulator->replies_.append(bytes, length);
        if (emulator->answer_) emulator->answer_(std::string_view(bytes, length));
    }
    static VTermScreenCallbacks screen_callbacks() {
        VTermScreenCallbacks callbacks{};
        callbacks.settermprop = &termprop;
        return callbacks;
    }
};

namespace {
const VTermScreenCallbacks screen_callbacks = EmulatorEvents::screen_callbacks();
}  // namespace

std::ostream& operator<<(std::ostream& os, const Colour& colour) {
    switch (colour.kind) {
        case Colour::Kind::terminal_default:
            return os << "default";
        case Colour::Kind::palette:
            return os << "palette " << colour.value;
        case Colour::Kind::rgb: {
            std::ostringstream hex;
            hex << '#' << std::uppercase << std::hex << std::setw(6) << std::setfill('0')
                << colour.value;
            return os << hex.str();
        }
    }
    return os;
}

std::ostream& operator<<(std::ostream& os, const Cell& cell) {
    std::string glyph;
    textscreen::append_utf8(glyph, cell.ch);
    os << "'" << glyph << "' U+" << std::hex << std::uppercase
       << static_cast<std::uint32_t>(cell.ch) << std::dec << " fg " << cell.fg << " bg " << cell.bg;
    if (cell.bold) os << " bold";
    if (cell.blink) os << " blink";
    if (cell.reverse) os << " reverse";
    return os;
}

Emulator::Emulator(int rows, int cols) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &EmulatorEvents::output, this);
    screen_ = vterm_obtain_screen(vt_);
    // As on xterm: a program that draws on the alternate screen loses its picture at the end.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_set_callbacks(screen_, &screen_callbacks, this);
    vterm_screen_reset(screen_, 1);
}

Emulator::~Emulator() {
    vterm_free(vt_);
}

void Emulator::feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
}

void Emulator::resize(int rows, int cols) {
    vterm_set_size(vt_, rows, cols);
    rows_ = rows;
    cols_ = cols;
}

Cell Emulator::cell(int row, int col) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) {
        throw std::out_of_range("cell(" + std::to_string(row) + ", " + std::to_string(col) + ")");
    }
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    Cell out;
    out.ch = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
    out.fg = colour_of(c.fg);
    out.bg = colour_of(c.bg);
    out.bold = c.attrs.bold;
    out.blink = c.attrs.blink;
    out.reverse = c.attrs.reverse;
    return out;
}

std::string Emulator::row_text(int row) const {
    std::string out;
    for (int col = 0; col < cols_; ++col) {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
        if (c.chars[0] == static_cast<std::uint32_t>(-1)) continue;  // right half of a wide glyph
        if (c.chars[0] == 0) {
            out += ' ';
            continue;
        }
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) {
            textscreen::append_utf8(out, static_cast<char32_t>(c.chars[i]));
        }
    }
    return out;
}

std::string Emulator::screen_text() const {
    std::string out;
    for (int row = 0; row < rows_; ++row) {
        std::string line = row_text(row);
        line.erase(line.find_last_not_of(' ') + 1);
        out += (row < 10 ? " " : "") + std::to_string(row) + "|" + line + "\n";
    }
    return out;
}

CursorState Emulator::cursor() const {
    CursorState out = cursor_props_;
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    out.row = pos.row;
    out.col = pos.col;
    return out;
}

}  // namespace e2e
