// The files a program writes of its own: what a path may be, with the kernel's check of the
// links and with the walk one directory at a time, how they are written, and how names show in
// messages.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "files/files.hpp"
#include "path_cases.hpp"
#include "scratch_folder.hpp"
#include "table_case.hpp"

namespace fs = std::filesystem;
using textscreen::files::LinkCheck;

namespace {

class OutputFiles : public ::testing::TestWithParam<LinkCheck> {
  protected:
    ScratchFolder scratch;
    const fs::path& dir = scratch.path();
};

// Rows of {path under a folder of path cases, "" where it opens, else the reason}.
TEST_P(OutputFiles, OpenOnlyRegularFilesNeverThroughALink) {
    make_path_cases(dir);
    using Case = TableCase<std::string, std::string>;
    const Case cases[] = {
        {"new", ""},
        {"victim", ""},
        {"sub/victim", ""},
        {"./sub/../sub/victim", ""},
        {"link", "A symbolic link"},
        {"dangling", "A symbolic link"},
        {"sublink/victim", "A symbolic link in the path"},
        {"sublink/new", "A symbolic link in the path"},
        {"fifo", "Not a regular file"},
        {"dir", "Is a directory"},
        {"dir/", "Is a directory"},
        {"missing/file", "No such file or directory"},
        // Files the kernel makes up: writing one changes a setting (here the test's own name).
        {"/proc/" + std::to_string(::getpid()) + "/comm",
         "A file of the kernel's (proc), not a regular file"},
        {"/proc/" + std::to_string(::getpid()) + "/clear_refs",
         "A file of the kernel's (proc), not a regular file"},
    };
    for_each_row(cases, [&](const Case& k) {
        fs::path path = dir / k.input;
        auto file = textscreen::files::open_output_file(path.string(), 0600, GetParam());
        if (k.expected.empty()) {
            ASSERT_TRUE(file) << file.why();
            ASSERT_GE(file->fd, 3);
            EXPECT_EQ(file->created, k.input == "new");
            EXPECT_TRUE(textscreen::files::empty_file(file->fd));
            EXPECT_TRUE(textscreen::files::write_all(file->fd, "new\n"));
            textscreen::files::close_output_file(*file);
        } else {
            EXPECT_FALSE(file);
            EXPECT_EQ(file.why(), k.expected);
        }
    });
    EXPECT_EQ(file_contents(dir / "victim"), "new\n");
    EXPECT_EQ(file_contents(dir / "sub" / "victim"), "new\n");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_FALSE(fs::exists(dir / "sub" / "new"));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(BothLinkChecks, OutputFiles,
                         ::testing::Values(LinkCheck::best, LinkCheck::walk), [](const auto& info) {
                             return info.param == LinkCheck::best ? "kernel" : "walk";
                         });

// With the standard streams closed, a file the program opens never takes their place.
TEST(OutputFile, NeverTakesTheDescriptorOfAStandardStream) {
    ScratchFolder scratch;
    int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    ::close(STDOUT_FILENO);
    auto file = textscreen::files::open_output_file((scratch.path() / "f").string(), 0600);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ASSERT_TRUE(file) << file.why();
    EXPECT_GE(file->fd, 3);
    EXPECT_GE(file->folder, 3);
    textscreen::files::close_output_file(*file);
}

// A file is removed only from the folder it was opened in, and only while its name there is
// still that file, whatever has become of the path since. Rows of {what happens between the open
// and the removal, {removed, the files left under the folder}}.
TEST(OutputFile, IsRemovedFromItsOwnFolderOnly) {
    using Change = void (*)(const fs::path&);
    using Case = TableCase<std::pair<std::string, Change>, std::pair<bool, std::string>>;
    const Case cases[] = {
        {{"nothing", [](const fs::path&) {}}, {true, "v/f"}},
        {{"its folder swapped for a link to another",
          [](const fs::path& dir) {
              fs::rename(dir / "d", dir / "d.orig");
              fs::create_directory_symlink(dir / "v", dir / "d");
          }},
         {true, "d v/f"}},
        {{"its name given to another file",
          [](const fs::path& dir) {
              std::ofstream(dir / "other") << "other\n";
              fs::rename(dir / "other", dir / "d" / "f");
          }},
         {false, "d/f v/f"}},
        {{"its name given to a link",
          [](const fs::path& dir) {
              fs::remove(dir / "d" / "f");
              fs::create_symlink(dir / "v" / "f", dir / "d" / "f");
          }},
         {false, "d/f v/f"}},
    };
    for_each_row(cases, [&](const Case& k) {
        ScratchFolder scratch;
        const fs::path& dir = scratch.path();
        fs::create_directories(dir / "d");
        fs::create_directories(dir / "v");
        std::ofstream(dir / "v" / "f") << "keep me\n";
        auto file = textscreen::files::open_output_file((dir / "d" / "f").string(), 0600);
        ASSERT_TRUE(file) << file.why();
        ASSERT_GE(file->fd, 0);
        k.input.second(dir);
        EXPECT_EQ(bool(textscreen::files::remove_output_file(*file)), k.expected.first);
        textscreen::files::close_output_file(*file);
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (!entry.is_directory() || entry.is_symlink()) {
                files.insert(entry.path().lexically_relative(dir).string());
            }
        }
        std::string left;
        for (const std::string& f : files)
            left += (left.empty() ? "" : " ") + f;
        EXPECT_EQ(left, k.expected.second);
        EXPECT_EQ(file_contents(dir / "v" / "f"), "keep me\n");
    });
}

// A non-blocking pipe that is full when the write starts, its reader slower than the writer:
// every byte arrives, in order, rather than an EAGAIN that cuts the output short.
TEST(WriteAll, WaitsForRoomOnAFullNonBlockingPipe) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
    int capacity = ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacity, 0);
    const std::string full(static_cast<std::size_t>(capacity), 'f');
    ASSERT_EQ(::write(fds[1], full.data(), full.size()), capacity);
    ASSERT_EQ(::write(fds[1], "f", 1), -1);
    ASSERT_EQ(errno, EAGAIN);
    std::string payload(static_cast<std::size_t>(capacity) * 64, 'p');
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>('a' + i % 26);
    // Read up to the end, which closing the write end brings whether the write ended well or not.
    std::string got;
    std::thread reader([&] {
        pollfd ready{fds[0], POLLIN, 0};
        char chunk[512];
        while (::poll(&ready, 1, -1) > 0) {
            ssize_t n = ::read(fds[0], chunk, sizeof chunk);
            if (n == 0 || (n < 0 && errno != EAGAIN)) break;
            if (n > 0) got.append(chunk, static_cast<std::size_t>(n));
        }
    });
    textscreen::Result<void> written = textscreen::files::write_all(fds[1], payload);
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    EXPECT_TRUE(written) << written.why();
    EXPECT_EQ(got.size(), full.size() + payload.size());
    EXPECT_TRUE(got == full + payload) << "the bytes differ";
}

