// The renderer's output read back through a real terminal emulator must show the video memory
// cell for cell, whatever changed between two frames.
#include <gtest/gtest.h>
#include <vterm.h>

#include <optional>
#include <random>
#include <string>
#include <utility>

#include "cursor_styles.hpp"
#include "table_case.hpp"
#include "terminal/renderer.hpp"
#include "textscreen/attribute.hpp"
#include "textscreen/cp437.hpp"

using namespace textscreen;
using textscreen::terminal::ColourMode;
using textscreen::terminal::Renderer;

namespace {

class Emulator {
  public:
    explicit Emulator(int rows = screen_rows, int columns = screen_columns)
        : vt_(vterm_new(rows, columns)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks c{};
            c.settermprop = [](VTermProp prop, VTermValue* value, void* self) {
                if (prop == VTERM_PROP_CURSORVISIBLE) {
                    static_cast<Emulator*>(self)->cursor_visible = value->boolean;
                }
                return 1;
            };
            return c;
        }();
        vterm_screen_set_callbacks(screen_, &callbacks, this);
        vterm_screen_reset(screen_, 1);
    }
    ~Emulator() { vterm_free(vt_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    VTermScreenCell cell(int row, int column) const {
        VTermScreenCell c;
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
        return c;
    }
    CursorPosition cursor() const {
        VTermPos p;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
        return {static_cast<std::uint8_t>(p.row), static_cast<std::uint8_t>(p.col)};
    }

    bool cursor_visible = true;

  private:
    VTerm* vt_;
    VTermScreen* screen_;
};

constexpr int ansi_of_dos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr unsigned vga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                              0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                              0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The colour the terminal must show for DOS colour `dos`, or a reason why it does not.
std::string colour_mismatch(const VTermColor& shown, int dos, ColourMode mode) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&shown) || VTERM_COLOR_IS_DEFAULT_BG(&shown)) {
        return "the terminal's default colour";
    }
    if (mode == ColourMode::ansi16) {
        int want = ansi_of_dos[dos & 7] + (dos & 8);
        if (!VTERM_COLOR_IS_INDEXED(&shown) || shown.indexed.idx != want) {
            return "not palette colour " + std::to_string(want);
        }
        return "";
    }
    unsigned rgb = VTERM_COLOR_IS_RGB(&shown)
                       ? (unsigned(shown.rgb.red) << 16) | (shown.rgb.green << 8) | shown.rgb.blue
                       : ~0u;
    return rgb == vga[dos] ? "" : "not the VGA colour " + std::to_string(dos);
}

// Every cell of the emulator against the video memory; the first mismatch, or "".
std::string compare(const Emulator& e, const VideoMemory& video, ColourMode mode) {
    for (int r = 0; r < screen_rows; ++r) {
        for (int c = 0; c < screen_columns; ++c) {
            const Cell& want = video.cells[r][c];
            VTermScreenCell got = e.cell(r, c);
            char32_t glyph = got.chars[0] == 0 ? U' ' : got.chars[0];
            std::string at = "(" + std::to_string(r) + ", " + std::to_string(c) + "): ";
            if (glyph != cp437_glyphs[want.character]) return at + "wrong glyph";
            if (auto m = colour_mismatch(got.fg, foreground_of(want.attribute), mode); !m.empty()) {
                return at + "foreground " + m;
            }
            if (auto m = colour_mismatch(got.bg, background_of(want.attribute), mode); !m.empty()) {
                return at + "background " + m;
            }
            if (bool(got.attrs.blink) != blinks(want.attribute)) return at + "blink";
        }
    }
    if (e.cursor_visible != video.shape.visible()) return "cursor visibility";
    if (!(e.cursor() == video.cursor)) return "cursor position";
    return "";
}

struct Terminal {
    ColourMode mode;
    bool erases_in_background;
    bool exactly_80x25;
};

std::string name_of(const Terminal& t) {
    return std::string(t.mode == ColourMode::ansi16 ? "ansi16" : "truecolor") +
           (t.erases_in_background ? "_erasing" : "_writing") +
           (t.exactly_80x25 ? "_80x25" : "_larger");
}

void PrintTo(const Terminal& t, std::ostream* os) {
    *os << name_of(t);
}

class RendererThroughEmulator : public ::testing::TestWithParam<Terminal> {};

