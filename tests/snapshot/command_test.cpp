// The command line: what a run reports, and the refusals, after which nothing is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli.hpp"
#include "picture.hpp"
#include "snapshot.hpp"
#include "table_case.hpp"

namespace fs = std::filesystem;

namespace {

class Command : public ::testing::Test {
  protected:
    Command() {
        dir =
            fs::temp_directory_path() /
            ("snapshot_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    ~Command() override { fs::remove_all(dir); }

    int run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return snapshot::run_command(args, out, err);
    }
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir;
    std::ostringstream out, err;
};

TEST_F(Command, ReportsTheCursorTheBeepsAndTheExitStatus) {
    // Rows of {args, report}.
    using Case = TableCase<std::vector<std::string>, std::vector<std::string>>;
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
        {{"--keys", "<Esc>", "rowcol"},
         {"snapshot: rowcol ended with exit status 27, after 1 key",
          "snapshot: cursor at row 10, column 60, hidden", "snapshot: no beeps"}},
    };
    for_each_row(cases, [&](const Case& k) {
        EXPECT_EQ(run(k.input), 0) << err.str();
        std::string report;
        for (const std::string& line : k.expected)
            report += line + "\n";
        EXPECT_EQ(err.str(), report);
        const std::string text = out.str();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
    });
}

TEST_F(Command, WritesThePictureToTheFileGiven) {
    fs::path file = dir / "keymenu.png";
    ASSERT_EQ(run({"keymenu", "--keys", "x", "--format", "png", "--out", file.string()}), 0)
        << err.str();
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(read(file).substr(0, 8), "\x89PNG\r\n\x1a\n");
    ASSERT_EQ(run({"keymenu", "--format=html", "--out=" + (dir / "k.html").string()}), 0);
    EXPECT_EQ(read(dir / "k.html").rfind("<!DOCTYPE html>", 0), 0u);
}

TEST_F(Command, RefusesABadCommandLineAndWritesNothing) {
    struct Refusal {
        std::string message;  // how standard error starts
        bool usage;           // and whether the usage follows
    };
    // Rows of {arguments, refusal}.
    using Case = TableCase<std::vector<std::string>, Refusal>;
    const std::string out_file = (dir / "picture").string();
    const Case cases[] = {
        {{"keymenu", "--keys", "a <Foo> b"}, {"snapshot: unknown key <Foo> in --keys\n", false}},
        {{"keymenu", "--keys", "<F1"}, {"snapshot: unknown key <F1 in --keys\n", false}},
        {{"solitaire"}, {"snapshot: unknown program 'solitaire'", true}},
        {{"keymenu", "--format", "gif"}, {"snapshot: unknown format 'gif'\n", true}},
        {{"keymenu", "--colour"}, {"snapshot: unknown option --colour\n", true}},
        {{"keymenu", "--keys"}, {"snapshot: option --keys needs a value\n", true}},
        {{"keymenu", "--keys", "a", "--keys", "b"},
         {"snapshot: option --keys given twice\n", true}},
        {{"keymenu", "rowcol"}, {"snapshot: one program only", true}},
        {{}, {"snapshot: which program? one of: rowcol frame frameinline keytest keymenu", true}},
        {{"keymenu", "--format", "png", "--font", (dir / "none.hex").string()},
         {"snapshot: cannot read the font file " + (dir / "none.hex").string() +
              ": No such file or directory\n",
          false}},
    };
    for_each_row(cases, [&](const Case& k) {
        std::vector<std::string> args = {"--out", out_file};
        args.insert(args.end(), k.input.begin(), k.input.end());
        EXPECT_EQ(run(args), 2);
        EXPECT_EQ(err.str().rfind(k.expected.message, 0), 0u) << err.str();
        EXPECT_EQ(err.str().find("usage: snapshot PROGRAM") != std::string::npos, k.expected.usage)
            << err.str();
        EXPECT_FALSE(fs::exists(out_file));
        EXPECT_EQ(out.str(), "");
    });
}

TEST_F(Command, HelpNamesTheProgramsAndTheKeys) {
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out.str().find("usage: snapshot PROGRAM"), std::string::npos);
    EXPECT_NE(out.str().find("tris battleship grid"), std::string::npos);
    EXPECT_EQ(err.str(), "");
}

// Fonts in the .hex form written for the test.
class FontFile : public Command {
  protected:
    std::string write(const std::string& text) {
        fs::path p = dir / "font.hex";
        std::ofstream(p) << text;
        return p.string();
    }
};

TEST_F(FontFile, UsesNarrowGlyphsSqueezesWideOnesAndBoxesMissingOnes) {
    std::string error;
    // │ 16 wide with columns 0-1 and 14-15 lit on row 8; ─ twice with a wrong length.
    const std::string wide_row_8 = std::string(32, '0') + "C003" + std::string(28, '0');
    auto font = snapshot::load_font(write("0041:0000000018242442427E424242420000\n"
                                          "2502:" +
                                          wide_row_8 +
                                          "\n"
                                          "2500:" +
                                          wide_row_8 +
                                          "0\n"
                                          "2500:" +
                                          std::string(30, '0') +
                                          "\n"
                                          "junk line\n"),
                                    &error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->glyphs['A'][5], 0x24);
    EXPECT_EQ(font->glyphs[0xB3][8], 0x81);  // │ squeezed: pairs ORed
    EXPECT_EQ(font->squeezed, 1);
    EXPECT_EQ(font->missing, 256 - 2);       // the broken ─ lines are skipped
    EXPECT_EQ(font->glyphs[0xC4][2], 0x7E);  // a hollow box
    EXPECT_EQ(font->glyphs[0xC4][3], 0x42);
}

TEST_F(FontFile, OneWithoutAnyGlyphIsRefused) {
    std::string error;
    EXPECT_FALSE(snapshot::load_font(write("not a font\n"), &error));
    EXPECT_NE(error.find("holds no glyph of code page 437"), std::string::npos) << error;
}

TEST(Unifont, HoldsEveryGlyphEightPixelsWide) {
    std::string error;
    auto font = snapshot::load_font(snapshot::default_font_path, &error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->missing, 0);
    EXPECT_EQ(font->squeezed, 0);
    EXPECT_EQ(font->glyphs[0], font->glyphs[' ']);
}

}  // namespace