TEST(RegularFile, IsReadUpToItsLimitAndNothingElseIsRead) {
    ScratchFolder scratch;
    std::ofstream(scratch.path() / "small") << "12345";
    ASSERT_EQ(::mkfifo((scratch.path() / "fifo").c_str(), 0600), 0);
    using Case = TableCase<std::string, std::string>;
    const Case cases[] = {
        {"small", "12345"},
        {"big", "Larger than 4 bytes"},
        {"fifo", "Not a regular file"},
        {"", "Is a directory"},
        {"none", "No such file or directory"},
    };
    std::ofstream(scratch.path() / "big") << "123456";
    for_each_row(cases, [&](const Case& k) {
        auto text = textscreen::files::read_regular_file((scratch.path() / k.input).string(),
                                                         k.input == "small" ? 5 : 4);
        EXPECT_EQ(text ? *text : text.why(), k.expected);
    });
}

TEST(Shown, EscapesControlCharactersAndKeepsTheRest) {
    using Case = TableCase<std::string, std::string>;
    const Case cases[] = {
        {"plain/path.png", "plain/path.png"},
        {"<\x1b]0;PWNED\x07>", "<\\x1b]0;PWNED\\x07>"},
        {"é ù ☺", "é ù ☺"},
        {"a\x7f\n", "a\\x7f\\x0a"},
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},  // CSI as a C1 character
        {"\xff\xfe", "\\xff\\xfe"},
        {"back\\slash", "back\\\\slash"},
    };
    for_each_row(cases,
                 [](const Case& k) { EXPECT_EQ(textscreen::files::shown(k.input), k.expected); });
}

}  // namespace
