/*
 * Writes a screen as lines of text, reads such a text back and lists how two screens differ.
 * Writer and reader share the row labels, the line layout and the glyph for character 00, so a
 * change to one of these changes both. Reading goes through the cursor line, the glyphs, the
 * legend and the attribute rows in that order, filling one video memory, and stops at the first
 * fault. The legend must be read before the attribute rows, which look up their symbols in it.
 * Faults carry a line and a column for a person to find.
 */
#include "virtual/screen_file.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "textscreen/attribute.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/utf8.hpp"

namespace textscreen {

namespace {

constexpr char32_t nul_glyph = 0x2400;
constexpr std::string_view symbols = screen_attribute_symbols;

// Only the low eight bits are shown: 1Eh gives "1E".
std::string hex2(unsigned v) {
    constexpr char digits[] = "0123456789ABCDEF";
    return {digits[(v >> 4) & 0xF], digits[v & 0xF]};
}

// Pads to two characters, so row 7 is " 7" and row 12 is "12". The column of the first cell
// depends on this width.
std::string row_label(int r) {
    return (r < 10 ? " " : "") + std::to_string(r);
}

constexpr std::array<const char*, 16> colour_names = {
    "black",     "blue",          "green",     "cyan",       "red",         "magenta",
    "brown",     "light grey",    "dark grey", "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow",    "white"};

// "1E yellow on blue", "8E blinking yellow on black".
std::string attribute_words(std::uint8_t attribute) {
    return hex2(attribute) + " " + (blinks(attribute) ? "blinking " : "") +
           colour_names[foreground_of(attribute)] + " on " + colour_names[background_of(attribute)];
}

// "'k' 6B in 4F white on red".
std::string cell_words(const Cell& cell) {
    return "'" + shown_glyph_utf8(cell.character) + "' " + hex2(cell.character) + " in " +
           attribute_words(cell.attribute);
}

// "(12, 69) shape 20 00 hidden".
std::string cursor_words(const VideoMemory& video) {
    return "(" + std::to_string(video.cursor.row) + ", " + std::to_string(video.cursor.column) +
           ") shape " + hex2(video.shape.start) + " " + hex2(video.shape.end) +
           (video.shape.visible() ? " visible" : " hidden");
}

// The lines of the text, from 1: the cursor line, "glyphs", its 25 rows, the attribute legend,
// its 25 rows.
constexpr int cursor_line = 1;
constexpr int glyphs_line = 2;
constexpr int first_glyph_line = 3;
constexpr int legend_line = first_glyph_line + screen_rows;
constexpr int first_attribute_line = legend_line + 1;
static_assert(first_attribute_line + screen_rows - 1 == screen_text_lines);
// The column of a row's first cell, after "NN|".
constexpr int first_cell_column = 4;

// The result is false in every case, so a reader can record the fault and give up in one return
// statement. A caller that wants no details passes null.
bool fail(ScreenFault* fault, int line, int column, const std::string& why) {
    if (fault) *fault = {line, column, why};
    return false;
}

// The characters of `text` before byte `end`, a byte that is no UTF-8 counted as one: a column
// counts characters.
int characters_before(std::string_view text, std::size_t end) {
    int count = 0;
    // A broken byte decodes with length 0; taking at least 1 keeps the loop moving. For a two-byte
    // letter followed by "a", an end of 3 gives 2 characters.
    for (std::size_t i = 0; i < end && i < text.size(); ++count)
        i += std::max<std::size_t>(decode_utf8(text, i).length, 1);
    return count;
}

// The cells of row `r`, line `number` of the text, "NN|...|", as code points.
bool split_row(std::string_view line, int number, int r, std::vector<char32_t>& out,
               ScreenFault* fault) {
    std::string label = row_label(r) + "|";
    if (line.substr(0, label.size()) != label || line.empty() || line.back() != '|') {
        return fail(fault, number, 1,
                    "row " + std::to_string(r) + " is not of the form '" + label + "...|'");
    }
    // Only the label and the last bar are cut off, so a "|" among the cells stays a cell. If the
    // line is the label alone, the length wraps to a huge number, substr limits it to nothing, and
    // the row is reported as holding 0 cells.
    std::string_view body = line.substr(label.size(), line.size() - label.size() - 1);
    out.clear();
    // A broken byte counts as one cell of U+FFFD, which no code page 437 code shows.
    for (std::size_t i = 0; i < body.size();) {
        Utf8Character c = decode_utf8(body, i);
        out.push_back(c.length == 0 ? U'\uFFFD' : c.code_point);
        i += c.length == 0 ? 1 : c.length;
    }
    // Cells are counted as code points, not bytes, because most glyphs outside ASCII take several
    // bytes in UTF-8.
    if (out.size() != screen_columns) {
        return fail(
            fault, number, 1,
            "row " + std::to_string(r) + " holds " + std::to_string(out.size()) + " cells, not 80");
    }
    return true;
}

// "cursor ROW COLUMN shape START END visible|hidden".
bool read_cursor_line(const std::string& line, VideoMemory& video, ScreenFault* fault) {
    unsigned row = 0, column = 0, start = 0, end = 0;
    char visibility[16] = {};
    // The width 15 leaves room for the closing zero in the 16-byte buffer. Row and column must fit
    // a byte, or the casts below would turn 256 into 0. A row such as 30 is accepted, since a
    // cursor may stand off the screen.
    if (std::sscanf(line.c_str(), "cursor %u %u shape %x %x %15s", &row, &column, &start, &end,
                    visibility) != 5 ||
        row > 255 || column > 255) {
        return fail(fault, cursor_line, 1,
                    "the first line is not 'cursor ROW COLUMN shape START END visible|hidden'");
    }
    video.cursor = {static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column)};
    video.shape = {static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(end)};
    return true;
}

// "glyphs" and its 25 rows, each cell a glyph of code page 437 (or the NUL glyph).
bool read_glyphs(const std::vector<std::string>& lines, VideoMemory& video, ScreenFault* fault) {
    // Line numbers start at 1 and the vector at 0, hence the - 1. parse_screen has already checked
    // that there are enough lines for these accesses.
    if (lines[glyphs_line - 1] != "glyphs") {
        return fail(fault, glyphs_line, 1, "the second line is not 'glyphs'");
    }
    std::vector<char32_t> cells;
    for (int r = 0; r < screen_rows; ++r) {
        const int number = first_glyph_line + r;
        if (!split_row(lines[number - 1], number, r, cells, fault)) return false;
        for (int c = 0; c < screen_columns; ++c) {
            // Tested before the code page lookup, because U+2400 stands for character 00 only in
            // this text form.
            if (cells[c] == nul_glyph) {
                video.cells[r][c].character = 0;
                continue;
            }
            auto code = cp437_code_of(cells[c]);
            if (!code) {
                return fail(fault, number, first_cell_column + c,
                            "row " + std::to_string(r) + " column " + std::to_string(c) +
                                " holds a character outside code page 437");
            }
            video.cells[r][c].character = *code;
        }
    }
    return true;
}

// "attributes S=HH ...": the attribute of each symbol; -1 for a symbol not in the legend.
bool read_legend(const std::string& legend, std::array<int, 128>& attribute_of,
                 ScreenFault* fault) {
    constexpr std::string_view heading = "attributes";
    // A search from the back limited to position 0 tests whether the line starts with the heading.
    if (legend.rfind(heading, 0) != 0) {
        return fail(fault, legend_line, 1, "the attribute legend line is missing");
    }
    attribute_of.fill(-1);
    constexpr const char* blanks = " \t\v\f\r";
    std::size_t at = heading.size();
    while ((at = legend.find_first_not_of(blanks, at)) != std::string::npos) {
        // The last entry has no blank after it; the search then gives npos, and the minimum turns
        // that into the end of the line. The next search from there finds nothing and ends the
        // loop.
        std::size_t end = std::min(legend.find_first_of(blanks, at), legend.size());
        std::string item = legend.substr(at, end - at);
        unsigned value = 0;
        // An entry is four bytes, as in "a=1F". The symbol must be below 128 because it is the
        // index into the table. A symbol listed twice keeps its last value.
        if (item.size() != 4 || item[1] != '=' || static_cast<unsigned char>(item[0]) >= 128 ||
            std::sscanf(item.c_str() + 2, "%x", &value) != 1) {
            return fail(fault, legend_line, characters_before(legend, at) + 1,
                        "bad legend entry '" + item + "'");
        }
        attribute_of[static_cast<unsigned char>(item[0])] = static_cast<int>(value);
        at = end;
    }
    return true;
}

// The legend's 25 rows, each cell a symbol of the legend.
bool read_attributes(const std::vector<std::string>& lines,
                     const std::array<int, 128>& attribute_of, VideoMemory& video,
                     ScreenFault* fault) {
    std::vector<char32_t> cells;
    for (int r = 0; r < screen_rows; ++r) {
        const int number = first_attribute_line + r;
        if (!split_row(lines[number - 1], number, r, cells, fault)) return false;
        for (int c = 0; c < screen_columns; ++c) {
            // The range test comes before the lookup, so U+FFFD from a broken byte counts as
            // missing instead of reading past the table. A "?" without a legend entry is refused
            // in the same way.
            int a = cells[c] < 128 ? attribute_of[cells[c]] : -1;
            if (a < 0) {
                return fail(fault, number, first_cell_column + c,
                            "row " + std::to_string(r) + " column " + std::to_string(c) +
                                " has an attribute symbol missing from the legend");
            }
            video.cells[r][c].attribute = static_cast<std::uint8_t>(a);
        }
    }
    return true;
}

}  // namespace

