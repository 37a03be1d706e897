// Each format of a program's screen read back the way its user reads it: the text against the
// golden screen, the ANSI through a terminal emulator, the HTML as a structure of 2000 cells, the
// PNG decoded by libpng.
#include <gtest/gtest.h>
#include <png.h>
#include <vterm.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "counting_program.hpp"
#include "formats.hpp"
#include "golden_screen.hpp"
#include "png.hpp"
#include "recording.hpp"
#include "table_case.hpp"
#include "textscreen/attribute.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/vga_palette.hpp"
#include "virtual/screen_file.hpp"

using textscreen::picture::anything_blinks;
using textscreen::picture::BitmapFont;
using textscreen::picture::blink_phases_at;
using textscreen::picture::BlinkPhases;
using textscreen::picture::builtin_font;
using textscreen::picture::cell_height;
using textscreen::picture::cell_width;
using textscreen::picture::draw_picture;
using textscreen::picture::Picture;

using namespace snapshot;
using namespace textscreen;
using textscreen::screen_columns;
using textscreen::screen_rows;
using textscreen::VideoMemory;
using textscreen::terminal::ColourMode;

namespace textscreen {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of Rgb. The casts to int make the channels print as numbers, where a byte-sized type would print
// as a character.
void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "rgb(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ")";
}
}  // namespace textscreen

namespace {

// Both results are dereferenced at once, so `program` must be a name that find_program knows and
// `keys` a list that parses. With nullptr as the second argument, the name of a bad key is not
// kept.
Snapshot run(const char* program, const char* keys = "") {
    auto list = textscreen::keyboard::parse_key_list(keys, nullptr);
    return take_snapshot(*find_program(program), *list);
}

// battleship: blue title and prompt rows, two yellow grids, the red course banner.
const Snapshot& battleship() {
    // The program runs once, at the first call, and every test that asks for it shares the result.
    // The reference is const, so no test can change the screen under another.
    static const Snapshot s = run("battleship");
    return s;
}

// digitfield with a full field: its message holds a blinking C, and the cursor is visible.
const Snapshot& full_digitfield() {
    // The two literals join into 41 digit keys, 30 and 11; the blanks only separate them. The
    // static object also has one fixed address, by which the ANSI test recognises this snapshot.
    static const Snapshot s = run("digitfield",
                                  "1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 "
                                  "1 2 3 4 5 6 7 8 9 0 1");
    return s;
}

// The line feeds are dropped and a final one adds no empty line: "a\nb\n" gives two lines, and
// empty text gives none. An empty line in the middle is kept, so indexes stay true to the rows.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(TextFormat, IsTheGlyphRowsOfTheGoldenScreen) {
    std::ifstream in(golden::path_of("battleship"));
    ASSERT_TRUE(in) << "no golden screen for battleship";
    std::stringstream file;
    file << in.rdbuf();
    std::vector<std::string> golden = lines_of(file.str());
    // The glyph rows start at index 2 and the last one read is 2 + 24 = 26, hence at least 27
    // lines. This has to stop the test before the loop indexes the vector.
    ASSERT_GE(golden.size(), 27u);
    std::vector<std::string> text = lines_of(render_text(battleship().video));
    ASSERT_EQ(text.size(), 25u);
    for (int r = 0; r < screen_rows; ++r) {
        // " 7|...|": the row label and the bars around the glyphs.
        const std::string& row = golden[2 + r];
        // Three bytes of label and bar are cut in front and one bar at the end, so the length is
        // the size less 4: a row of 80 ASCII glyphs has 84 bytes, of which bytes 3 to 82 remain.
        // The counts are in bytes, so glyphs of several bytes stay whole.
        EXPECT_EQ(text[r], row.substr(3, row.size() - 4)) << "row " << r;
    }
}

// A terminal of 80 columns, fed as a tty would feed it: each line feed also a carriage return.
// One row more than the screen, so that the line end of the last line does not scroll it.
class Emulator {
  public:
    Emulator() : vt_(vterm_new(screen_rows + 1, screen_columns)) {
        // Without UTF-8 mode each byte of a multi-byte glyph would take a cell of its own, and the
        // columns after it would shift.
        vterm_set_utf8(vt_, 1);
        // The screen layer belongs to the terminal and is freed with it, so the destructor frees
        // `vt_` alone.
        screen_ = vterm_obtain_screen(vt_);
        // The screen has to be reset before its first use; the 1 asks for a hard reset, which also
        // clears the cells.
        vterm_screen_reset(screen_, 1);
    }
    ~Emulator() { vterm_free(vt_); }
    // A copy would hold the same handle, and the two destructors would free it twice.
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // Without the added carriage return, a line would start in the column where the one before it
    // ended.
    void feed(const std::string& bytes) {
        std::string cooked;
        for (char c : bytes)
            cooked += c == '\n' ? std::string("\r\n") : std::string(1, c);
        vterm_input_write(vt_, cooked.data(), cooked.size());
    }
    // Row and column count from 0, as in VideoMemory, so both sides of a comparison use the same
    // indexes.
    VTermScreenCell cell(int row, int column) const {
        VTermScreenCell c;
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
        return c;
    }

  private:
    // Owned: made in the constructor, freed in the destructor.
    VTerm* vt_;
    // Borrowed from `vt_`, and valid only as long as it.
    VTermScreen* screen_;
};

