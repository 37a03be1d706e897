// The keytest start screen and the battleship screen drawn with ncursesw, as a Linux developer
// would write them today, for the benchmark to measure beside our programs:
//
//   ncurses_reference keytest      the start screen, then keytest's answer to every key: a message
//                                  on row 23, Esc the exit prompt, and the key after it ends
//   ncurses_reference battleship   the screen, and any key ends
//
// Only the drawing and the keyboard are ncurses' own, with its normal defaults (raw keys, keypad,
// no ESCDELAY change). The cells are those of our programs, so that both draw the same picture:
// battleship's come from its golden screen file, and keytest's own code runs on a virtual PC
// whose keys come from getch().
#include <curses.h>

#include <array>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "golden_screen.hpp"
#include "keytest.hpp"
#include "textscreen/attribute.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/keys.hpp"
#include "virtual/virtual_pc.hpp"

using textscreen::virtual_pc::VirtualPc;

namespace {

using textscreen::KeyCode;
using textscreen::VideoMemory;

std::optional<VideoMemory> load_golden(const std::string& name) {
    textscreen::Result<VideoMemory> screen = golden::read(name);
    if (!screen) {
        std::fprintf(stderr, "ncurses_reference: %s\n", screen.why().c_str());
        return std::nullopt;
    }
    return *screen;
}

// One colour pair per PC attribute, made when first used. The PC's colour index is in BGR order,
// ncurses' in RGB order; the bright foregrounds are colours 8 to 15, which xterm-256color has.
class Pairs {
  public:
    attr_t attributes(std::uint8_t pc) const { return textscreen::blinks(pc) ? A_BLINK : A_NORMAL; }
    short pair(std::uint8_t pc) {
        std::uint8_t colours = pc & 0x7F;
        if (pairs_[colours] == 0) {
            constexpr short ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
            int dos_foreground = textscreen::foreground_of(colours);
            short foreground = static_cast<short>(ansi[dos_foreground & 7] + (dos_foreground & 8));
            short background = ansi[textscreen::background_of(colours)];
            init_pair(next_, foreground, background);
            pairs_[colours] = next_++;
        }
        return pairs_[colours];
    }

  private:
    std::array<short, 128> pairs_{};
    short next_ = 1;
};

bool is_background(const textscreen::Cell& cell) {
    return cell.attribute == 0x07 && (cell.character == 0x20 || cell.character == 0x00);
}

// The whole picture into stdscr, one string per run of cells of one attribute; the blanks in
// light grey on black are the window's background. refresh() sends only what changed.
void draw(const VideoMemory& video, Pairs& pairs) {
    erase();
    for (int row = 0; row < textscreen::screen_rows; ++row) {
        const auto& cells = video.cells[row];
        int column = 0;
        while (column < textscreen::screen_columns) {
            if (is_background(cells[column])) {
                ++column;
                continue;
            }
            int start = column;
            std::uint8_t attribute = cells[start].attribute;
            std::wstring text;
            for (; column < textscreen::screen_columns && !is_background(cells[column]) &&
                   cells[column].attribute == attribute;
                 ++column) {
                text += static_cast<wchar_t>(textscreen::cp437_glyphs[cells[column].character]);
            }
            attr_set(pairs.attributes(attribute), pairs.pair(attribute), nullptr);
            mvaddwstr(row, start, text.c_str());
        }
    }
}

// The PC key for what getch() returned. keytest tells the characters apart by their character
// code alone, so those need no scan code.
std::optional<KeyCode> pc_key(int key) {
    namespace keys = textscreen::keys;
    if (key >= KEY_F(1) && key <= KEY_F(10)) return keys::function_key(key - KEY_F(0));
    switch (key) {
        case 27:
            return keys::esc;
        case KEY_LEFT:
            return keys::left;
        case KEY_RIGHT:
            return keys::right;
        case KEY_UP:
            return keys::up;
        case KEY_DOWN:
            return keys::down;
        case KEY_HOME:
            return keys::home;
        case KEY_END:
            return keys::end;
        case KEY_PPAGE:
            return keys::page_up;
        case KEY_NPAGE:
            return keys::page_down;
        case KEY_IC:
            return keys::insert;
        case KEY_DC:
            return keys::del;
        case KEY_BACKSPACE:
            return keys::backspace;
        default:
            break;
    }
    if (key >= 0 && key < 0x100) return static_cast<KeyCode>(key);
    return std::nullopt;
}

void start_curses(Pairs& pairs) {
    std::setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    keypad(stdscr, TRUE);
    curs_set(0);
    start_color();
    bkgd(COLOR_PAIR(pairs.pair(0x07)));
}

int run_battleship() {
    auto screen = load_golden("battleship");
    if (!screen) return 2;
    Pairs pairs;
    start_curses(pairs);
    draw(*screen, pairs);
    refresh();
    getch();
    endwin();
    return 0;
}

// keytest's own code on a virtual PC whose keyboard is ncurses': before each key read the
// picture is drawn into stdscr and refreshed, then getch() waits for the key.
class CursesKeyboard : public textscreen::virtual_pc::VirtualPc {
  public:
    explicit CursesKeyboard(Pairs& pairs) : pairs_(pairs) {}

    KeyCode read_key() override {
        draw(video, pairs_);
        refresh();
        for (;;) {
            int got = getch();
            if (got == ERR) throw Terminated{1};  // the end of input
            if (auto key = pc_key(got)) {
                press(*key);
                return VirtualPc::read_key();
            }
        }
    }

  private:
    Pairs& pairs_;
};

int run_keytest() {
    Pairs pairs;
    start_curses(pairs);
    CursesKeyboard pc(pairs);
    auto outcome = pc.run(keytest::run);
    endwin();
    return outcome.status;
}

}  // namespace

int main(int argc, char** argv) {
    std::string_view which = argc > 1 ? argv[1] : "";
    if (which == "keytest") return run_keytest();
    if (which == "battleship") return run_battleship();
    std::fprintf(stderr, "usage: ncurses_reference keytest|battleship\n");
    return 2;
}
