#include "textscreen/course_pieces.hpp"

#include "textscreen/drawing.hpp"
#include "textscreen/operation_scope.hpp"
#include "textscreen/textscreen.hpp"

namespace textscreen {

namespace {
constexpr std::uint8_t frame_attribute = 0x04;  // red on black
constexpr std::uint8_t block_attribute = 0x1F;  // white on blue
}  // namespace

void draw_blue_bars(SourceLocation where) {
    OperationScope scope("draw_blue_bars", where);
    store_attribute(0x1F);
    for (int i = 0; i < screen_columns; ++i)
        write_cell(' ');
    set_cursor(23, 0);
    for (int i = 0; i < screen_columns; ++i)
        write_cell(' ');
}

void draw_course_banner(SourceLocation where) {
    OperationScope scope("draw_course_banner", where);
    draw_text(24, 1, 0x04, course_banner);
}

void draw_boxed_title_and_menu(const Cp437Text<78>& title, std::span<const MenuItem> items,
                               SourceLocation where) {
    OperationScope scope("draw_boxed_title_and_menu", where);
    // One text draws each box: the wrap at column 79 stacks its three rows. From row 21 it ends
    // at (23, 79) and leaves the cursor at (24, 0).
    draw_text(0, 0, frame_attribute, wide_frame.c_str());
    draw_text(1, 1, block_attribute, title.c_str());
    draw_text(21, 0, frame_attribute, wide_frame.c_str());
    for (const MenuItem& item : items)
        draw_text(22, item.column, block_attribute, item.text);
}

}  // namespace textscreen
