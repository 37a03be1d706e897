// The command line: what a run reports, and the refusals, after which nothing is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli.hpp"
#include "png.hpp"
#include "recording.hpp"
#include "scratch_folder.hpp"
#include "snapshot.hpp"
#include "table_case.hpp"

namespace fs = std::filesystem;

namespace {

// Runs the snapshot tool inside the test process and keeps what it wrote. GoogleTest builds a new
// fixture object for each test, so the streams and the scratch folder object are not carried from
// one test to the next; within a test, `out` and `err` hold the last run's text.
class Command : public ::testing::Test {
  protected:
    // Empties both streams first, so that what a test reads afterwards belongs to this run alone.
    // A test that needs an earlier run's text must copy it before calling again. Returns the
    // tool's exit status.
    int run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return snapshot::run_command(args, out, err);
    }
    std::string read(const fs::path& p) { return file_contents(p); }

    ScratchFolder scratch;
    // Refers into `scratch`, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    const fs::path& dir = scratch.path();
    std::ostringstream out, err;
};

TEST_F(Command, ReportsTheCursorTheBeepsAndTheExitStatus) {
    // Rows of {args, report}.
    using Case = TableCase<std::vector<std::string>, std::vector<std::string>>;
    // The counts can be followed by hand. With "q a b" the program ends on the first of three
    // keys, which leaves 2 unread; with "x <F1> y" the beeps come after keys 1 and 3, none after
    // <F1>, 2 in all.
    const Case cases[] = {
        {{"keymenu", "--keys", "x <F1> y"},
         {"snapshot: keymenu waits for its next key, after 3 keys",
          "snapshot: cursor at row 12, column 69, hidden",
          "snapshot: 2 beeps: 1 after key 1 (x), 1 after key 3 (y)"}},
        {{"keymenu", "--keys=q a b"},
         {"snapshot: keymenu ended with exit status 81, after 1 key; 2 keys left unread",
          "snapshot: cursor at row 23, column 0, visible", "snapshot: no beeps"}},
        {{"rowcol"},
         {"snapshot: rowcol waits for its next key, before any key",
          "snapshot: cursor at row 10, column 60, hidden", "snapshot: no beeps"}},
        {{"rowcol", "--keys="},
         {"snapshot: rowcol waits for its next key, before any key",
          "snapshot: cursor at row 10, column 60, hidden", "snapshot: no beeps"}},
        {{"--keys", "<Esc>", "rowcol"},
         {"snapshot: rowcol ended with exit status 27, after 1 key",
          "snapshot: cursor at row 10, column 60, hidden", "snapshot: no beeps"}},
    };
    for_each_row(cases, [&](const Case& k) {
        // The tool succeeds even when the program it ran ended with 81 or 27: that status is only
        // reported in the account.
        EXPECT_EQ(run(k.input), 0) << err.str();
        std::string report;
        for (const std::string& line : k.expected)
            report += line + "\n";
        // Compared as a whole, so a line too many in the account fails as well as a wrong one.
        EXPECT_EQ(err.str(), report);
        const std::string text = out.str();
        // Text is the default format, and each of the 25 rows of the screen ends in a newline.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
    });
}

TEST_F(Command, WritesThePictureToTheFileGiven) {
    fs::path file = dir / "keymenu.png";
    // ASSERT rather than EXPECT, since after a failed run there may be no file to read.
    ASSERT_EQ(run({"keymenu", "--keys", "x", "--format", "png", "--out", file.string()}), 0)
        << err.str();
    EXPECT_EQ(out.str(), "");
    // The eight bytes that open every PNG file. A run that wrote text under the .png name would
    // fail here.
    EXPECT_EQ(read(file).substr(0, 8), "\x89PNG\r\n\x1a\n");
    ASSERT_EQ(run({"keymenu", "--format=html", "--out=" + (dir / "k.html").string()}), 0);
    EXPECT_EQ(read(dir / "k.html").rfind("<!DOCTYPE html>", 0), 0u);
}

