// A teacher's check: --format screen writes what --expect reads back, and --expect names what
// differs, with its status: 0 the same run, 1 a difference, 2 a bad file, bad keys, or a picture
// or a trace asked for beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli.hpp"
#include "scratch_folder.hpp"
#include "screen_check.hpp"
#include "table_case.hpp"

namespace fs = std::filesystem;

namespace {

class ScreenCheck : public ::testing::Test {
  protected:
    int run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return snapshot::run_command(args, out, err);
    }
    // keymenu after a refused key: a message in bright white on red, one beep.
    std::string screen_of_keymenu() {
        EXPECT_EQ(run({"keymenu", "--keys", "x", "--format", "screen"}), 0) << err.str();
        return out.str();
    }
    fs::path write(const std::string& text) {
        fs::path p = scratch.path() / "expected.screen";
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // The text with line `number` (from 1) changed by `edit`.
    template <class Edit>
    static std::string with_line(const std::string& text, int number, Edit edit) {
        std::istringstream in(text);
        std::string out;
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            if (++n == number) edit(line);
            out += line + "\n";
        }
        return out;
    }

    ScratchFolder scratch;
    std::ostringstream out, err;
};

TEST_F(ScreenCheck, TheProgramsOwnScreenPasses) {
    std::string screen = screen_of_keymenu();
    EXPECT_NE(screen.find("\nstatus waiting\nbeeps 1\n"), std::string::npos) << screen;
    EXPECT_EQ(run({"keymenu", "--keys", "x", "--expect", write(screen).string()}), 0)
        << out.str() << err.str();
    EXPECT_EQ(out.str(), "");
    // Without the lines of the end and the beeps, neither is checked.
    std::string bare = screen.substr(0, screen.find("status "));
    EXPECT_EQ(run({"keymenu", "--keys", "x", "--expect", write(bare).string()}), 0) << out.str();
}

TEST_F(ScreenCheck, OneAttributeChangedNamesThatCell) {
    // Row 12 of the attributes (line 41): the message's first cell, (12, 15), in 1E for 4F.
    std::string screen = screen_of_keymenu();
    std::string changed = with_line(screen, 41, [](std::string& line) { line[3 + 15] = 'c'; });
    ASSERT_NE(changed, screen);
    EXPECT_EQ(run({"keymenu", "--keys", "x", "--expect", write(changed).string()}), 1);
    const std::string report = out.str();
    EXPECT_NE(report.find("row 12:\n"), std::string::npos) << report;
    EXPECT_NE(report.find("(12, 15): expected ' ' 20 in 1E yellow on blue, actual ' ' 20 in 4F "
                          "bright white on red"),
              std::string::npos)
        << report;
    // The mark stands under that cell alone: "  expected |" before the cells.
    EXPECT_NE(report.find("\n" + std::string(12 + 15, ' ') + "^\n"), std::string::npos) << report;
}

TEST_F(ScreenCheck, TheEndAndTheBeepsAreChecked) {
    using Case = TableCase<std::string, std::string>;
    const Case cases[] = {
        {"status 27\nbeeps 1\n",
         "the program: expected it ended with status 27, it waits for its next key\n"},
        {"status waiting\nbeeps 0\n", "beeps: expected 0, actual 1\n"},
    };
    std::string screen = screen_of_keymenu();
    std::string bare = screen.substr(0, screen.find("status "));
    for_each_row(cases, [&](const Case& k) {
        EXPECT_EQ(run({"keymenu", "--keys", "x", "--expect", write(bare + k.input).string()}), 1);
        EXPECT_EQ(out.str(), "keymenu differs from " +
                                 (scratch.path() / "expected.screen").string() + ":\n" +
                                 k.expected);
    });
}