// DOS counts blue as 1 and red as 4, ANSI the other way round, so the table swaps bits 0 and 2 and
// leaves green alone: DOS blue 1 becomes 4, DOS brown 6 becomes 3.
constexpr int ansi_of_dos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// `dos` is a colour index from 0 to 15, since it indexes the table through its low three bits and
// the palette directly. The answer is true only if the cell holds that colour in the form the mode
// uses: an index for ansi16, exact channels for truecolor.
bool shows(const VTermColor& c, int dos, ColourMode mode) {
    // A default colour still carries a value that could match by chance. Refusing it demands that
    // the stream itself set both colours of each cell.
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return false;
    if (mode == ColourMode::ansi16) {
        // The bright bit keeps its weight of 8 while the lower three bits go through the table:
        // yellow, 14, is ansi_of_dos[6] + 8 = 3 + 8 = 11.
        return VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx == ansi_of_dos[dos & 7] + (dos & 8);
    }
    const Rgb& want = vga_palette[dos];
    return VTERM_COLOR_IS_RGB(&c) && c.rgb.red == want.red && c.rgb.green == want.green &&
           c.rgb.blue == want.blue;
}

}  // namespace

namespace textscreen::terminal {
// This must be in the namespace of ColourMode to be found, which is why the unnamed namespace
// closes before it and opens again after. The words also become parts of test names, so they may
// hold only letters, digits and underscores.
void PrintTo(ColourMode mode, std::ostream* os) {
    *os << (mode == ColourMode::ansi16 ? "ansi16" : "truecolor");
}
}  // namespace textscreen::terminal

