// The trace that a real binary writes where TEXTMODE_TRACE names a file: the same calls in the
// same order as the same program with the same keys on the virtual PC, and a file opened
// safely.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "keytest.hpp"
#include "path_cases.hpp"
#include "pty_session.hpp"
#include "scratch_folder.hpp"
#include "small_file_system.hpp"
#include "table_case.hpp"
#include "textscreen/keys.hpp"
#include "trace/trace_text.hpp"
#include "trace/tracing_firmware.hpp"
#include "virtual/virtual_pc.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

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
            EXPECT_TRUE(s.wait_for_text(23, shown, kWait)) << s.terminal().screen_text();
        };
        ASSERT_TRUE(s.wait_for_text(0, "                          Collaudo", kWait));
        type("a", "Minuscola ~a~");
        type("\x1bOP", "Funzione <F1>");
        type("\x1b", "Hai premuto ~Esc~");
        s.send("x");
        EXPECT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(0x78));
    }

    textscreen::virtual_pc::VirtualPc pc;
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

// Where the trace cannot go, the program refuses to start with one line and status 1, and
// nothing that was there changes. Rows of {TEXTMODE_TRACE under a folder of path cases, the
// reason}.
TEST_F(TraceFile, APathThatIsNotARegularFileOrGoesThroughALinkIsRefused) {
    make_path_cases(dir_);
    using Case = TableCase<std::string, std::string>;
    const Case cases[] = {
        {"link", "A symbolic link"},
        {"dangling", "A symbolic link"},
        {"sublink/victim", "A symbolic link in the path"},
        {"sublink/new.trace", "A symbolic link in the path"},
        {"dir", "Is a directory"},
        {"missing/new.trace", "No such file or directory"},
    };
    for_each_row(cases, [&](const Case& k) {
        const fs::path path = dir_ / k.input;
        PtySession s({BIN_DIR "/keytest"}, 25, 80, {{"TEXTMODE_TRACE", path.string()}});
        EXPECT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(1));
        EXPECT_NE(s.raw_output().find("keytest: cannot write the trace to " + path.string() + ": " +
                                      k.expected + "\r\n"),
                  std::string::npos)
            << s.raw_output();
    });
    EXPECT_EQ(file_contents(dir_ / "victim"), "keep me\n");
    EXPECT_EQ(file_contents(dir_ / "sub" / "victim"), "keep me\n");
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
    EXPECT_FALSE(fs::exists(dir_ / "sub" / "new.trace"));
}