char32_t shown_glyph(std::uint8_t character) {
    return character == 0 ? nul_glyph : cp437_glyphs[character];
}

std::string shown_glyph_utf8(std::uint8_t character) {
    std::string out;
    append_utf8(out, shown_glyph(character));
    return out;
}

// The row is used as an index without a check and must be from 0 to 24.
std::string glyph_row(const VideoMemory& video, int row) {
    std::string out;
    for (const Cell& c : video.cells[row])
        out += shown_glyph_utf8(c.character);
    return out;
}

std::string format_screen(const VideoMemory& video) {
    // Maps an attribute to its place in `order`, with -1 for none yet; `order` maps back. If 1F is
    // the first attribute other than 07, symbol_of[0x1F] is 0, order[0] is 1F and the symbol is
    // "a".
    std::array<int, 256> symbol_of;
    symbol_of.fill(-1);
    std::vector<std::uint8_t> order;
    for (const auto& row : video.cells) {
        for (const Cell& c : row) {
            if (c.attribute != 0x07 && symbol_of[c.attribute] < 0) {
                // This leaves only the current row, but nothing is lost: once all 62 symbols are
                // given out, no later cell can get a new one. Later rows stop here in the same
                // way.
                if (order.size() == symbols.size()) break;  // more attributes than symbols
                symbol_of[c.attribute] = static_cast<int>(order.size());
                order.push_back(c.attribute);
            }
        }
    }
    std::string out = "cursor " + std::to_string(video.cursor.row) + " " +
                      std::to_string(video.cursor.column) + " shape " + hex2(video.shape.start) +
                      " " + hex2(video.shape.end) +
                      (video.shape.visible() ? " visible" : " hidden") + "\nglyphs\n";
    for (int r = 0; r < screen_rows; ++r) {
        out += row_label(r) + "|" + glyph_row(video, r) + "|\n";
    }
    // Written even when no cell has attribute 07, so "." needs no special case in the reader.
    out += "attributes .=07";
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The string around the blank is needed: a literal plus a char would move a pointer
        // instead of joining text.
        out += std::string(" ") + symbols[i] + "=" + hex2(order[i]);
    }
    out += "\n";
    for (int r = 0; r < screen_rows; ++r) {
        out += row_label(r) + "|";
        for (const Cell& c : video.cells[r]) {
            // 07 is tested first because it gets no entry in symbol_of and would otherwise be
            // written as "?".
            out += c.attribute == 0x07          ? '.'
                   : symbol_of[c.attribute] < 0 ? '?'
                                                : symbols[symbol_of[c.attribute]];
        }
        out += "|\n";
    }
    return out;
}

