/*
 * Turns a VideoMemory into the screen text and back, and describes for a reader how two screens
 * differ. format_screen surveys the attributes first, since their number decides between the
 * legend form and the two-digit form. parse_screen splits a text into lines, then has one reader
 * each for the cursor line, the glyphs and the attributes fill the same VideoMemory. A reader
 * stops at its first fault, which fail puts into the caller's ScreenFault, and parse_screen then
 * returns nullopt rather than the half-filled screen. The readers index the lines by the fixed
 * line numbers below without checking bounds, so the line count has to be checked before they are
 * called.
 */
#include "virtual/screen_file.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

#include "names/names.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/utf8.hpp"

namespace textscreen::virtual_pc {

namespace {

// The writer and the reader share this value: shown_glyph puts it out for character 00, and
// read_glyphs turns it back into 00 before it looks in code page 437.
constexpr char32_t nul_glyph = 0x2400;
constexpr std::string_view symbols = screen_attribute_symbols;

using names::hex_byte;

std::string row_label(int r) {
    // Padding to two characters keeps the bars of rows 0 to 24 in one column: " 7" and "12".
    // split_row compares with the same label, so a change here changes what the reader takes.
    return (r < 10 ? " " : "") + std::to_string(r);
}

// "1E yellow on blue", "8E blinking yellow on black".
std::string attribute_words(std::uint8_t attribute) {
    return hex_byte(attribute) + " " + names::colour_words(attribute);
}

// "'k' 6B in 4F bright white on red".
std::string cell_words(const Cell& cell) {
    return "'" + shown_glyph_utf8(cell.character) + "' " + hex_byte(cell.character) + " in " +
           attribute_words(cell.attribute);
}

// "(12, 69) shape 20 00 hidden".
std::string cursor_words(const VideoMemory& video) {
    return "(" + std::to_string(video.cursor.row) + ", " + std::to_string(video.cursor.column) +
           ") shape " + hex_byte(video.shape.start) + " " + hex_byte(video.shape.end) +
           (video.shape.visible() ? " visible" : " hidden");
}

// The lines of the text, from 1: the cursor line, "glyphs", its 25 rows, the attribute legend,
// its 25 rows.
constexpr int cursor_line = 1;
constexpr int glyphs_line = 2;
constexpr int first_glyph_line = 3;
constexpr int legend_line = first_glyph_line + screen_rows;
constexpr int first_attribute_line = legend_line + 1;
// Ties the layout here to the line count that the header publishes: 29 + 25 - 1 = 53 = 3 + 2 * 25.
static_assert(first_attribute_line + screen_rows - 1 == screen_text_lines);
// The two-digit form: the high digits' heading in the legend's place, then the low digits'.
constexpr int low_digits_line = first_attribute_line + screen_rows;
constexpr int first_low_digit_line = low_digits_line + 1;
constexpr int two_digit_text_lines = first_low_digit_line + screen_rows - 1;
// Both headings are written by format_screen and compared whole by the reader, and this one also
// tells parse_screen which form it has, so a change of wording makes existing two-digit texts
// unreadable.
constexpr std::string_view high_digits_heading = "attributes high digit (background, 8-F blinking)";
constexpr std::string_view low_digits_heading = "attributes low digit (foreground)";
// The column of a row's first cell, after "NN|".
constexpr int first_cell_column = 4;

// Returns false in every case so that a reader can record a fault and leave in one statement.
// `fault` may be null, when the caller wants no reason.
bool fail(ScreenFault* fault, int line, int column, const std::string& why) {
    if (fault) *fault = {line, column, why};
    return false;
}

// The characters of `text` before byte `end`, a byte that is no UTF-8 counted as one: a column
// counts characters.
int characters_before(std::string_view text, std::size_t end) {
    int count = 0;
    // The step is at least 1 even where decode_utf8 gives length 0 for a broken byte; without that
    // the loop would stand still on it.
    for (std::size_t i = 0; i < end && i < text.size(); ++count)
        i += std::max<std::size_t>(decode_utf8(text, i).length, 1);
    return count;
}

// The cells of row `r`, line `number` of the text, "NN|...|", as code points.
bool split_row(std::string_view line, int number, int r, std::vector<char32_t>& out,
               ScreenFault* fault) {
    std::string label = row_label(r) + "|";
    // The label includes the row's own number, so a row that is missing, doubled or out of order
    // is caught here and not read as its neighbour.
    if (line.substr(0, label.size()) != label || line.empty() || line.back() != '|') {
        return fail(fault, number, 1,
                    "row " + std::to_string(r) + " is not of the form '" + label + "...|'");
    }
    // A line that is the label alone passes the test above, its last bar being the label's. The
    // length then wraps to the largest size_t, substr clips it to an empty body, and the row is
    // refused below for holding 0 cells.
    std::string_view body = line.substr(label.size(), line.size() - label.size() - 1);
    // Callers pass the same vector for each of their rows, so the previous row's cells have to go
    // first.
    out.clear();
    // A broken byte counts as one cell of U+FFFD, which no code page 437 code shows.
    for (std::size_t i = 0; i < body.size();) {
        Utf8Character c = decode_utf8(body, i);
        out.push_back(c.length == 0 ? U'\uFFFD' : c.code_point);
        i += c.length == 0 ? 1 : c.length;
    }
    // The callers index out[0] to out[79] on the strength of this check. It counts code points and
    // not bytes, as many glyphs take two or three bytes in UTF-8.
    if (out.size() != screen_columns) {
        return fail(fault, number, 1,
                    "row " + std::to_string(r) + " holds " + std::to_string(out.size()) +
                        " cells, not " + std::to_string(screen_columns));
    }
    return true;
}

// The number of a field, or a fault at its word that says the field's range: "the cursor's row
// is 0 to 24, not '25'".
std::optional<std::uint32_t> read_field(const ScreenWord& word, int line, int base,
                                        std::uint32_t largest, const std::string& range,
                                        ScreenFault* fault) {
    std::optional<std::uint32_t> value = read_number(word.text, base, largest);
    // The fault points at the word itself, and callers only have to test the result and leave.
    if (!value) fail(fault, line, word.column, range + ", not '" + std::string(word.text) + "'");
    return value;
}

// "cursor ROW COLUMN shape START END visible|hidden", each word read.
bool read_cursor_line(std::string_view line, VideoMemory& video, ScreenFault* fault) {
    const std::vector<ScreenWord> words = screen_words(line);
    const std::string form =
        "the first line is not 'cursor ROW COLUMN shape START END visible|hidden'";
    // The size test comes first because everything below indexes up to words[6]. Too few words is
    // a fault of the line as a whole, hence column 1.
    if (words.size() < 7 || words[0].text != "cursor") return fail(fault, cursor_line, 1, form);
    if (words[3].text != "shape") return fail(fault, cursor_line, words[3].column, form);
    auto row = read_field(words[1], cursor_line, 10, screen_rows - 1,
                          "the cursor's row is 0 to " + std::to_string(screen_rows - 1), fault);
    if (!row) return false;
    auto column =
        read_field(words[2], cursor_line, 10, screen_columns - 1,
                   "the cursor's column is 0 to " + std::to_string(screen_columns - 1), fault);
    if (!column) return false;
    auto start = read_field(words[4], cursor_line, 16, 0x3F,
                            "the shape's start line is 00 to 3F (1F at most, 20 added for a hidden "
                            "cursor)",
                            fault);
    if (!start) return false;
    auto end =
        read_field(words[5], cursor_line, 16, 0x1F, "the shape's end line is 00 to 1F", fault);
    if (!end) return false;
    // Reached once all four numbers are within their ranges, which are below 256, so the casts
    // lose nothing.
    video.cursor = {static_cast<std::uint8_t>(*row), static_cast<std::uint8_t>(*column)};
    video.shape = {static_cast<std::uint8_t>(*start), static_cast<std::uint8_t>(*end)};
    const std::string_view said = words[6].text;
    if (said != "visible" && said != "hidden") {
        return fail(fault, cursor_line, words[6].column,
                    "the cursor is 'visible' or 'hidden', not '" + std::string(said) + "'");
    }
    // The word repeats what bit 5 of the start line says, and the two must agree: "shape 20 00
    // visible" is refused, and so is "shape 0D 0E hidden".
    const std::string_view meant = video.shape.visible() ? "visible" : "hidden";
    if (said != meant) {
        return fail(fault, cursor_line, words[6].column,
                    "shape " + hex_byte(video.shape.start) + " " + hex_byte(video.shape.end) +
                        " is a " + std::string(meant) + " cursor (bit 5 of the start line, 20, " +
                        "hides it), not a " + std::string(said) + " one");
    }
    // Tested last, so a wrong field earlier in the line is reported before a surplus word.
    if (words.size() > 7) {
        return fail(fault, cursor_line, words[7].column,
                    "the cursor line ends with 'visible' or 'hidden': '" +
                        std::string(words[7].text) + "' is one word more");
    }
    return true;
}

// "glyphs" and its 25 rows, each cell a glyph of code page 437 (or the NUL glyph).
bool read_glyphs(const std::vector<std::string>& lines, VideoMemory& video, ScreenFault* fault) {
    if (lines[glyphs_line - 1] != "glyphs") {
        return fail(fault, glyphs_line, 1, "the second line is not 'glyphs'");
    }
    std::vector<char32_t> cells;
    for (int r = 0; r < screen_rows; ++r) {
        const int number = first_glyph_line + r;
        if (!split_row(lines[number - 1], number, r, cells, fault)) return false;
        for (int c = 0; c < screen_columns; ++c) {
            // Has to come before the code page lookup, which is for the glyphs of the code page;
            // U+2400 is this format's own sign for 00.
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

// "attributes S=HH ...": the attribute of each symbol; -1 for a symbol not in the legend. A
// symbol is a printable ASCII character, given once.
bool read_legend(const std::string& legend, std::array<int, 128>& attribute_of,
                 ScreenFault* fault) {
    const std::vector<ScreenWord> words = screen_words(legend);
    if (words.empty() || words[0].text != "attributes") {
        return fail(fault, legend_line, 1, "the attribute legend line is missing");
    }
    // -1 marks a symbol without an attribute. It can't be 0, since 00 is an attribute a legend may
    // give.
    attribute_of.fill(-1);
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view item = words[i].text;
        auto bad = [&](const std::string& why) {
            return fail(fault, legend_line, words[i].column,
                        "bad legend entry '" + std::string(item) + "'" + why);
        };
        // Taken as unsigned so that a byte of 80 or more compares as large and is refused below;
        // as a signed char it could be negative and index before the array.
        const unsigned char symbol = item.empty() ? 0 : static_cast<unsigned char>(item[0]);
        std::optional<std::uint32_t> value;
        // The size test guards item[1] and substr(2), and the range test keeps the symbol within
        // the 128 entries. The number may be one digit or have leading zeros: "a=7" and "a=007"
        // both give 07.
        if (item.size() < 3 || item[1] != '=' || symbol <= ' ' || symbol >= 0x7F ||
            !(value = read_number(item.substr(2), 16, 0xFF))) {
            return bad(": not a symbol, '=' and an attribute 00 to FF");
        }
        // "a=1F a=4F" is refused at the second entry, even if both gave the same value. Two
        // symbols for one attribute are accepted.
        if (attribute_of[symbol] >= 0) return bad(": its symbol has an attribute already");
        // "." is entered like the other symbols, from its own entry: the reader has no built-in 07
        // for it, and a legend without ".=07" makes a "." cell a fault.
        attribute_of[symbol] = static_cast<int>(*value);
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
            // The comparison with 128 guards the index, as a cell can hold any code point, U+FFFD
            // for a broken byte included.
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

// One block of the two-digit form: its heading at line `heading_line`, then 25 rows of one hex
// digit a cell, put into each cell's attribute at `shift` (4 for the high digit, 0 for the low).
bool read_digit_block(const std::vector<std::string>& lines, int heading_line,
                      std::string_view heading, int shift, VideoMemory& video, ScreenFault* fault) {
    if (lines[heading_line - 1] != heading) {
        return fail(fault, heading_line, 1, "the line is not '" + std::string(heading) + "'");
    }
    std::vector<char32_t> cells;
    for (int r = 0; r < screen_rows; ++r) {
        const int number = heading_line + 1 + r;
        if (!split_row(lines[number - 1], number, r, cells, fault)) return false;
        for (int c = 0; c < screen_columns; ++c) {
            // A code point of 128 or more becomes "?", which is no hex digit and so is refused.
            // Cast straight to char, U+0141 could be cut to 41 and pass for the digit "A".
            const char digit[] = {cells[c] < 128 ? static_cast<char>(cells[c]) : '?'};
            auto value = read_number({digit, 1}, 16, 0xF);
            if (!value) {
                return fail(fault, number, first_cell_column + c,
                            "row " + std::to_string(r) + " column " + std::to_string(c) +
                                " holds no hex digit 0 to F");
            }
            std::uint8_t& attribute = video.cells[r][c].attribute;
            // The mask keeps the other digit: 0F at shift 4, F0 at shift 0. For 4F the high block
            // gives (00 & 0F) | 40 = 40, then the low block (40 & F0) | 0F = 4F.
            attribute =
                static_cast<std::uint8_t>((attribute & (0xF0 >> shift)) | (*value << shift));
        }
    }
    return true;
}

}  // namespace

// Differs from the code page table for 00 alone, so that a text can tell 00 from 20, which look
// the same on a PC.
char32_t shown_glyph(std::uint8_t character) {
    return character == 0 ? nul_glyph : cp437_glyphs[character];
}

std::string shown_glyph_utf8(std::uint8_t character) {
    std::string out;
    append_utf8(out, shown_glyph(character));
    return out;
}

// `row` is used as an index unchecked, so it must be 0 to 24.
std::string glyph_row(const VideoMemory& video, int row) {
    std::string out;
    for (const Cell& c : video.cells[row])
        out += shown_glyph_utf8(c.character);
    return out;
}

std::string format_screen(const VideoMemory& video) {
    std::array<int, 256> symbol_of;
    symbol_of.fill(-1);
    std::vector<std::uint8_t> order;
    for (const auto& row : video.cells) {
        for (const Cell& c : row) {
            // 07 is left out of the count, as its symbol is fixed. Cells 07 1F 4F 1F, in reading
            // order, give order = {1F, 4F}, and so the legend ".=07 a=1F b=4F".
            if (c.attribute != 0x07 && symbol_of[c.attribute] < 0) {
                symbol_of[c.attribute] = static_cast<int>(order.size());
                order.push_back(c.attribute);
            }
        }
    }
    std::string out = "cursor " + std::to_string(video.cursor.row) + " " +
                      std::to_string(video.cursor.column) + " shape " +
                      hex_byte(video.shape.start) + " " + hex_byte(video.shape.end) +
                      (video.shape.visible() ? " visible" : " hidden") + "\nglyphs\n";
    for (int r = 0; r < screen_rows; ++r) {
        out += row_label(r) + "|" + glyph_row(video, r) + "|\n";
    }
    // One block of rows, each cell written by `cell`.
    auto block = [&](auto cell) {
        for (int r = 0; r < screen_rows; ++r) {
            out += row_label(r) + "|";
            for (const Cell& c : video.cells[r])
                out += cell(c.attribute);
            out += "|\n";
        }
    };
    // 62 attributes besides 07 still fit the legend; the 63rd brings the two-digit form. Returning
    // from this branch also keeps symbol_of values past the last symbol from being used as indexes
    // below.
    if (order.size() > symbols.size()) {
        out += std::string(high_digits_heading) + "\n";
        block([](std::uint8_t a) { return names::hex_digit(a >> 4); });
        out += std::string(low_digits_heading) + "\n";
        block([](std::uint8_t a) { return names::hex_digit(a); });
        return out;
    }
    // Written even when no cell has attribute 07, so the legend starts the same way for every
    // screen.
    out += "attributes .=07";
    for (std::size_t i = 0; i < order.size(); ++i) {
        out += std::string(" ") + symbols[i] + "=" + hex_byte(order[i]);
    }
    out += "\n";
    block([&](std::uint8_t a) { return a == 0x07 ? '.' : symbols[symbol_of[a]]; });
    return out;
}

// The words are views into `line`, so the text behind it must outlive them. Blanks at either end
// or in a row give no empty words, and a line of blanks alone gives an empty vector.
std::vector<ScreenWord> screen_words(std::string_view line) {
    constexpr std::string_view blanks = " \t\v\f\r";
    std::vector<ScreenWord> words;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(blanks, at)) != std::string_view::npos) {
        // find_first_of gives npos for a word that runs to the end of the line, and min turns that
        // into the line's length.
        std::size_t end = std::min(line.find_first_of(blanks, at), line.size());
        words.push_back({line.substr(at, end - at), characters_before(line, at) + 1});
        at = end;
    }
    return words;
}

std::optional<std::uint32_t> read_number(std::string_view word, int base, std::uint32_t largest) {
    // from_chars reads an unsigned number without a sign or blanks and says where it stopped
    // and whether the value fits.
    std::uint32_t value = 0;
    const char* end = word.data() + word.size();
    auto [stop, error] = std::from_chars(word.data(), end, value, base);
    // Each test stops a different input: "1F" in base 10 or "0x1F" in base 16 stops before the
    // end, 4294967296 overflows and sets `error`, and "25" with `largest` 24 is merely too large.
    if (word.empty() || error != std::errc{} || stop != end || value > largest) return std::nullopt;
    return value;
}

std::string ScreenFault::text() const {
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + why;
}

// `lines` is set on success alone and `fault` on failure alone, so a caller should look at the
// result before either.
std::optional<VideoMemory> parse_screen(std::string_view text, ScreenFault* fault, int* lines) {
    std::vector<std::string> all;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    const int count = static_cast<int>(all.size());
    auto too_few = [&] {
        fail(fault, count + 1, 1, "too few lines for a screen");
        return std::nullopt;
    };
    // The shorter form's 53 lines are enough for the cursor, the glyphs and the legend line, which
    // has to be read to know whether 79 are needed.
    if (count < screen_text_lines) return too_few();
    VideoMemory video;
    // The || stops at the first reader that fails, so a later one can't overwrite the fault.
    if (!read_cursor_line(all[cursor_line - 1], video, fault) || !read_glyphs(all, video, fault))
        return std::nullopt;
    // The match is exact. A misspelt heading is taken for a legend, and its second word is then
    // reported as a bad entry.
    if (all[legend_line - 1] == high_digits_heading) {
        if (count < two_digit_text_lines) return too_few();
        if (!read_digit_block(all, legend_line, high_digits_heading, 4, video, fault) ||
            !read_digit_block(all, low_digits_line, low_digits_heading, 0, video, fault)) {
            return std::nullopt;
        }
        if (lines) *lines = two_digit_text_lines;
        return video;
    }
    // Left unfilled here, since read_legend sets every entry before read_attributes looks at one;
    // the order of the two calls matters.
    std::array<int, 128> attribute_of;
    if (!read_legend(all[legend_line - 1], attribute_of, fault) ||
        !read_attributes(all, attribute_of, video, fault)) {
        return std::nullopt;
    }
    if (lines) *lines = screen_text_lines;
    return video;
}

Result<VideoMemory> read_screen_file(const std::string& path) {
    std::ifstream in(path);
    // errno comes first in the braces and so is read before the message is built, which might
    // change it.
    if (!in) return Error{errno, path + ": cannot be read"};
    std::stringstream text;
    text << in.rdbuf();
    ScreenFault fault;
    std::optional<VideoMemory> screen = parse_screen(text.str(), &fault);
    if (!screen) return Error{EINVAL, path + ": " + fault.text()};
    return *screen;
}

std::string describe_differences(const VideoMemory& expected, const VideoMemory& actual,
                                 CursorRule rule) {
    std::string out;
    // Two hidden cursors show nothing to tell apart.
    const bool unseen =
        rule == CursorRule::as_seen && !expected.shape.visible() && !actual.shape.visible();
    if (!unseen && (!(expected.cursor == actual.cursor) || !(expected.shape == actual.shape)))
        out += "cursor: expected " + cursor_words(expected) + ", actual " + cursor_words(actual) +
               "\n";
    for (int r = 0; r < screen_rows; ++r) {
        std::string marks, cells;
        for (int c = 0; c < screen_columns; ++c) {
            const Cell& e = expected.cells[r][c];
            const Cell& a = actual.cells[r][c];
            // One mark a cell, blanks included, so that the mark at index c stands for column c.
            marks += e == a ? ' ' : '^';
            if (!(e == a)) {
                cells += "  (" + std::to_string(r) + ", " + std::to_string(c) + "): expected " +
                         cell_words(e) + ", actual " + cell_words(a) + "\n";
            }
        }
        // Rows that agree add nothing, which is what leaves the result empty for equal screens.
        if (cells.empty()) continue;
        // Drops the blanks after the last ^. There is at least one ^ here, since a cell adds to
        // `cells` exactly when it is marked.
        marks.erase(marks.find_last_not_of(' ') + 1);
        // The 12 blanks before the marks are as wide as "  expected |" and "  actual   |", which
        // puts each ^ under its cell: column 15 is the 28th character of all three lines. A change
        // to either label needs the same change to the blanks.
        out += "row " + std::to_string(r) + ":\n  expected |" + glyph_row(expected, r) +
               "|\n  actual   |" + glyph_row(actual, r) + "|\n            " + marks + "\n" + cells;
    }
    return out;
}

}  // namespace textscreen::virtual_pc