namespace {

// The parameter is the colour mode, so the test below runs once for each mode that the
// instantiation lists.
class AnsiFormat : public ::testing::TestWithParam<ColourMode> {};

// Whether the emulator shows every cell of `video` in its glyph, colours and blink; the count
// of blinking cells. With `erased_blank`, a cell erased in its colours stands for a blank.
int expect_shown(const Emulator& e, const VideoMemory& video, ColourMode mode,
                 const std::string& name, bool erased_blank = false) {
    int blinking = 0;
    for (int r = 0; r < screen_rows; ++r) {
        for (int c = 0; c < screen_columns; ++c) {
            const textscreen::Cell& want = video.cells[r][c];
            VTermScreenCell got = e.cell(r, c);
            std::string at = name + " (" + std::to_string(r) + ", " + std::to_string(c) + ")";
            char32_t glyph = got.chars[0] == 0 && erased_blank ? U' ' : got.chars[0];
            EXPECT_EQ(glyph, textscreen::virtual_pc::shown_glyph(want.character)) << at;
            EXPECT_TRUE(shows(got.fg, foreground_of(want.attribute), mode)) << at;
            EXPECT_TRUE(shows(got.bg, background_of(want.attribute), mode)) << at;
            EXPECT_EQ(bool(got.attrs.blink), blinks(want.attribute)) << at;
            if (::testing::Test::HasFailure()) return blinking;
            blinking += blinks(want.attribute);
        }
    }
    return blinking;
}

TEST_P(AnsiFormat, ShowsEveryCellThroughATerminalEmulator) {
    for (const Snapshot* s : {&battleship(), &full_digitfield()}) {
        Emulator e;
        e.feed(render_ansi(s->video, GetParam()));
        int blinking = expect_shown(e, s->video, GetParam(), s->program);
        if (s == &full_digitfield()) {
            EXPECT_EQ(blinking, 1);
        }
    }
}

// The last argument names each instance through PrintTo, so a failure reads
// BothColourModes/AnsiFormat.[...]/truecolor instead of ending in a bare index.
INSTANTIATE_TEST_SUITE_P(BothColourModes, AnsiFormat,
                         ::testing::Values(ColourMode::ansi16, ColourMode::truecolor),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

// This plain TEST can share the name AnsiFormat with the fixture, because the parameterised suite
// is registered under its prefix, BothColourModes/AnsiFormat.
TEST(AnsiFormat, EndsEveryLineWithAReset) {
    for (const std::string& line : lines_of(render_ansi(battleship().video, ColourMode::ansi16))) {
        // A shorter line would make `line.size() - 4` wrap round to a huge position, and substr
        // would throw. The four bytes are ESC, [, 0 and m.
        ASSERT_GE(line.size(), 4u);
        EXPECT_EQ(line.substr(line.size() - 4), "\x1b[0m");
    }
}

// The values 0 to 15 are attributes with a zero background and no blink, so `i` is the foreground
// colour itself. The search with rfind from position 0 can match only at the start, and the
// semicolon after blue keeps 17 from matching the start of 170.
TEST(VgaPalette, IsTheTerminalsTruecolorPalette) {
    for (int i = 0; i < 16; ++i) {
        const Rgb& c = vga_palette[i];
        std::string want = "38;2;" + std::to_string(c.red) + ";" + std::to_string(c.green) + ";" +
                           std::to_string(c.blue) + ";";
        EXPECT_EQ(textscreen::terminal::sgr_parameters(static_cast<std::uint8_t>(i),
                                                       ColourMode::truecolor)
                      .rfind(want, 0),
                  0u)
            << i;
    }
}

// --- HTML ---

struct Tag {
    // The name without the slash of a closing tag, so that an opening tag and its closing one
    // compare equal.
    std::string name;
    bool closing;
    // Everything after the first space, unparsed and with its quotes; empty if the tag has no
    // space.
    std::string attributes;
    // Both offsets count from the start of the page, so the text between two tags is what lies
    // from the `end` of one to the `start` of the next.
    std::size_t start;  // at '<'
    std::size_t end;    // just past '>'
};

// The tags of a page in order; an unclosed '<' fails the test.
std::vector<Tag> tags_of(const std::string& html) {
    std::vector<Tag> tags;
    // The search goes on just past each '>', so a '<' inside a tag is not taken for another tag. A
    // '>' within an attribute's value would end the tag early.
    for (std::size_t i = html.find('<'); i != std::string::npos; i = html.find('<', i)) {
        std::size_t end = html.find('>', i);
        EXPECT_NE(end, std::string::npos) << "a '<' without its '>' at " << i;
        if (end == std::string::npos) break;
        std::string body = html.substr(i + 1, end - i - 1);
        Tag t;
        // The slash is noted and then removed before the name is cut. `span class="f7 b1"` gives
        // the name span and the attributes `class="f7 b1"`; `/span` gives span with `closing` set.
        t.closing = !body.empty() && body[0] == '/';
        if (t.closing) body.erase(0, 1);
        std::size_t space = body.find(' ');
        // Without a space, `space` is npos and substr takes the whole body as the name.
        t.name = body.substr(0, space);
        t.attributes = space == std::string::npos ? "" : body.substr(space + 1);
        t.start = i;
        t.end = end + 1;
        tags.push_back(t);
        i = end + 1;
    }
    return tags;
}

// The ampersand comes last on purpose: `&amp;lt;` has to become `&lt;`, and would become `<` if
// `&amp;` were replaced first.
std::string unescaped(std::string s) {
    for (auto [entity, c] : {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"},
                             std::pair{"&quot;", "\""}, std::pair{"&amp;", "&"}}) {
        // The search resumes one past the character just put in, so a new ampersand never starts
        // another entity: `&amp;amp;` becomes `&amp;` and stays so.
        for (std::size_t at = s.find(entity); at != std::string::npos;
             at = s.find(entity, at + 1)) {
            s.replace(at, std::strlen(entity), c);
        }
    }
    return s;
}

// `classes` is the value of the class attribute, its names separated by blanks; `text` is the
// glyph with its entities already resolved.
struct HtmlCell {
    std::string classes;
    std::string text;
};

// The page parsed: its elements nest properly; the cells are the spans of the screen.
std::vector<std::vector<HtmlCell>> screen_of(const std::string& html) {
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
    std::vector<Tag> tags = tags_of(html);
    // The names of the elements now open, innermost last; a closing tag must match the last one.
    std::vector<std::string> open;
    std::vector<std::vector<HtmlCell>> rows;
    // True from the opening of the screen's pre element to the next closing pre, so that spans
    // elsewhere on the page are not counted as cells.
    bool in_screen = false;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const Tag& t = tags[i];
        if (t.name == "!DOCTYPE" || t.name == "meta") continue;  // no closing tag
        if (!t.closing) {
            open.push_back(t.name);
            if (t.name == "pre" && t.attributes == "class=\"screen\"") in_screen = true;
            if (in_screen && t.name == "span") {
                // A line end before the span, after the tag before it, starts a row.
                std::string before = html.substr(tags[i - 1].end, t.start - tags[i - 1].end);
                // The first span opens a row even without a line end before it. `tags[i - 1]`
                // exists, because the pre tag that set `in_screen` came earlier.
                if (rows.empty() || before.find('\n') != std::string::npos) rows.emplace_back();
                EXPECT_EQ(t.attributes.rfind("class=\"", 0), 0u);
                // Seven characters of `class="` in front and the closing quote are cut: `class="f7
                // b1"` has 13 characters, and the 5 from position 7 are `f7 b1`.
                std::string classes = t.attributes.substr(7, t.attributes.size() - 8);
                // The first closing span ends the cell, so the text is right only as long as a
                // cell holds no span of its own.
                std::size_t close = html.find("</span>", t.end);
                rows.back().push_back({classes, unescaped(html.substr(t.end, close - t.end))});
            }
            continue;
        }
        EXPECT_FALSE(open.empty()) << "</" << t.name << "> closes nothing";
        // An expectation does not stop the function, so the loop has to end here before back() is
        // called on an empty vector.
        if (open.empty()) break;
        EXPECT_EQ(open.back(), t.name) << "</" << t.name << "> closes <" << open.back() << ">";
        open.pop_back();
        if (t.name == "pre") in_screen = false;
    }
    EXPECT_TRUE(open.empty()) << open.size() << " elements left open";
    return rows;
}

// Names are compared as whole words; a plain search for "f1" would also find it in "f14".
bool has_class(const std::string& classes, const std::string& name) {
    std::istringstream in(classes);
    for (std::string c; in >> c;) {
        if (c == name) return true;
    }
    return false;
}

TEST(HtmlFormat, HoldsTheScreenAs2000CellsInTheirColours) {
    for (const Snapshot* s : {&battleship(), &full_digitfield()}) {
        std::string html = render_html(*s);
        auto rows = screen_of(html);
        // The row count, and below it the length of each row, must be asserted before `rows[r][c]`
        // is read.
        ASSERT_EQ(rows.size(), 25u) << s->program;
        std::vector<std::string> text = lines_of(render_text(s->video));
        int cells = 0, cursors = 0;
        for (int r = 0; r < screen_rows; ++r) {
            ASSERT_EQ(rows[r].size(), 80u) << s->program << " row " << r;
            std::string row_text;
            for (int c = 0; c < screen_columns; ++c) {
                const HtmlCell& cell = rows[r][c];
                std::uint8_t a = s->video.cells[r][c].attribute;
                std::string at =
                    s->program + " (" + std::to_string(r) + ", " + std::to_string(c) + ")";
                EXPECT_TRUE(has_class(cell.classes, "f" + std::to_string(foreground_of(a)))) << at;
                EXPECT_TRUE(has_class(cell.classes, "b" + std::to_string(background_of(a)))) << at;
                EXPECT_EQ(has_class(cell.classes, "k"), blinks(a)) << at;
                // Counted over the whole screen, so a second marked cell fails the test as surely
                // as a missing one.
                cursors += has_class(cell.classes, "cur");
                row_text += cell.text;
                ++cells;
            }
            EXPECT_EQ(row_text, text[r]) << s->program << " row " << r;
        }
        EXPECT_EQ(cells, 2000);
        EXPECT_EQ(cursors, s->video.shape.visible() ? 1 : 0) << s->program;
        // Each line of the description must stand in the page byte for byte, so one with markup
        // characters would fail here once escaped.
        for (const std::string& line : describe(*s)) {
            EXPECT_NE(html.find(line), std::string::npos) << line;
        }
    }
    // digitfield as it takes digits: the cursor stands visible after the third.
    Snapshot typing = run("digitfield", "1 2 3");
    ASSERT_TRUE(typing.video.shape.visible());
    auto rows = screen_of(render_html(typing));
    EXPECT_TRUE(
        has_class(rows[typing.video.cursor.row][typing.video.cursor.column].classes, "cur"));
}

TEST(HtmlFormat, EscapesTheGlyphsThatAreMarkup) {
    // The snapshot is built by hand, without a run, to put the three markup characters side by
    // side. A bare '<' in a cell would swallow the closing span after it, and screen_of would
    // report bad nesting.
    Snapshot s;
    s.program = "rowcol";
    s.video.set_mode();
    s.video.cells[0][0].character = '<';
    s.video.cells[0][1].character = '&';
    s.video.cells[0][2].character = '>';
    auto rows = screen_of(render_html(s));
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0][0].text + rows[0][1].text + rows[0][2].text, "<&>");
}