TEST_F(Command, RecordsTheSameFilesOnEveryRun) {
    // Both formats record the run over time. The waits in the keys count on the virtual clock, so
    // the times in the files must not depend on how fast the test runs.
    for (const char* format : {"cast", "apng"}) {
        std::string files[2];
        for (std::string& f : files) {
            // Both runs write to the same path, so each file is read into `files` before the next
            // run replaces it.
            fs::path file = dir / (std::string("keymenu.") + format);
            ASSERT_EQ(run({"keymenu", "--keys", "<Down> <wait 500> x <wait 250> <F1>", "--format",
                           format, "--out", file.string()}),
                      0)
                << err.str();
            EXPECT_EQ(out.str(), "");
            f = read(file);
        }
        EXPECT_EQ(files[0], files[1]) << format;
        // Two empty files would be equal too, so equality alone proves nothing.
        EXPECT_FALSE(files[0].empty()) << format;
    }
}

TEST_F(Command, KeepsPicturesInPixelsOffTheTerminal) {
    // Rows of {the format, the refusal}; the others are for the terminal.
    using Case = TableCase<std::string, std::string>;
    const Case cases[] = {
        {"png",
         "snapshot: a PNG is not for the terminal: give --out FILE or redirect the output\n"},
        {"apng",
         "snapshot: an animated PNG is not for the terminal: give --out FILE or redirect "
         "the output\n"},
        {"cast", ""},
        {"text", ""},
    };
    for_each_row(cases, [&](const Case& k) {
        out.str("");
        err.str("");
        // Calls run_command directly because the fixture's run() does not pass the last argument,
        // which says that standard output is a terminal. The streams are therefore emptied by hand
        // above.
        int status = snapshot::run_command({"rowcol", "--format", k.input}, out, err, true);
        // An empty refusal in the row means the format is allowed: status 0 for cast and text, 2
        // for png and apng.
        EXPECT_EQ(status, k.expected.empty() ? 0 : 2);
        if (!k.expected.empty()) {
            EXPECT_EQ(err.str(), k.expected);
            EXPECT_EQ(out.str(), "");
        }
    });
}

TEST_F(Command, RefusesABadCommandLineAndWritesNothing) {
    struct Refusal {
        std::string message;  // how standard error starts
        // False where the command line itself reads well and the fault lies in the keys, the font
        // file or the length of the run.
        bool usage;           // and whether the usage follows
    };
    // Rows of {arguments, refusal}.
    using Case = TableCase<std::vector<std::string>, Refusal>;
    // Every row is run with this file as --out, so a picture written in spite of the refusal would
    // show up here.
    const std::string out_file = (dir / "picture").string();
    // keymenu's message changes with each key, a key every millisecond: a frame each.
    std::string many_frames;
    // The <= gives one round more than half the limit, with two keys in each. At the 2000 frames
    // the message names, that is 1001 rounds and 2002 keys, just past the limit.
    for (std::size_t i = 0; i <= snapshot::max_animated_frames / 2; ++i)
        many_frames += "a <wait 1> x <wait 1> ";
    const Case cases[] = {
        {{"keymenu", "--format", "apng", "--keys", many_frames},
         {"snapshot: an animated PNG holds at most 2000 frames, and this run makes more: end the "
          "keys sooner, or record the run with --format cast\n",
          false}},
        {{"keymenu", "--keys", "a <Foo> b"}, {"snapshot: unknown key <Foo> in --keys\n", false}},
        {{"keymenu", "--keys", "<F1"}, {"snapshot: unknown key <F1 in --keys\n", false}},
        {{"solitaire"}, {"snapshot: unknown program 'solitaire'", true}},
        {{"keymenu", "--format", "gif"}, {"snapshot: unknown format 'gif'\n", true}},
        {{"keymenu", "--colour"}, {"snapshot: unknown option --colour\n", true}},
        {{"keymenu", "--keys"}, {"snapshot: option --keys needs a value\n", true}},
        {{"keymenu", "--keys", "a", "--keys", "b"},
         {"snapshot: option --keys given twice\n", true}},
        {{"keymenu", "rowcol"}, {"snapshot: one program only", true}},
        {{"keymenu", "--trace=bogus"}, {"snapshot: unknown trace form 'bogus'\n", true}},
        {{"keymenu", "--trace", "--trace=summary"},
         {"snapshot: option --trace given twice\n", true}},
        {{"keymenu", "--trace-out"}, {"snapshot: option --trace-out needs a value\n", true}},
        {{"rowcol", "--calls", "0"},
         {"snapshot: --calls takes a number of calls from 1, not '0'\n", true}},
        {{"rowcol", "--calls=-3"},
         {"snapshot: --calls takes a number of calls from 1, not '-3'\n", true}},
        {{}, {"snapshot: which program? one of: rowcol frame frameinline keytest keymenu", true}},
        {{"keymenu", "--format", "png", "--font", (dir / "none.hex").string()},
         {"snapshot: cannot read the font file " + (dir / "none.hex").string() +
              ": No such file or directory\n",
          false}},
    };
    for_each_row(cases, [&](const Case& k) {
        // --out goes before the row's own arguments, because some rows end in an option that lacks
        // its value and would take "--out" as that value if it followed.
        std::vector<std::string> args = {"--out", out_file};
        args.insert(args.end(), k.input.begin(), k.input.end());
        EXPECT_EQ(run(args), 2);
        EXPECT_EQ(err.str().rfind(k.expected.message, 0), 0u) << err.str();
        // Compares two truths, so the usage must be there when the row says so and must be absent
        // when it does not.
        EXPECT_EQ(err.str().find("usage: snapshot PROGRAM") != std::string::npos, k.expected.usage)
            << err.str();
        // Holds for late refusals too, such as the run with too many frames. The rows share this
        // path, so a file left by one row would make the later ones fail as well.
        EXPECT_FALSE(fs::exists(out_file));
        EXPECT_EQ(out.str(), "");
    });
}

