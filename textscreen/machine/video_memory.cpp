#include "textscreen/video_memory.hpp"

#include "textscreen/cp437.hpp"

namespace textscreen {

void VideoMemory::set_mode() {
    for (auto& row : cells)
        row.fill(Cell{});
    cursor = {0, 0};
    shape = normal_cursor;
}

void VideoMemory::write_at_cursor(std::uint8_t character, std::uint8_t attribute,
                                  std::uint16_t count) {
    if (!on_screen(cursor)) return;
    // The repeat count runs on along the row and into the next ones, never past the last cell.
    int index = cursor.row * screen_columns + cursor.column;
    for (std::uint16_t i = 0; i < count && index < screen_rows * screen_columns; ++i, ++index) {
        cells[index / screen_columns][index % screen_columns] = Cell{character, attribute};
    }
}

void VideoMemory::scroll_up() {
    for (int r = 0; r + 1 < screen_rows; ++r)
        cells[r] = cells[r + 1];
    cells[screen_rows - 1].fill(Cell{});
}

// Down one row; on the last row the screen scrolls up instead (teletype output only: the
// library's own writes never scroll).
void VideoMemory::line_feed() {
    if (cursor.row == screen_rows - 1) {
        scroll_up();
    } else if (cursor.row != 0xFF) {
        ++cursor.row;
    }
}

bool VideoMemory::teletype(std::uint8_t character) {
    switch (character) {
        case 0x07:
            return true;
        case 0x08:
            if (cursor.column > 0) --cursor.column;
            return false;
        case 0x0D:
            cursor.column = 0;
            return false;
        case 0x0A:
            line_feed();
            return false;
        default:
            break;
    }
    if (on_screen(cursor)) cells[cursor.row][cursor.column].character = character;
    if (++cursor.column == screen_columns) {
        cursor.column = 0;
        line_feed();
    }
    return false;
}

std::string VideoMemory::plain_text() const {
    std::string out;
    for (const auto& row : cells) {
        std::string line;
        for (const Cell& c : row)
            append_utf8(line, cp437_glyphs[c.character]);
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    return out;
}

}  // namespace textscreen