// --- PNG ---

struct Decoded {
    // Pixels run row by row from the top left, three bytes each, with no padding between rows.
    int width = 0, height = 0;
    std::vector<png_byte> rgb;
    Rgb at(int x, int y) const {
        // The cast comes before the product, so the index is computed in size_t. In a picture 720
        // wide, pixel (10, 2) starts at byte 3 * (2 * 720 + 10) = 4350.
        const png_byte* p = &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
        return {p[0], p[1], p[2]};
    }
};

Decoded decode(const std::string& png) {
    png_image image;
    // libpng's simplified interface wants the structure zeroed and its version set before the
    // first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    Decoded d;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
    // The format is chosen after the header is read and before the size is computed. It makes
    // libpng convert whatever the file stores, palette indexes included, to 8-bit RGB.
    image.format = PNG_FORMAT_RGB;
    d.width = static_cast<int>(image.width);
    d.height = static_cast<int>(image.height);
    // The size follows from width, height and format: 720 * 400 * 3 = 864000 bytes. The stride of
    // 0 in the next call means tightly packed rows, which Decoded::at relies on.
    d.rgb.resize(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr)) << image.message;
    return d;
}

// How many pixels of a cell show colour `colour`.
int pixels_in_cell(const Decoded& d, int row, int column, int colour) {
    int n = 0;
    for (int y = 0; y < cell_height; ++y) {
        for (int x = 0; x < cell_width; ++x) {
            // The comparison adds 1 or 0. A cell has 9 * 16 = 144 pixels, which is the count for a
            // blank cell in its own background colour.
            n += d.at(column * cell_width + x, row * cell_height + y) == vga_palette[colour];
        }
    }
    return n;
}

const BitmapFont& unifont() {
    return builtin_font();
}