TEST_F(ScreenCheck, AMalformedFileGivesItsLineAndColumn) {
    // Rows of {the line changed and how, where the fault is said to be}.
    struct Edit {
        int line;
        std::string (*edit)(std::string);
    };
    using Case = TableCase<Edit, std::string>;
    const Case cases[] = {
        {{1, [](std::string) { return std::string("cursor here"); }}, "line 1, column 1: "},
        {{10, [](std::string l) { return l.substr(0, l.size() - 2) + "|"; }},
         "line 10, column 1: row 7 holds 79 cells"},
        {{5, [](std::string l) { return l.replace(3 + 7, 1, "\xE2\x82\xAC"); }},  // €
         "line 5, column 11: row 2 column 7 holds a character outside code page 437"},
        {{45, [](std::string l) { return l.replace(3 + 79, 1, "Z"); }},
         "line 45, column 83: row 16 column 79 has an attribute symbol missing"},
        {{54, [](std::string) { return std::string("status soon"); }}, "line 54, column 8: "},
    };
    const std::string screen = screen_of_keymenu();
    for_each_row(cases, [&](const Case& k) {
        std::string bad =
            with_line(screen, k.input.line, [&](std::string& l) { l = k.input.edit(l); });
        EXPECT_EQ(run({"keymenu", "--keys", "x", "--expect", write(bad).string()}), 2);
        EXPECT_NE(err.str().find("expected.screen: " + k.expected), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "");
    });
    // Bad keys are refused as for a picture.
    EXPECT_EQ(run({"keymenu", "--keys", "<Nope>", "--expect", write(screen).string()}), 2);
}

// Every word of the cursor line and of the lines after the screen is read, and each number within
// its range: a file that says anything else is a bad file, never "the same" or "different".
TEST_F(ScreenCheck, AWordMoreOrANumberOutOfRangeIsABadFile) {
    // keymenu after "x": line 1 "cursor 12 69 shape 20 00 hidden", 54 "status waiting", 55
    // "beeps 1". Rows of {the line and what it becomes, where the fault is and why}.
    using Case = TableCase<std::pair<int, std::string>, std::string>;
    const Case cases[] = {
        {{1, "cursor 12 69 shape 20 00 visible"},
         "line 1, column 26: shape 20 00 is a hidden cursor"},
        {{1, "cursor 12 69 shape 20 00 hidden, as before"},
         "line 1, column 26: the cursor is 'visible' or 'hidden', not 'hidden,'"},
        {{1, "cursor 12 69 shape 20 00 hidden as before"}, "line 1, column 33: "},
        {{54, "status 4294967296"}, "line 54, column 8: the status is 'waiting' or 0 to 255"},
        {{54, "status 256"}, "line 54, column 8: "},
        {{54, "status -1"}, "line 54, column 8: "},
        {{54, "status waiting still"}, "line 54, column 16: the line ends after its number"},
        {{55, "beeps 4294967297"}, "line 55, column 7: the beeps are 0 to 1000000, not"},
        {{55, "beeps -1"}, "line 55, column 7: "},
        {{55, "beeps 1000001"}, "line 55, column 7: "},
        {{55, "beeps 1 beep"}, "line 55, column 9: "},
        {{55, "status waiting"}, "line 55, column 1: a second 'status' line"},
    };
    const std::string screen = screen_of_keymenu();
    for_each_row(cases, [&](const Case& k) {
        std::string bad =
            with_line(screen, k.input.first, [&](std::string& l) { l = k.input.second; });
        EXPECT_EQ(run({"keymenu", "--keys", "x", "--expect", write(bad).string()}), 2) << out.str();
        EXPECT_NE(err.str().find("expected.screen: " + k.expected), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "");
    });
}

// Where the cursor is hidden its place cannot be seen: an expected hidden cursor anywhere agrees
// with the program's hidden one; a shown one is checked where it stands.
TEST_F(ScreenCheck, AHiddenCursorIsCheckedOnlyAsHidden) {
    // Rows of {the cursor line expected (keymenu's own: "cursor 12 69 shape 20 00 hidden"), the
    // check's status}.
    using Case = TableCase<std::string, int>;
    const Case cases[] = {
        {"cursor 12 69 shape 20 00 hidden", 0}, {"cursor 0 0 shape 20 00 hidden", 0},
        {"cursor 0 46 shape 20 07 hidden", 0},  {"cursor 12 69 shape 06 07 visible", 1},
        {"cursor 0 0 shape 06 07 visible", 1},
    };
    const std::string screen = screen_of_keymenu();
    for_each_row(cases, [&](const Case& k) {
        std::string expected = with_line(screen, 1, [&](std::string& l) { l = k.input; });
        EXPECT_EQ(run({"keymenu", "--keys", "x", "--expect", write(expected).string()}), k.expected)
            << out.str() << err.str();
    });
}

