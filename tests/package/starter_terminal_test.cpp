// The starter that ./run new writes, built outside this tree against the installed library (by
// build_starter.sh: once with find_package, once with a Makefile through pkg-config), run in a
// pseudo-terminal: its picture is the one its snapshot tool wrote, a key is named, and Esc ends
// it with status 27 and the terminal handed back.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "golden_terminal.hpp"
#include "pty_session.hpp"
#include "virtual/screen_file.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;

class Starter : public ::testing::TestWithParam<const char*> {};

TEST_P(Starter, ShowsItsPictureNamesAKeyAndEndsOnEsc) {
    const std::string work = STARTER_WORK_DIR;
    auto screen = textscreen::virtual_pc::read_screen_file(work + "/hello.screen");
    ASSERT_TRUE(screen) << screen.why();

    PtySession s({work + "/hello/" + GetParam() + "/hello"});
    ASSERT_TRUE(s.wait_for_text(0, "hello: each key is named, Esc ends", kWait))
        << s.terminal().screen_text();
    s.send("a");
    ASSERT_TRUE(s.wait_for_text(12, "key 1E61  a", kWait)) << s.terminal().screen_text();
    s.send("\r");
    ASSERT_TRUE(s.wait_for_text(12, "key 1C0D  Enter", kWait)) << s.terminal().screen_text();
    // The picture after "a <Enter>", cell by cell, as hello-snapshot wrote it.
    EXPECT_EQ(golden_differences(s, *screen), "") << s.terminal().screen_text();

    s.send("\x1b");
    auto end = s.wait_exit(kWait);
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, ExitStatus::exited_with(27));
    EXPECT_EQ(termios_differences(s.termios_at_start(), s.termios_now()), "");
    CursorState c = s.terminal().cursor();
    EXPECT_TRUE(c.visible);
    EXPECT_EQ(c.row, 23);
    EXPECT_EQ(c.col, 0);
    EXPECT_NE(s.terminal().row_text(0).find("hello: each key is named"), std::string::npos)
        << "the picture is gone:\n"
        << s.terminal().screen_text();
}

INSTANTIATE_TEST_SUITE_P(Builds, Starter, ::testing::Values("build", "make"));

}  // namespace
}  // namespace e2e