TEST(PngFormat, ShowsTheBlueBarTheYellowFrameAndTheRedBanner) {
    std::string error;
    auto png = encode_png(draw_picture(battleship().video, unifont()), &error);
    ASSERT_TRUE(png) << error;
    Decoded d = decode(*png);
    // 80 columns of 9 pixels and 25 rows of 16. A wrong size has to stop the test, as the lookups
    // below do not check their bounds.
    ASSERT_EQ(d.width, 720);
    ASSERT_EQ(d.height, 400);
    constexpr int blue = 1, red = 4, yellow = 14, black = 0;
    // The title bar: blanks at both ends of row 0 are all blue background.
    EXPECT_EQ(pixels_in_cell(d, 0, 0, blue), 9 * 16);
    EXPECT_EQ(pixels_in_cell(d, 0, 79, blue), 9 * 16);
    // 719 = 79 * 9 + 8 is the ninth column of the last cell, at the right edge of the picture.
    EXPECT_EQ(d.at(719, 0), vga_palette[blue]);
    // The top edge of the left grid, ─ at (7, 25): yellow, and its line runs through the ninth
    // column into the next cell.
    ASSERT_EQ(battleship().video.cells[7][25].character, 0xC4);
    // The height of the line depends on the font, so it is searched for in the cell's first
    // column; -1 means not found.
    int line_y = -1;
    for (int y = 0; y < cell_height && line_y < 0; ++y) {
        if (d.at(25 * cell_width, 7 * cell_height + y) == vga_palette[yellow]) line_y = y;
    }
    ASSERT_GE(line_y, 0) << "no yellow line in the frame's cell";
    // All nine columns must be yellow at that height. A gap at x = 8 would break the frame between
    // neighbouring cells.
    for (int x = 0; x < cell_width; ++x) {
        EXPECT_EQ(d.at(25 * cell_width + x, 7 * cell_height + line_y), vga_palette[yellow]) << x;
    }
    // The banner's C at (24, 2): red on black, and its ninth column blank.
    ASSERT_EQ(battleship().video.cells[24][2].character, 'C');
    EXPECT_GT(pixels_in_cell(d, 24, 2, red), 10);
    // Red and black together make up the whole cell, so no blended shade appears at the edges of
    // the glyph.
    EXPECT_EQ(pixels_in_cell(d, 24, 2, red) + pixels_in_cell(d, 24, 2, black), 9 * 16);
    for (int y = 0; y < cell_height; ++y) {
        EXPECT_EQ(d.at(2 * cell_width + 8, 24 * cell_height + y), vga_palette[black]) << y;
    }
}

// A cell drawn alone: its colour index at each of its pixels.
class CellPicture : public ::testing::Test {
  protected:
    CellPicture() { video.set_mode(); }
    // Coordinates count from the top left of the cell in row 3, column 5, which is pixel (45, 48)
    // of the picture. An x of 9 or more reaches into the cells to its right.
    std::uint8_t pixel(const Picture& p, int x, int y) const {
        return static_cast<std::uint8_t>(p.at(5 * cell_width + x, 3 * cell_height + y));
    }
    VideoMemory video;
};

TEST_F(CellPicture, ABlinkingCellIsShownInItsVisiblePhaseOnItsBackground) {
    // 9Eh is the blink bit 80h, background 1 in bits 4 to 6 and foreground 14 in the low four
    // bits.
    video.cells[3][5] = {0xDB, 0x9E};  // █, yellow on blue, blinking
    Picture p = draw_picture(video, unifont());
    EXPECT_EQ(pixel(p, 0, 0), 14);  // the full block: foreground at its top left
    EXPECT_EQ(pixel(p, 8, 8), 14);  // DBh repeats its eighth column into the ninth
    video.cells[3][5] = {' ', 0x9E};
    p = draw_picture(video, unifont());
    // Read as four bits of background, 9Eh would give colour 9.
    EXPECT_EQ(pixel(p, 0, 0), 1);  // blink is not a bright background
}

TEST_F(CellPicture, OffPhasesHideTheBlinkingGlyphAndTheCursorOnly) {
    video.cells[3][5] = {0xDB, 0x9E};  // blinking
    video.cells[3][6] = {0xDB, 0x1E};  // steady
    video.cursor = {3, 5};
    // Rows of {(blinking cells shown, cursor shown), colours at the blinking glyph's top, at the
    // cursor's line, at the steady glyph's top}.
    using Case = TableCase<std::pair<bool, bool>, std::array<int, 3>>;
    // In the third row the cursor is off, yet its line is still 14, because the full block itself
    // reaches down there. Only the last row, with both off, bares the background 1 at the cursor's
    // line. The steady block stays 14 throughout.
    for_each_row({Case{{true, true}, {14, 14, 14}}, Case{{false, true}, {1, 14, 14}},
                  Case{{true, false}, {14, 14, 14}}, Case{{false, false}, {1, 1, 14}}},
                 [&](const Case& k) {
                     Picture p = draw_picture(video, unifont(), {k.input.first, k.input.second});
                     EXPECT_EQ(pixel(p, 0, 0), k.expected[0]);
                     EXPECT_EQ(pixel(p, 0, 15), k.expected[1]);
                     // An x of `cell_width` is the first pixel of the next cell, the steady one in
                     // column 6.
                     EXPECT_EQ(pixel(p, cell_width, 0), k.expected[2]);
                 });
    EXPECT_TRUE(anything_blinks(video));
    // Both sources of blinking are taken away before the second check: the cursor is hidden, and
    // the attribute goes from 9Eh to 1Eh, the same colours without the blink bit.
    video.shape = textscreen::hidden_cursor;
    video.cells[3][5].attribute = 0x1E;
    EXPECT_FALSE(anything_blinks(video));
}

