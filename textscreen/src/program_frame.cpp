#include "textscreen/program_frame.hpp"

namespace textscreen {

void draw_blue_bars() {
    current_attribute = 0x1F;
    adapt_attribute();
    for (int i = 0; i < 80; ++i) write_cell(' ');
    set_cursor(23, 0);
    for (int i = 0; i < 80; ++i) write_cell(' ');
}

void draw_course_banner() {
    set_cursor(24, 1);
    current_attribute = 0x04;
    adapt_attribute();
    write_string(course_banner);
}

}  // namespace textscreen