TEST_F(Command, HelpNamesTheProgramsTheFormatsAndTheKeys) {
    EXPECT_EQ(run({"--help"}), 0);
    // Pieces from different parts of the help: the usage line, the end of the list of programs,
    // the formats, the trace option and the keys.
    for (const char* part : {"usage: snapshot PROGRAM", "tris battleship grid",
                             "formats: text (the default) ansi html png", "--trace[=FORM]",
                             "summary", "<Ctrl+Break>"}) {
        EXPECT_NE(out.str().find(part), std::string::npos) << part << " in:\n" << out.str();
    }
    EXPECT_EQ(err.str(), "");
}

// NAME-snapshot, the tool of one program: its help, its usage and its messages speak of that
// program and of no other, and a program's name given to it is refused as such.
TEST_F(Command, TheToolOfOneProgramSpeaksOfItAlone) {
    // One piece of text per stream and row, which is why --help has two rows. An empty `out_has`
    // or `err_has` asks for nothing, since an empty string is found in any text.
    struct Said {
        int status;
        std::string out_has;  // in standard output
        std::string err_has;  // in standard error
        // Must not be empty: an empty string would be found at position 0 and the row would fail.
        std::string nowhere;  // in neither
    };
    // Rows of {arguments to keytest-snapshot, what it says}.
    const std::vector<TableCase<std::vector<std::string>, Said>> cases = {
        {{"--help"}, {0, "usage: keytest-snapshot [--keys KEYS]", "", "PROGRAM"}},
        {{"--help"}, {0, "The program keytest run on a virtual PC", "", "tris battleship"}},
        {{"keytest"},
         {2, "",
          "keytest-snapshot: this tool runs keytest alone and takes no program's name: "
          "'keytest'\nusage: keytest-snapshot [--keys",
          "one program only"}},
        {{"--keys", "a", "--format", "nope"},
         {2, "", "keytest-snapshot: unknown format 'nope'\nusage: keytest-snapshot [", "PROGRAM"}},
        {{"--keys", "a"}, {0, "", "keytest-snapshot: keytest waits for its next key", "PROGRAM"}},
    };
    for_each_row(cases, [&](const auto& k) {
        // Streams of the row's own, because run() and its streams serve the snapshot tool, not
        // run_program_command.
        std::ostringstream o, e;
        EXPECT_EQ(snapshot::run_program_command("keytest", k.input, o, e), k.expected.status)
            << e.str();
        EXPECT_NE(o.str().find(k.expected.out_has), std::string::npos) << o.str();
        EXPECT_NE(e.str().find(k.expected.err_has), std::string::npos) << e.str();
        EXPECT_EQ((o.str() + e.str()).find(k.expected.nowhere), std::string::npos)
            << o.str() << e.str();
    });
}