TEST(BlinkPhases, FollowTheVgasFrameCounterFromTheStart) {
    // Rows of {milliseconds since the start, (blinking cells shown, cursor shown)}: the cursor
    // turns every 16 frames of 1/70.09 s (228 ms), blinking cells every 32 (457 ms).
    using Case = TableCase<double, std::pair<bool, bool>>;
    // At 456 ms frame 31 is showing: 31 / 16 = 1 is odd, so the cursor is off, and 31 / 32 = 0
    // keeps blinking cells on. At 457 ms frame 32 turns both. At 686 ms, frame 48, both are off;
    // at 914 ms, frame 64, the cycle starts again.
    for_each_row({Case{0, {true, true}}, Case{228, {true, true}}, Case{229, {true, false}},
                  Case{456, {true, false}}, Case{457, {false, true}}, Case{686, {false, false}},
                  Case{914, {true, true}}},
                 [](const Case& k) {
                     BlinkPhases p = blink_phases_at(k.input);
                     EXPECT_EQ(p.blinking_cells_shown, k.expected.first);
                     EXPECT_EQ(p.cursor_shown, k.expected.second);
                 });
}

TEST_F(CellPicture, OnlyTheLineDrawingCodesFillTheNinthColumn) {
    // Rows of {character, ninth_follows_eighth}.
    using Case = TableCase<std::uint8_t, bool>;
    // C0h and DFh are the two ends of the range whose eighth column is repeated. The shades B1h
    // and B2h lie below it.
    for_each_row({Case{0xC4, true}, Case{0xC0, true}, Case{0xDF, true}, Case{0xDB, true},
                  Case{0xB1, false}, Case{0xB2, false}, Case{0xDC, true}},
                 [&](const Case& k) {
                     video.cells[3][5] = {k.input, 0x0F};
                     Picture p = draw_picture(video, unifont());
                     bool any_eighth = false;
                     for (int y = 0; y < cell_height; ++y) {
                         // The attribute 0Fh has background 0, so a ninth column that is not
                         // repeated must be 0 in each row.
                         int expected = k.expected ? pixel(p, 7, y) : 0;
                         EXPECT_EQ(pixel(p, 8, y), expected)
                             << std::hex << int(k.input) << " row " << y;
                         any_eighth = any_eighth || pixel(p, 7, y) != 0;
                     }
                     // If the eighth column were empty, repeating it and leaving the ninth blank
                     // would look the same, and the row would prove nothing.
                     EXPECT_TRUE(any_eighth) << std::hex << int(k.input);
                 });
}

TEST_F(CellPicture, AVisibleCursorUnderlinesItsCellInTheForegroundColour) {
    // The cell is blank, so any pixel of colour 14 in it comes from the cursor.
    video.cells[3][5] = {' ', 0x1E};
    video.cursor = {3, 5};
    Picture p = draw_picture(video, unifont());
    for (int x = 0; x < cell_width; ++x) {
        EXPECT_EQ(pixel(p, x, 13), 1) << x;
        EXPECT_EQ(pixel(p, x, 14), 14) << x;
        EXPECT_EQ(pixel(p, x, 15), 14) << x;
    }
    video.shape = textscreen::hidden_cursor;
    p = draw_picture(video, unifont());
    for (int x = 0; x < cell_width; ++x)
        EXPECT_EQ(pixel(p, x, 15), 1) << x;
}

// --- Recordings: the cast and the animated PNG ---

// The counting program (1 to 9, 300 ms apart, then two key reads) run with `list`, its frames
// to `frames`.
Snapshot counting_run(const std::string& list, FrameSink* frames) {
    std::uint64_t length = 0;
    auto keys = textscreen::keyboard::parse_key_list(list, nullptr, &length);
    EXPECT_TRUE(keys) << list;
    return take_snapshot({"counter", counting::run}, *keys, {}, length, frames);
}

// A cast as a player reads it: the header line, and each event's time and data.
struct Cast {
    std::string header;
    std::vector<std::string> times;
    std::vector<std::string> data;
};

// The JSON string that starts at `at`, decoded: the escapes json_string makes.
std::string json_text(const std::string& line, std::size_t at) {
    EXPECT_EQ(line[at], '"') << line;
    std::string text;
    for (std::size_t i = at + 1; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] != '\\') {
            text += line[i];
        } else if (line[++i] == 'u') {
            text += static_cast<char>(std::stoi(line.substr(i + 1, 4), nullptr, 16));
            i += 4;
        } else {
            text += line[i];
        }
    }
    return text;
}

Cast cast_of(const std::string& file) {
    Cast cast;
    std::vector<std::string> lines = lines_of(file);
    if (lines.empty()) return cast;
    cast.header = lines[0];
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::size_t kind = line.find(", \"o\", ");
        EXPECT_TRUE(line.front() == '[' && line.back() == ']' && kind != line.npos) << line;
        if (kind == line.npos) continue;
        cast.times.push_back(line.substr(1, kind - 1));
        cast.data.push_back(json_text(line, kind + 7));
    }
    return cast;
}

// The cast of a run, as the snapshot tool writes it.
std::string recorded_cast(const std::string& title, const std::function<Snapshot(FrameSink*)>& run,
                          Snapshot* s = nullptr) {
    std::string file;
    CastRecording cast(title, [&file](std::string_view bytes) -> textscreen::Result<void> {
        file += bytes;
        return {};
    });
    Snapshot done = run(&cast);
    if (s) *s = done;
    return file;
}

