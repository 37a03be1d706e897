// The drawing step of every text: set_cursor, store the attribute, adapt it, write the text.
#pragma once

#include <cstdint>

#include "textscreen/source_location.hpp"

namespace textscreen {

// Stores `attribute` into current_attribute and adapts it at once, as every store is.
void store_attribute(std::uint8_t attribute);

// The drawing step of every text: set_cursor to its position, store its attribute, adapt it,
// write_string. The cursor is left just behind the last character, by the wrap of write_cell.
void draw_text(std::uint8_t row, std::uint8_t column, std::uint8_t attribute, const char* text,
               SourceLocation where = SourceLocation::current());

}  // namespace textscreen