// The trace goes to standard error before the account of the run, or to its own file.
TEST_F(Command, WritesTheTraceInTheFormAsked) {
    // The account that closes standard error. With the trace on standard error it is the tail;
    // with --trace-out it is all there is.
    const std::string account =
        "snapshot: keytest waits for its next key, after 1 key\n"
        "snapshot: cursor at row 23, column 76, hidden\nsnapshot: no beeps\n";
    ASSERT_EQ(run({"keytest", "--keys", "a", "--trace"}), 0) << err.str();
    std::string e = err.str();
    EXPECT_EQ(e.rfind("; Every call of the program", 0), 0u) << e.substr(0, 200);
    EXPECT_NE(e.find("\n-- start --\nINT 10h AH=00h AL=03h "), std::string::npos);
    // The calls made after the first key was read stand under that key's heading, apart from those
    // of the start group.
    EXPECT_NE(e.find("\n-- key 1: 'a' 1E61h --\nINT 10h AH=02h BH=00h DH=17h DL=0Fh "),
              std::string::npos);
    EXPECT_EQ(e.substr(e.size() - account.size()), account);
    const std::string picture = out.str();
    // The trace goes beside the picture and does not replace it: standard output still has its 25
    // rows.
    EXPECT_EQ(std::count(picture.begin(), picture.end(), '\n'), 25);

    const fs::path file = dir / "keytest.summary";
    ASSERT_EQ(run({"keytest", "--keys", "a", "--trace=summary", "--trace-out", file.string()}), 0);
    EXPECT_EQ(err.str(), account);
    std::string summary = read(file);
    EXPECT_EQ(summary.rfind("-- start --  INT 10h AH=00h x1, AH=01h x1, ", 0), 0u) << summary;
    // The closing newline in the text searched for shows that the group's line ends there, with no
    // further service counted.
    EXPECT_NE(summary.find("\n-- key 1: 'a' 1E61h --  INT 10h AH=02h x62, AH=03h x61, "
                           "AH=09h x61; INT 16h x1\n"),
              std::string::npos)
        << summary;

    // A trace file alone asks for the full trace; json is one object a line.
    ASSERT_EQ(run({"rowcol", "--trace-out", file.string()}), 0);
    // The same file held the summary a moment ago. There the start heading goes on with the counts
    // on its line, so finding it with a newline on both sides shows that the full trace has
    // replaced the summary.
    EXPECT_NE(read(file).find("\n-- start --\n"), std::string::npos);
    ASSERT_EQ(run({"rowcol", "--keys", "<Esc>", "--trace=json"}), 0);
    std::istringstream lines(err.str());
    int objects = 0;
    // Reads up to the first line of the account, which begins with "snapshot: " and is no JSON, or
    // to the end of the text.
    for (std::string line; std::getline(lines, line) && line.rfind("snapshot: ", 0) != 0;) {
        EXPECT_EQ(line.front(), '{') << line;
        EXPECT_EQ(line.back(), '}') << line;
        ++objects;
    }
    // Makes sure the loop had lines to check; with none, it would pass without testing anything.
    EXPECT_GT(objects, 2);
    // The call that ends the program, with its exit status in AL: 1Bh is 27, the status reported
    // for rowcol after <Esc>.
    EXPECT_NE(err.str().find("\"function\":\"AH=4Ch\",\"passed\":\"AL=1Bh\""), std::string::npos);
}

// The page holds the screen of each group, the last one shown, and the trace beside them with
// a button per group that shows its screen.
TEST_F(Command, TheHtmlPageShowsTheScreenOfEachGroupOfTheTrace) {
    // Two keys make three groups: 0 for the start, 1 after the 'a' and 2 after <F1>.
    ASSERT_EQ(run({"keytest", "--keys", "a <F1>", "--format", "html", "--trace=summary"}), 0);
    const std::string page = out.str();
    for (int g = 0; g < 3; ++g) {
        std::string id = std::to_string(g);
        std::string screen = "<pre class=\"screen\" id=\"screen-" + id + "\"";
        std::size_t at = page.find(screen);
        ASSERT_NE(at, std::string::npos) << screen;
        // " hidden" is seven characters and would follow the closing quote of the id. Screens 0
        // and 1 must have it and screen 2 must not, so the page opens on the last screen.
        EXPECT_EQ(page.compare(at + screen.size(), 7, " hidden") == 0, g < 2) << screen;
        EXPECT_NE(page.find("<button type=\"button\" data-group=\"" + id + "\">"),
                  std::string::npos)
            << id;
    }
    // No fourth screen: the groups end with the last key read.
    EXPECT_EQ(page.find("id=\"screen-3\""), std::string::npos);
    // The key's name is escaped for HTML, and the whole summary line is the button's text, up to
    // its closing tag.
    EXPECT_NE(page.find("&lt;F1&gt; 3B00h --  INT 10h AH=02h x55, AH=03h x54, AH=09h x54; "
                        "INT 16h x1</button>"),
              std::string::npos);
    // The screen after the 'a' shows its message; the start screen its prompt.
    std::size_t after_a = page.find("id=\"screen-1\""), after_f1 = page.find("id=\"screen-2\"");
    // Each character of the screen has its own span, so the word cannot be searched for as plain
    // text; its first three letters are enough.
    std::string minuscola =
        "<span class=\"f15 b1\">M</span><span class=\"f15 b1\">i</span>"
        "<span class=\"f15 b1\">n</span>";
    std::size_t shown = page.find(minuscola, after_a);
    // The search starts at screen 1, so a match before screen 2 lies within screen 1. If there is
    // none, `shown` is npos, the largest value, and the check fails. The loop above has already
    // made sure that both screens exist.
    EXPECT_LT(shown, after_f1);
}

