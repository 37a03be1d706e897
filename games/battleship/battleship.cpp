#include "battleship.hpp"

#include "grid_drawing.hpp"
#include "textscreen/course_pieces.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/drawing.hpp"
#include "textscreen/textscreen.hpp"

namespace battleship {

namespace {
using textscreen::cp437;

// The title on the top bar and the prompt on the bottom one, each centred on the 80 columns:
// (0, 32) to (0, 47) and (23, 26) to (23, 53).
constexpr auto title = cp437<16>("Battaglia Navale");
constexpr std::uint8_t title_row = 0;
constexpr std::uint8_t title_column = 32;
constexpr auto prompt = cp437<28>("Premi un tasto per terminare");
constexpr std::uint8_t prompt_row = 23;
constexpr std::uint8_t prompt_column = 26;
static_assert(2 * title_column + title.length == 80 && 2 * prompt_column + prompt.length == 80,
              "the title and the prompt stand in the middle of their rows");

// The right grid is the left one moved 30 columns on: letters in columns 18 and 48.
constexpr std::uint8_t grid_top = 6;
constexpr std::uint8_t left_grid_left = 20;
constexpr std::uint8_t right_grid_left = 50;
}  // namespace

void draw_battleship_screen() {
    using namespace textscreen;
    set_text_mode();
    cursor_hidden();
    draw_blue_bars();

    draw_text(title_row, title_column, 0x1F, title.c_str());
    draw_text(prompt_row, prompt_column, 0x1F, prompt.c_str());

    draw_course_banner();
}

void run() {
    draw_battleship_screen();
    grid_drawing::draw_labelled_grid(grid_top, left_grid_left);
    grid_drawing::draw_labelled_grid(grid_top, right_grid_left);
    textscreen::KeyCode key = textscreen::read_key();
    textscreen::exit_program(textscreen::character_code(key));
}

}  // namespace battleship