std::string counting_cast(const std::string& list, Snapshot* s = nullptr) {
    return recorded_cast(
        "counter", [&list](FrameSink* f) { return counting_run(list, f); }, s);
}

TEST(CastFormat, HasOneEventPerFrameAtTheVirtualTimeItIsShown) {
    // Rows of {the keys, each event's time}: a frame at each wait as it starts, at each key read
    // as it starts, and at the end where the run did not stop in a key read.
    using Case = TableCase<std::string, std::vector<std::string>>;
    std::vector<std::string> waits;  // the nine waits, 300 ms apart
    for (int n = 0; n < 9; ++n)
        waits.push_back(cast_seconds(300'000u * n));
    auto then = [&waits](std::vector<std::string> more) {
        more.insert(more.begin(), waits.begin(), waits.end());
        return more;
    };
    const Case cases[] = {
        // Stopped in its first wait, as the key list has no time: that frame, then the end.
        {"", {"0.000000", "0.000000"}},
        {"<wait 1000>", {"0.000000", "0.300000", "0.600000", "0.900000", "1.000000"}},
        // The key comes during the waits, and is read at once after them.
        {"<wait 500> x", then({"2.700000", "2.700000"})},
        // The first key read waits for x until 3000 ms; the second waits for good.
        {"<wait 3000> x <wait 100>", then({"2.700000", "3.000000"})},
        // Ended: both keys read, the run ends where the program returns.
        {"<wait 3000> x y", then({"2.700000", "3.000000", "3.000000"})},
    };
    for_each_row(cases, [](const Case& c) {
        Snapshot s;
        Cast cast = cast_of(counting_cast(c.input, &s));
        EXPECT_EQ(cast.header, R"({"version": 2, "width": 80, "height": 25, "title": "counter"})");
        EXPECT_EQ(cast.times, c.expected);
        // Played, the events make the screen where the run stopped.
        Emulator e;
        for (const std::string& d : cast.data)
            e.feed(d);
        expect_shown(e, s.video, ColourMode::truecolor, "counter " + c.input, true);
    });
}

TEST(CastFormat, PaintsTheWholeScreenFirstAndThenWhatChanged) {
    // The first event alone is the screen at the first frame: the picture of the start.
    Cast cast = cast_of(counting_cast("<wait 1000>"));
    Snapshot start = counting_run("", nullptr);
    Emulator first;
    first.feed(cast.data.at(0));
    expect_shown(first, start.video, ColourMode::truecolor, "the first event", true);
    // Each later one writes the number drawn since and the tick count: a handful of cells, not
    // the screen; the end, where nothing changed, writes nothing.
    for (std::size_t i = 1; i + 1 < cast.data.size(); ++i)
        EXPECT_LT(cast.data[i].size(), 40u) << i;
    EXPECT_EQ(cast.data.back(), "");
    // A program's blinking cell and visible cursor, through every event.
    Snapshot s;
    std::string file = recorded_cast(
        "digitfield",
        [](FrameSink* f) {
            auto keys = textscreen::keyboard::parse_key_list(
                "1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1",
                nullptr);
            return take_snapshot(*find_program("digitfield"), *keys, {}, 0, f);
        },
        &s);
    Emulator e;
    for (const std::string& d : cast_of(file).data)
        e.feed(d);
    EXPECT_EQ(expect_shown(e, s.video, ColourMode::truecolor, "digitfield", true), 1);
}

// An animated PNG's chunks, their CRCs checked.
struct Animation {
    std::string ihdr, plte;
    std::uint32_t frames = 0, plays = 0;
    std::vector<std::uint32_t> sequence;  // of the frame controls and frame data, in order
    std::vector<std::pair<int, int>> delays;
    std::vector<std::string> data;  // each frame's image data, its IDATs' or fdATs' together
};

std::uint32_t u32(const std::string& s, std::size_t at) {
    auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(s[at + i] & 0xFF); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

Animation animation_of(const std::string& png) {
    Animation a;
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    for (std::size_t at = 8; at + 12 <= png.size();) {
        std::uint32_t length = u32(png, at);
        std::string type = png.substr(at + 4, 4), data = png.substr(at + 8, length);
        std::string body = png.substr(at + 4, 4 + length);
        EXPECT_EQ(u32(png, at + 8 + length),
                  crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()))
            << type;
        if (type == "IHDR") a.ihdr = data;
        if (type == "PLTE") a.plte = data;
        if (type == "acTL") {
            a.frames = u32(data, 0);
            a.plays = u32(data, 4);
        }
        if (type == "fcTL") {
            a.sequence.push_back(u32(data, 0));
            a.delays.emplace_back((data[20] & 0xFF) << 8 | (data[21] & 0xFF),
                                  (data[22] & 0xFF) << 8 | (data[23] & 0xFF));
            a.data.emplace_back();
            EXPECT_EQ(u32(data, 4), 720u);
            EXPECT_EQ(u32(data, 8), 400u);
        }
        if (type == "IDAT") a.data.back() += data;
        if (type == "fdAT") {
            a.sequence.push_back(u32(data, 0));
            a.data.back() += data.substr(4);
        }
        at += 12 + length;
    }
    return a;
}

// Frame `i` of the animation as a PNG of its own, for libpng to decode.
std::string frame_png(const Animation& a, std::size_t i) {
    std::string png = "\x89PNG\r\n\x1a\n";
    for (auto [type, data] : {std::pair{"IHDR", a.ihdr},
                              {"PLTE", a.plte},
                              {"IDAT", a.data[i]},
                              {"IEND", std::string()}}) {
        std::string body = std::string(type) + data;
        for (std::uint32_t v : {static_cast<std::uint32_t>(data.size())}) {
            for (int shift = 24; shift >= 0; shift -= 8)
                png += static_cast<char>(v >> shift & 0xFF);
        }
        png += body;
        auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()));
        for (int shift = 24; shift >= 0; shift -= 8)
            png += static_cast<char>(crc >> shift & 0xFF);
    }
    return png;
}