// A screen of every attribute, as a table of them draws it, and what the run came to: the file
// written is read back as the same run.
TEST(ScreenFileOfARun, EveryAttributeAndTheEndReadBack) {
    snapshot::Snapshot s;
    s.video.set_mode();
    for (int a = 0; a < 256; ++a)
        s.video.cells[a / 16][a % 16 * 5] = {0xDB, static_cast<std::uint8_t>(a)};
    s.ended = true;
    s.status = 200;
    s.beeps = {0, 0, 1};
    const std::string text = snapshot::screen_file(s);
    textscreen::virtual_pc::ScreenFault fault;
    auto run = snapshot::parse_expected_run(text, &fault);
    ASSERT_TRUE(run) << fault.text() << "\n" << text;
    EXPECT_EQ(run->status, 200);
    EXPECT_EQ(run->beeps, 3u);
    EXPECT_EQ(snapshot::run_differences(*run, s), "");
}

// The file's own bytes in a fault reach the terminal escaped, as every name in a message does: a
// legend entry that is an escape sequence never retitles the window.
TEST_F(ScreenCheck, AFaultShowsTheFilesBytesEscaped) {
    // Line 28 is the attribute legend.
    std::string bad =
        with_line(screen_of_keymenu(), 28, [](std::string& line) { line += " \x1b]0;PWNED\x07"; });
    EXPECT_EQ(run({"keymenu", "--keys", "x", "--expect", write(bad).string()}), 2);
    EXPECT_NE(err.str().find("bad legend entry '\\x1b]0;PWNED\\x07'"), std::string::npos)
        << err.str();
    EXPECT_EQ(err.str().find('\x1b'), std::string::npos);
    EXPECT_EQ(err.str().find('\x07'), std::string::npos);
}

// A check writes no picture and no trace: asked for one beside it, it refuses with one line and
// writes nothing, before it reads the expected screen.
TEST_F(ScreenCheck, RefusesAPictureOrATraceBesideIt) {
    const std::string file = (scratch.path() / "written").string();
    const std::string expect = (scratch.path() / "none.screen").string();
    // Rows of {the options beside --expect, the option named}.
    using Case = TableCase<std::vector<std::string>, std::string>;
    const Case cases[] = {
        {{"--out", file}, "--out"},
        {{"--format", "png", "--out=" + file}, "--out"},
        {{"--trace-out", file}, "--trace-out"},
        {{"--trace"}, "--trace"},
        {{"--trace=summary"}, "--trace"},
        {{"--trace=json", "--out", file}, "--out"},
        {{"--format", "html"}, "--format"},
        {{"--format", "cast"}, "--format"},
        {{"--format", "apng", "--font", file}, "--format"},
        {{"--font", file}, "--font"},
    };
    for_each_row(cases, [&](const Case& k) {
        std::vector<std::string> args = {"keymenu", "--keys", "x", "--expect", expect};
        args.insert(args.end(), k.input.begin(), k.input.end());
        EXPECT_EQ(run(args), 2);
        EXPECT_EQ(err.str(),
                  "snapshot: --expect checks the screen and writes no picture or trace: not with " +
                      k.expected + "\n");
        EXPECT_EQ(out.str(), "");
        EXPECT_FALSE(fs::exists(file));
    });
    // Nor is the screen of another moment than where the run waits or ends.
    EXPECT_EQ(run({"keymenu", "--calls", "3", "--expect", expect}), 2);
    EXPECT_EQ(
        err.str(),
        "snapshot: --expect checks the screen where the run waits or ends: not with --calls\n");
}

// The expected screen is read as only a regular file of a screen file's size: a FIFO is never
// waited for, a device never read without end.
TEST_F(ScreenCheck, OnlyARegularFileIsRead) {
    const fs::path fifo = scratch.path() / "fifo.screen";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    using Case = TableCase<std::string, const char*>;
    const Case cases[] = {
        {fifo.string(), "Not a regular file"},
        {"/dev/zero", "Not a regular file"},
        {scratch.path().string(), "Is a directory"},
    };
    for_each_row(cases, [&](const Case& k) {
        EXPECT_EQ(run({"keymenu", "--keys", "x", "--expect", k.input}), 2);
        EXPECT_NE(err.str().find(k.expected), std::string::npos) << err.str();
    });
}

}  // namespace
