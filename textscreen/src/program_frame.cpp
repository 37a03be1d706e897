/*
 * Composes recurring screen parts from cursor moves, attributes and cell writes, adapting each
 * attribute to the display before writing with it.
 */
#include "textscreen/program_frame.hpp"

namespace textscreen {

void store_attribute(std::uint8_t attribute) {
    current_attribute = attribute;
    adapt_attribute();
}

void draw_text(std::uint8_t row, std::uint8_t column, std::uint8_t attribute, const char* text) {
    set_cursor(row, column);
    store_attribute(attribute);
    write_string(text);
}

// The first bar starts wherever the cursor stands; it fills one row only from column 0.
void draw_blue_bars() {
    current_attribute = 0x1F;
    adapt_attribute();
    for (int i = 0; i < 80; ++i)
        write_cell(' ');
    set_cursor(23, 0);
    for (int i = 0; i < 80; ++i)
        write_cell(' ');
}

void draw_course_banner() {
    set_cursor(24, 1);
    current_attribute = 0x04;
    adapt_attribute();
    write_string(course_banner);
}

}  // namespace textscreen