std::string ScreenFault::text() const {
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + why;
}

std::optional<VideoMemory> parse_screen(std::string_view text, ScreenFault* fault) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    if (lines.size() < screen_text_lines) {
        fail(fault, static_cast<int>(lines.size()) + 1, 1, "too few lines for a screen");
        return std::nullopt;
    }
    VideoMemory video;
    std::array<int, 128> attribute_of;
    // The order of these tests matters: the table of attributes has no values until read_legend
    // fills it, and || runs read_attributes only after that has succeeded. On a fault the
    // half-filled screen is dropped.
    if (!read_cursor_line(lines[cursor_line - 1], video, fault) ||
        !read_glyphs(lines, video, fault) ||
        !read_legend(lines[legend_line - 1], attribute_of, fault) ||
        !read_attributes(lines, attribute_of, video, fault)) {
        return std::nullopt;
    }
    return video;
}

std::optional<VideoMemory> read_screen_file(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = path + ": cannot be read";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    ScreenFault fault;
    auto screen = parse_screen(text.str(), &fault);
    if (!screen && error) *error = path + ": " + fault.text();
    return screen;
}

std::string describe_differences(const VideoMemory& expected, const VideoMemory& actual) {
    std::string out;
    if (!(expected.cursor == actual.cursor) || !(expected.shape == actual.shape))
        out += "cursor: expected " + cursor_words(expected) + ", actual " + cursor_words(actual) +
               "\n";
    for (int r = 0; r < screen_rows; ++r) {
        std::string marks, cells;
        for (int c = 0; c < screen_columns; ++c) {
            const Cell& e = expected.cells[r][c];
            const Cell& a = actual.cells[r][c];
            // One character is added for each column, equal or not, so a ^ keeps the column of its
            // cell.
            marks += e == a ? ' ' : '^';
            if (!(e == a)) {
                cells += "  (" + std::to_string(r) + ", " + std::to_string(c) + "): expected " +
                         cell_words(e) + ", actual " + cell_words(a) + "\n";
            }
        }
        if (cells.empty()) continue;
        // The row has at least one ^ here, since rows without differences were skipped, so the
        // search finds a place and only the trailing blanks go. The 12 blanks before the marks
        // match the width of "  expected |" and put each ^ under its glyph.
        marks.erase(marks.find_last_not_of(' ') + 1);
        out += "row " + std::to_string(r) + ":\n  expected |" + glyph_row(expected, r) +
               "|\n  actual   |" + glyph_row(actual, r) + "|\n            " + marks + "\n" + cells;
    }
    return out;
}

}  // namespace textscreen