TEST_P(RendererThroughEmulator, ShowsEveryFrameExactly) {
    ColourMode mode = GetParam().mode;
    Renderer renderer(mode, GetParam().erases_in_background);
    if (GetParam().exactly_80x25) renderer.set_terminal_size(25, 80);
    Emulator emulator;
    VideoMemory video;
    video.set_mode();
    std::mt19937 random(20261222);
    for (int round = 0; round < 200; ++round) {
        // Some rounds change a few cells, some a whole run, some nearly everything; runs of
        // blanks, long and short, are frequent, as on the programs' screens.
        int changes = round % 10 == 0 ? 1500 : round % 3 == 0 ? 60 : 4;
        for (int i = 0; i < changes; ++i) {
            int at = static_cast<int>(random() % 2000);
            int run = round % 3 == 0 ? static_cast<int>(random() % 12) : 1;
            if (random() % 5 == 0) run = static_cast<int>(random() % 90);
            std::uint8_t ch = static_cast<std::uint8_t>(random() % 3 ? ' ' : random());
            std::uint8_t attr = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 0x1F);
            for (int k = 0; k < run && at + k < 2000; ++k) {
                video.cells[(at + k) / 80][(at + k) % 80] = Cell{ch, attr};
            }
        }
        video.cursor = {static_cast<std::uint8_t>(random() % 25),
                        static_cast<std::uint8_t>(random() % 80)};
        video.shape = random() % 2 ? normal_cursor : hidden_cursor;
        if (round == 100) renderer.invalidate();  // as after a resize: a full repaint
        std::string out;
        renderer.frame(video, out);
        emulator.feed(out);
        ASSERT_EQ(compare(emulator, video, mode), "") << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, RendererThroughEmulator,
                         ::testing::Values(Terminal{ColourMode::ansi16, true, true},
                                           Terminal{ColourMode::ansi16, true, false},
                                           Terminal{ColourMode::ansi16, false, true},
                                           Terminal{ColourMode::truecolor, true, true},
                                           Terminal{ColourMode::truecolor, false, false}),
                         [](const auto& info) { return name_of(info.param); });

TEST(Renderer, ABlankBarIsErasedInItsColourWhereTheTerminalErasesInTheBackground) {
    for (bool erases : {true, false}) {
        Renderer renderer(ColourMode::ansi16, erases);
        renderer.set_terminal_size(25, 80);
        VideoMemory video;
        video.set_mode();
        video.shape = hidden_cursor;
        std::string first, bar;
        renderer.frame(video, first);
        video.cells[23].fill(Cell{' ', 0x1F});
        video.cursor = {23, 0};
        renderer.frame(video, bar);
        if (erases) {
            EXPECT_EQ(first, "\x1b[0;37;40m\x1b[2J\x1b[H\x1b[?25l");
            EXPECT_EQ(bar, "\x1b[24H\x1b[97;44m\x1b[K");
        } else {
            EXPECT_EQ(bar, "\x1b[24H\x1b[97;44m" + std::string(80, ' ') + "\x1b[24H");
        }
    }
}

// Any cell a program can write is shown, 00h in FFh included, on every kind of terminal: what
// the terminal shows and whether it is known are kept apart.
TEST(Renderer, ShowsEveryCellAProgramCanWriteAfterAClear) {
    for (bool erases : {true, false}) {
        for (bool exact : {true, false}) {
            Renderer renderer(ColourMode::ansi16, erases);
            if (exact) renderer.set_terminal_size(25, 80);
            Emulator emulator;
            VideoMemory video;
            video.set_mode();
            video.cells[5][5] = Cell{0x00, 0xFF};
            std::string out;
            renderer.frame(video, out);
            emulator.feed(out);
            EXPECT_EQ(compare(emulator, video, ColourMode::ansi16), "")
                << "erases " << erases << ", exactly 80x25 " << exact;
        }
    }
}

TEST(Renderer, AFrameWithNothingChangedWritesNothing) {
    Renderer renderer(ColourMode::ansi16);
    VideoMemory video;
    video.set_mode();
    video.shape = hidden_cursor;
    std::string first, second;
    renderer.frame(video, first);
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
    renderer.frame(video, second);
    EXPECT_EQ(second, "");
}

TEST(Renderer, OneChangedCellCostsAMoveAColourAndTheGlyph) {
    Renderer renderer(ColourMode::ansi16);
    VideoMemory video;
    video.set_mode();
    video.shape = hidden_cursor;
    std::string out;
    renderer.frame(video, out);
    out.clear();
    video.cells[10][20] = Cell{0xFA, 0x1F};
    video.cursor = {10, 21};  // behind the cell, where write_cell leaves it
    renderer.frame(video, out);
    EXPECT_EQ(out, "\x1b[11;21H\x1b[97;44m\xC2\xB7");
}

