/*
 * Draws the battleship grid from whole 12-character lines, then adds the row letters one cell at a
 * time. draw_labelled_grid writes the digit row and calls draw_grid_frame one row lower at the
 * same left column, which keeps digits and dots aligned.
 */
#include "grid_drawing.hpp"

#include "textscreen/cp437.hpp"
#include "textscreen/drawing.hpp"
#include "textscreen/textscreen.hpp"

namespace grid_drawing {

namespace {
using textscreen::cp437;

constexpr auto digit_row = cp437<12>(" 0123456789 ");
constexpr auto frame_top = cp437<12>("┌──────────┐");
constexpr auto frame_middle = cp437<12>("│··········│");
constexpr auto frame_bottom = cp437<12>("└──────────┘");

constexpr std::uint8_t frame_attribute = 0x0E;  // yellow on black
constexpr std::uint8_t label_attribute = 0x0F;  // bright white on black
constexpr int field_rows = 10;

using textscreen::draw_text;
}  // namespace

void draw_grid_frame(std::uint8_t top, std::uint8_t left) {
    draw_text(top, left, frame_attribute, frame_top.c_str());
    for (int i = 1; i <= field_rows; ++i) {
        draw_text(static_cast<std::uint8_t>(top + i), left, frame_attribute, frame_middle.c_str());
    }
    draw_text(static_cast<std::uint8_t>(top + field_rows + 1), left, frame_attribute,
              frame_bottom.c_str());
}

void draw_labelled_grid(std::uint8_t top, std::uint8_t left) {
    using namespace textscreen;
    draw_text(top, left, label_attribute, digit_row.c_str());
    draw_grid_frame(static_cast<std::uint8_t>(top + 1), left);

    // The frame ends in 0x0E; one store serves all ten letters.
    store_attribute(label_attribute);
    // Row i of the field is two below the origin plus i: with top 6, A lands on row 8 and J on row
    // 17. left must be at least 2, or left - 2 wraps in the cast.
    for (int i = 0; i < field_rows; ++i) {
        set_cursor(static_cast<std::uint8_t>(top + 2 + i), static_cast<std::uint8_t>(left - 2));
        write_cell(static_cast<std::uint8_t>('A' + i));
    }
}

}  // namespace grid_drawing
