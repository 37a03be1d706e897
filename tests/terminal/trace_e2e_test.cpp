// The trace that a real binary writes where TEXTMODE_TRACE names a file: the same calls in the
// same order as the same program with the same keys on the virtual PC, and a file opened
// safely.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "keytest.hpp"
#include "pty_session.hpp"
#include "scratch_folder.hpp"
#include "textscreen/keys.hpp"
#include "trace/trace_text.hpp"
#include "trace/tracing_firmware.hpp"
#include "virtual/virtual_pc.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr Millis kWait = 5000ms;

class TraceFile : public ::testing::Test {
  protected:
    ScratchFolder scratch_;
    const fs::path& dir_ = scratch_.path();
};

TEST_F(TraceFile, KeytestOnTheTerminalMakesTheCallsOfTheVirtualPc) {
    const fs::path file = dir_ / "keytest.trace";
    {
        PtySession s({BIN_DIR "/keytest"}, 25, 80, {{"TEXTMODE_TRACE", file.string()}});
        auto type = [&](std::string_view bytes, std::string_view shown) {
            s.send(bytes);
            EXPECT_TRUE(s.wait_until(
                [&] { return s.row_text(23).find(shown) != std::string::npos; }, kWait))
                << s.screen_text();
        };
        ASSERT_TRUE(s.wait_for_text(0, "                          Collaudo", kWait));
        type("a", "Minuscola ~a~");
        type("\x1bOP", "Funzione <F1>");
        type("\x1b", "Hai premuto ~Esc~");
        s.send("x");
        EXPECT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(0x78));
    }

    textscreen::VirtualPc pc;
    pc.press({0x1E61, textscreen::keys::f1, textscreen::keys::esc, 0x2D78});
    textscreen::trace::Recording recording;
    textscreen::trace::TracingFirmware tracer(pc, recording);
    pc.run(keytest::run, &tracer);
    std::string expected = textscreen::trace::full_text(recording.calls);

    std::string written = file_contents(file);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected)
        << "the first difference at byte "
        << std::mismatch(written.begin(), written.end(), expected.begin(), expected.end()).first -
               written.begin();
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A symbolic link where the file should be is never followed: the program refuses to start
// and the file it points to stays as it was.
TEST_F(TraceFile, ASymbolicLinkIsRefused) {
    const fs::path target = dir_ / "precious";
    std::ofstream(target) << "keep me\n";
    const fs::path link = dir_ / "keytest.trace";
    fs::create_symlink(target, link);
    PtySession s({BIN_DIR "/keytest"}, 25, 80, {{"TEXTMODE_TRACE", link.string()}});
    EXPECT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(1));
    EXPECT_NE(s.raw_output().find("keytest: cannot write the trace to " + link.string()),
              std::string::npos)
        << s.raw_output();
    EXPECT_EQ(file_contents(target), "keep me\n");
}

}  // namespace
}  // namespace e2e