std::string counting_animation(const std::string& list, Snapshot* s = nullptr) {
    AnimatedRecording animation(builtin_font());
    Snapshot done = counting_run(list, &animation);
    if (s) *s = done;
    std::string why;
    std::optional<std::string> png = animation.finish(&why);
    EXPECT_TRUE(png) << why;
    return png.value_or("");
}

std::string png_of(const VideoMemory& video) {
    return encode_png(draw_picture(video, builtin_font()), nullptr).value();
}

TEST(ApngFormat, ShowsEachPictureForItsTimeOnTheVirtualClock) {
    // Rows of {the keys, each frame's delay in ms}: a frame that shows what the one before it
    // showed adds its time to it, and the last lasts to the end of the run.
    using Case = TableCase<std::string, std::vector<int>>;
    const Case cases[] = {
        {"", {0}},
        {"<wait 1000>", {300, 300, 300, 100}},
        // The nine numbers, the ninth until x is read at 3000 ms: 2400 to 3000.
        {"<wait 3000> x <wait 100>", {300, 300, 300, 300, 300, 300, 300, 300, 600, 0}},
    };
    for_each_row(cases, [](const Case& c) {
        Snapshot s;
        Animation a = animation_of(counting_animation(c.input, &s));
        ASSERT_EQ(a.frames, c.expected.size());
        EXPECT_EQ(a.plays, 1u);
        std::vector<int> delays;
        for (auto [numerator, denominator] : a.delays) {
            EXPECT_EQ(denominator, 1000);
            delays.push_back(numerator);
        }
        EXPECT_EQ(delays, c.expected);
        for (std::size_t i = 0; i < a.sequence.size(); ++i)
            EXPECT_EQ(a.sequence[i], i);
        // The first frame is the picture of the start, the last the picture where the run
        // stopped, each as --format png draws it.
        Decoded first = decode(frame_png(a, 0)), last = decode(frame_png(a, a.data.size() - 1));
        EXPECT_EQ(first.rgb, decode(png_of(counting_run("", nullptr).video)).rgb);
        EXPECT_EQ(last.rgb, decode(png_of(s.video)).rgb);
    });
}

TEST(ApngFormat, LeavesOutThePicturesThatTheNextReplacesAtTheSameTime) {
    // Three keys read at 0 ms: the start, kept as the first frame, then the screen after the
    // third; those after the first and the second are never seen.
    AnimatedRecording animation(builtin_font());
    auto keys = textscreen::keyboard::parse_key_list("1 2 3", nullptr);
    Snapshot s = take_snapshot(*find_program("digitfield"), *keys, {}, 0, &animation);
    Animation a = animation_of(animation.finish(nullptr).value());
    ASSERT_EQ(a.frames, 2u);
    EXPECT_EQ(a.delays, (std::vector<std::pair<int, int>>{{0, 1000}, {0, 1000}}));
    EXPECT_EQ(decode(frame_png(a, 1)).rgb, decode(png_of(s.video)).rgb);
}

TEST(ApngFormat, IsReadAsItsFirstFrameWithoutAnimation) {
    std::string png = counting_animation("<wait 1000>");
    EXPECT_EQ(decode(png).rgb, decode(png_of(counting_run("", nullptr).video)).rgb);
}

TEST(Recordings, AreTheSameOnEveryRun) {
    for (const char* keys : {"<wait 1000>", "<wait 500> x <wait 900> y"}) {
        EXPECT_EQ(counting_cast(keys), counting_cast(keys)) << keys;
        EXPECT_EQ(counting_animation(keys), counting_animation(keys)) << keys;
    }
}

// A program that draws a new number every 10 ms, for as long as the key list lasts.
void ticking() {
    textscreen::set_text_mode();
    for (std::uint32_t n = 0;; ++n) {
        textscreen::set_cursor(0, 0);
        textscreen::write_string(std::to_string(n).c_str());
        textscreen::delay(10);
    }
}

TEST(ApngFormat, RefusesARunOfMoreFramesThanItHolds) {
    constexpr std::size_t most = 5;
    auto run_for = [](std::uint64_t ms) {
        AnimatedRecording animation(builtin_font(), most);
        take_snapshot({"ticking", ticking}, {}, {}, ms, &animation);
        return animation_of(animation.finish(nullptr).value()).frames;
    };
    // A frame at 0, 10, ..., the last one's wait stopped by the end of the key list.
    std::uint64_t longest = (most - 1) * 10;
    EXPECT_EQ(run_for(longest), most);
    EXPECT_THROW(run_for(longest + 10), TooManyFrames);
}

}  // namespace
