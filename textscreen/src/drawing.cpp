/*
 * Draws text at a position in one attribute, which is adapted to the display before write_string
 * uses it and stays current afterwards.
 */
#include "textscreen/drawing.hpp"

#include "textscreen/operation_scope.hpp"
#include "textscreen/textscreen.hpp"

namespace textscreen {

void store_attribute(std::uint8_t attribute) {
    current_attribute = attribute;
    adapt_attribute();
}

void draw_text(std::uint8_t row, std::uint8_t column, std::uint8_t attribute, const char* text,
               SourceLocation where) {
    OperationScope scope("draw_text", where);
    set_cursor(row, column);
    store_attribute(attribute);
    write_string(text);
}

}  // namespace textscreen