// Every way the trace's writing fails. Refused at the start (status 1, one line, nothing
// written anywhere); or, once the program runs, the trace stopped with one line on standard error
// after the terminal is handed back, the program going on to its end on its keys. Rows of {what,
// its line}.
TEST_F(TraceFile, AnOutputThatFailsStopsTheTraceWithOneLine) {
    struct Failure {
        std::string path;              // TEXTMODE_TRACE, under the folder
        PtySession::Env env;           // more settings
        bool refused;                  // the program never starts
        std::string line;              // on standard error
        std::string trace_end;         // how the trace ends, where it goes on
        bool needs_small_file_system;  // the trace's folder holds 64 KB
        PtyOptions options;            // the program's streams and limits
    };
    const std::string own_comm = "/proc/" + std::to_string(::getpid()) + "/comm";
    const std::string own_name = file_contents(own_comm);
    PtyOptions stdout_into, file_size_limited;
    stdout_into.stdout_file = (dir_ / "s.txt").string();
    file_size_limited.file_size_limit = 64 * 1024;
    const fs::path full = dir_ / "full";
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir_ / "fifo-read").c_str(), 0600), 0);
    using Case = TableCase<std::string, Failure>;
    const Case cases[] = {
        {"a device that takes nothing",
         {"/dev/full",
          {},
          true,
          "cannot write the trace to /dev/full: Not a regular file",
          "",
          false,
          {}}},
        {"a FIFO with no reader (which would hang the start)",
         {"fifo",
          {},
          true,
          "cannot write the trace to DIR/fifo: Not a regular file",
          "",
          false,
          {}}},
        {"a FIFO whose reader can leave",
         {"fifo-read",
          {},
          true,
          "cannot write the trace to DIR/fifo-read: Not a regular file",
          "",
          false,
          {}}},
        {"a limit that is not a size",
         {"t.trace",
          {{"TEXTMODE_TRACE_LIMIT", "12 MB"}},
          true,
          "TEXTMODE_TRACE_LIMIT is not a size: '12 MB' (bytes, or a number with K, M or G)",
          "",
          false,
          {}}},
        {"the trace reaches its limit",
         {"t.trace",
          {{"TEXTMODE_TRACE_LIMIT", "64K"}},
          false,
          "the trace to DIR/t.trace stopped at its limit of 64 KB (TEXTMODE_TRACE_LIMIT)",
          "\n; the trace stops here: it reached its limit of 64 KB (TEXTMODE_TRACE_LIMIT)\n",
          false,
          {}}},
        {"the trace fills its file system",
         {"full/t.trace",
          {},
          false,
          "cannot write the trace to DIR/full/t.trace: No space left on device; the program goes "
          "on without it",
          "",
          true,
          {}}},
        {"a file the kernel makes up (a process's name)",
         {own_comm,
          {},
          true,
          "cannot write the trace to " + own_comm +
              ": A file of the kernel's (proc), not a regular file",
          "",
          false,
          {}}},
        {"the file that standard output writes",
         {"s.txt",
          {},
          true,
          "cannot write the trace to DIR/s.txt: The same file as standard output",
          "",
          false,
          stdout_into}},
        {"the trace meets the file-size limit",
         {"t.trace",
          {},
          false,
          "cannot write the trace to DIR/t.trace: File too large; the program goes on without it",
          "",
          false,
          file_size_limited}},
    };
    std::optional<SmallFileSystem> small;
    for_each_row(cases, [&](const Case& k) {
        const Failure& f = k.expected;
        if (f.needs_small_file_system) {
            small.emplace(full, "64k");
            if (!small->made()) {
                std::cout << "[ SKIPPED  ] " << k.input << ": no file system of its own (root?)\n";
                return;
            }
        }
        // A reader on the second FIFO, which a trace opened there could lose.
        int reader = ::open((dir_ / "fifo-read").c_str(), O_RDONLY | O_NONBLOCK);
        const fs::path path = f.path.front() == '/' ? fs::path(f.path) : dir_ / f.path;
        PtySession::Env env = f.env;
        env.emplace_back("TEXTMODE_TRACE", path.string());
        PtySession s({BIN_DIR "/keytest"}, 25, 80, env, f.options);
        std::string line = f.line;
        if (std::size_t at = line.find("DIR"); at != std::string::npos)
            line.replace(at, 3, dir_.string());
        line = "keytest: " + line + "\r\n";
        if (f.refused) {
            EXPECT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(1));
            EXPECT_EQ(s.raw_output(), line);
        } else {
            ASSERT_TRUE(s.wait_for_text(0, "                          Collaudo", kWait));
            s.send("a");
            EXPECT_TRUE(s.wait_for_text(23, "Minuscola ~a~", kWait)) << s.terminal().screen_text();
            s.send("\x1b");
            EXPECT_TRUE(s.wait_for_text(23, "Hai premuto ~Esc~", kWait));
            s.send("x");
            EXPECT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(0x78));
            // The line once, after the terminal is handed back.
            const std::string& out = s.raw_output();
            std::size_t at = out.find(line);
            EXPECT_NE(at, std::string::npos) << out;
            EXPECT_EQ(out.find(line, at + 1), std::string::npos);
            EXPECT_LE(end_of_restore(out), at);
            std::string trace = file_contents(path);
            EXPECT_EQ(trace.rfind("; Every call of the program", 0), 0u);
            if (!f.trace_end.empty()) {
                ASSERT_GE(trace.size(), f.trace_end.size());
                EXPECT_EQ(trace.substr(trace.size() - f.trace_end.size()), f.trace_end);
                EXPECT_LE(trace.size(), 64u * 1024);
            }
        }
        if (reader >= 0) ::close(reader);
        small.reset();
    });
    EXPECT_EQ(file_contents(own_comm), own_name);
}

// With standard output or error closed, the trace never takes their descriptor: neither the
// final screen nor the line about the end of input lands in it.
TEST_F(TraceFile, StandardStreamsClosedStayOutOfTheTrace) {
    const fs::path file = dir_ / "keytest.trace";
    PtyOptions options;
    options.stdin_pipe = "a";
    options.stdout_closed = true;
    options.stderr_closed = true;
    PtySession s({BIN_DIR "/keytest"}, 25, 80, {{"TEXTMODE_TRACE", file.string()}}, options);
    // Its final screen cannot be written to the closed standard output: that status, 74, before
    // the end of input's.
    EXPECT_EQ(s.wait_exit(kWait), ExitStatus::exited_with(74));
    std::string trace = file_contents(file);
    EXPECT_EQ(trace.rfind("; Every call of the program", 0), 0u) << trace.substr(0, 200);
    EXPECT_EQ(trace.find("Collaudo"), std::string::npos);
    EXPECT_EQ(trace.find("end of input"), std::string::npos);
    EXPECT_NE(trace.find("\n-- key 1: 'a' 1E61h --\n"), std::string::npos);
}

}  // namespace
}  // namespace e2e