// Fonts in the .hex form written for the test.
class FontFile : public Command {
  protected:
    std::string write(const std::string& text) {
        fs::path p = dir / "font.hex";
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the path is returned. A second call in the same test replaces the file.
        std::ofstream(p) << text;
        return p.string();
    }
};

TEST_F(FontFile, UsesNarrowGlyphsSqueezesWideOnesAndBoxesMissingOnes) {
    // │ 16 wide with columns 0-1 and 14-15 lit on row 8; ─ twice with a wrong length.
    const std::string wide_row_8 = std::string(32, '0') + "C003" + std::string(28, '0');
    // An 8-wide glyph has 32 digits and a 16-wide one 64. The two lines for 2500 have 65 and 30,
    // so neither fits, and together with the junk line they must be skipped without failing the
    // load.
    auto font =
        textscreen::picture::load_font(write("0041:0000000018242442427E424242420000\n"
                                             "2502:" +
                                             wide_row_8 +
                                             "\n"
                                             "2500:" +
                                             wide_row_8 +
                                             "0\n"
                                             "2500:" +
                                             std::string(30, '0') +
                                             "\n"
                                             "junk line\n"));
    ASSERT_TRUE(font) << font.why();
    // Glyphs are indexed by their code page 437 number, then by row. Two digits make a row, so row
    // 5 of the A is the sixth pair, 24.
    EXPECT_EQ(font->glyphs['A'][5], 0x24);
    // C003 is 11 00 00 00 00 00 00 11 in pairs of columns. Each pair with a lit pixel gives one
    // lit pixel: 10000001, or 81h.
    EXPECT_EQ(font->glyphs[0xB3][8], 0x81);  // │ squeezed: pairs ORed
    EXPECT_EQ(font->squeezed, 1);
    // Only A and │ were read, so the other 254 of the 256 characters count as missing.
    EXPECT_EQ(font->missing, 256 - 2);       // the broken ─ lines are skipped
    // Row 2 is the top edge, 01111110, and row 3 below it has just the two sides, 01000010.
    EXPECT_EQ(font->glyphs[0xC4][2], 0x7E);  // a hollow box
    EXPECT_EQ(font->glyphs[0xC4][3], 0x42);
}

// Missing glyphs are normally replaced by boxes, but a file that gives not one usable glyph is an
// error, not a font made of boxes.
TEST_F(FontFile, OneWithoutAnyGlyphIsRefused) {
    auto font = textscreen::picture::load_font(write("not a font\n"));
    EXPECT_FALSE(font);
    EXPECT_NE(font.why().find("holds no glyph of code page 437"), std::string::npos) << font.why();
}

TEST(Unifont, HoldsEveryGlyphEightPixelsWideAndIsTheBuiltInFont) {
    auto font = textscreen::picture::load_font(UNIFONT_PATH);
    ASSERT_TRUE(font) << font.why();
    EXPECT_EQ(font->missing, 0);
    EXPECT_EQ(font->squeezed, 0);
    // Character 0 must look like a space, so a screen cell holding 0 is drawn blank and not as a
    // box.
    EXPECT_EQ(font->glyphs[0], font->glyphs[' ']);
    // Ties the built-in font to the file: changing the glyphs of one without the other fails here.
    EXPECT_EQ(font->glyphs, textscreen::picture::builtin_font().glyphs);
}

}  // namespace