// In a terminal of any size nothing is drawn beyond column 80 or row 25: the cells there keep
// the terminal's default colours, the blue bars and a full repaint included.
TEST(Renderer, DrawsNothingBeyondThe80x25Area) {
    // The terminal's size (rows, columns; 0 x 0: unknown), and whether it erases in the
    // background.
    using SizeCase = TableCase<std::pair<int, int>, bool>;
    const SizeCase table[] = {{{25, 80}, true},   {{25, 81}, true}, {{40, 132}, true},
                              {{30, 100}, false}, {{0, 0}, true},   {{26, 80}, true}};
    for_each_row(table, [](const SizeCase& c) {
        auto [rows, columns] = c.input;
        Renderer renderer(ColourMode::ansi16, c.expected);
        if (rows > 0) renderer.set_terminal_size(rows, columns);
        int shown_rows = rows > 0 ? rows : 40, shown_columns = rows > 0 ? columns : 132;
        Emulator emulator(shown_rows, shown_columns);
        VideoMemory video;
        video.set_mode();
        video.shape = hidden_cursor;
        std::string out;
        renderer.frame(video, out);
        video.cells[0].fill(Cell{' ', 0x1F});
        video.cells[23].fill(Cell{' ', 0x1F});
        video.cells[24].fill(Cell{'x', 0x4F});
        renderer.frame(video, out);
        video.cells[23].fill(Cell{' ', 0x2F});  // the bar in another colour, to its end
        renderer.frame(video, out);
        renderer.invalidate();
        renderer.frame(video, out);
        emulator.feed(out);
        for (int r = 0; r < shown_rows; ++r) {
            for (int col = r < screen_rows ? screen_columns : 0; col < shown_columns; ++col) {
                VTermScreenCell cell = emulator.cell(r, col);
                ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg))
                    << "(" << r << ", " << col << ") has a colour";
                ASSERT_TRUE(cell.chars[0] == 0 || cell.chars[0] == ' ') << r << ", " << col;
            }
        }
    });
}

// The cursor's style while a program runs and at the hand-back, by whether the terminal reported
// its style and whether the program shows its cursor: the PC's underline is set only while the
// cursor shows and only once the terminal has reported the style, which the hand-back then puts
// back (a reported 1 as 0, the terminal's own default). The frame before the report, and the last
// frame (whose cursor, shown by the program's end, is the hand-back's), set none. The hand-back
// shows the cursor where the program's stood, as near as the 80x25 area allows.
TEST(Renderer, SetsThePcCursorShapeOnlyWhileShownAndPutsBackTheReportedStyle) {
    struct Input {
        std::optional<unsigned> reported;  // after the first frame; none: never
        bool shown;                        // the program shows its cursor while it runs
        CursorPosition cursor;
    };
    struct Expected {
        std::string while_running;  // the styles the frames set
        std::string hand_back;
    };
    using StyleCase = TableCase<Input, Expected>;
    const StyleCase table[] = {
        {{std::nullopt, true, {10, 60}}, {"", "\x1b[0m\x1b[11;61H\x1b[?25h"}},
        {{std::nullopt, false, {10, 60}}, {"", "\x1b[0m\x1b[11;61H\x1b[?25h"}},
        {{6, true, {0, 0}}, {"\x1b[3 q", "\x1b[0m\x1b[1;1H\x1b[?25h\x1b[6 q"}},
        {{6, false, {0, 0}}, {"", "\x1b[0m\x1b[1;1H\x1b[?25h"}},
        {{2, true, {0, 0}}, {"\x1b[3 q", "\x1b[0m\x1b[1;1H\x1b[?25h\x1b[2 q"}},
        {{1, true, {0, 0}}, {"\x1b[3 q", "\x1b[0m\x1b[1;1H\x1b[?25h\x1b[0 q"}},  // the default
        {{0, true, {0, 0}}, {"\x1b[3 q", "\x1b[0m\x1b[1;1H\x1b[?25h\x1b[0 q"}},
        {{99, true, {200, 200}}, {"\x1b[3 q", "\x1b[0m\x1b[25;80H\x1b[?25h\x1b[99 q"}},
        {{100, true, {200, 200}}, {"", "\x1b[0m\x1b[25;80H\x1b[?25h"}},  // no style
    };
    for_each_row(table, [](const StyleCase& c) {
        Renderer renderer(ColourMode::ansi16);
        VideoMemory video;
        video.set_mode();
        video.shape = c.input.shown ? normal_cursor : hidden_cursor;
        std::string out;
        renderer.frame(video, out);
        if (c.input.reported) renderer.set_reported_style(*c.input.reported);
        renderer.frame(video, out);
        video.shape = normal_cursor;  // the program's end shows the cursor
        renderer.last_frame(video, out);
        EXPECT_EQ(cursor_styles_set(out), c.expected.while_running);
        std::string restore = renderer.restore_sequence(c.input.cursor);
        EXPECT_EQ(restore, c.expected.hand_back) << ::testing::PrintToString(restore);
        EXPECT_LE(restore.size(), Renderer::max_restore_length);
    });
}

// The underline is set once while the cursor comes and goes, and again after a repaint (as after
// a stop, whose hand-back put the terminal's style back).
TEST(Renderer, SetsThePcCursorShapeAgainAfterARepaint) {
    Renderer renderer(ColourMode::ansi16);
    renderer.set_reported_style(6);
    VideoMemory video;
    video.set_mode();
    std::string out;
    for (const CursorShape& shape : {normal_cursor, hidden_cursor, normal_cursor}) {
        video.shape = shape;
        renderer.frame(video, out);
    }
    EXPECT_EQ(cursor_styles_set(out), "\x1b[3 q");
    renderer.invalidate();
    renderer.frame(video, out);
    EXPECT_EQ(cursor_styles_set(out), "\x1b[3 q\x1b[3 q");
}

}  // namespace
