// The starter that ./run new writes, built for Windows by the guide's commands
// (build_starter_windows.sh: with the package's toolchain file, and a copy with the checkout's)
// and run under Wine in a pseudo-terminal,
// as Wine's console shows a program on a terminal: its picture is the one its snapshot tool
// wrote for the same keys, cell by cell, and Esc ends it with status 27. Run by
// tests/harness/support/with_wine.sh, which gives it a Wine prefix of its own.
#include <gtest/gtest.h>

#include <termios.h>

#include <string>

#include "golden_terminal.hpp"
#include "pty_session.hpp"
#include "virtual/screen_file.hpp"

namespace e2e {
namespace {

class StarterOnWindows : public ::testing::TestWithParam<const char*> {};

TEST_P(StarterOnWindows, ShowsItsPictureNamesAKeyAndEndsOnEsc) {
    const std::string work = STARTER_WORK_DIR;
    auto screen = textscreen::virtual_pc::read_screen_file(work + "/hello.screen");
    ASSERT_TRUE(screen) << screen.why();

    PtySession s({WINE, work + "/" + GetParam() + "/build-windows/hello.exe"});
    ASSERT_TRUE(s.wait_for_text(0, "hello: each key is named, Esc ends", kWait))
        << s.terminal().screen_text();
    // Wine's console takes the terminal's keys one by one once it has turned off the terminal's
    // line input and echo, which it may do just after the first picture.
    ASSERT_TRUE(
        s.wait_until([&] { return (s.termios_now().c_lflag & (ICANON | ECHO)) == 0; }, kWait));
    s.send("a");
    ASSERT_TRUE(s.wait_for_text(12, "key 1E61  a", kWait)) << s.terminal().screen_text();
    s.send("\r");
    ASSERT_TRUE(s.wait_for_text(12, "key 1C0D  Enter", kWait)) << s.terminal().screen_text();
    // The picture after "a <Enter>", cell by cell, as hello-snapshot wrote it (the console's
    // light grey on black as the terminal's default colours).
    auto differences = [&] { return golden_differences(s, *screen, DefaultColours::console); };
    EXPECT_TRUE(s.wait_until([&] { return differences().empty(); }, kWait)) << differences();

    s.send("\x1b");
    auto end = s.wait_exit(kWait);
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, ExitStatus::exited_with(27));
}

INSTANTIATE_TEST_SUITE_P(Builds, StarterOnWindows,
                         ::testing::Values("hello", "hello-windows-checkout"));

}  // namespace
}  // namespace e2e
