// The snapshot tool's own files and streams: where they may be, what happens when they fail,
// the font that is read, and arguments shown in its messages.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cli.hpp"
#include "files/files.hpp"
#include "path_cases.hpp"
#include "scratch_folder.hpp"
#include "small_file_system.hpp"
#include "snapshot.hpp"
#include "table_case.hpp"

namespace fs = std::filesystem;

namespace {

class Outputs : public ::testing::Test {
  protected:
    // The arguments with DIR as the scratch folder.
    std::vector<std::string> in_dir(std::vector<std::string> args) const {
        for (std::string& a : args) {
            if (std::size_t at = a.find("DIR"); at != std::string::npos)
                a.replace(at, 3, dir.string());
        }
        return args;
    }

    ScratchFolder scratch;
    const fs::path& dir = scratch.path();
};

// Each output that cannot be written: one line, status 1. Rows of {what, the failure}.
TEST_F(Outputs, AnOutputThatFailsGivesOneLineAndStatus1) {
    struct Failure {
        std::vector<std::string> args;  // DIR: the folder
        bool out_full;                  // standard output takes nothing (/dev/full)
        bool err_full;                  // nor standard error
        std::string line;               // the line among standard error's; "" with err_full
        bool needs_small_file_system;   // DIR/full holds 64 KB
    };
    using Case = TableCase<std::string, Failure>;
    const Case cases[] = {
        {"standard output full",
         {{"keytest"},
          true,
          false,
          "snapshot: cannot write the picture to standard output: No space left on device",
          false}},
        {"standard error full, where the trace goes",
         {{"keytest", "--trace"}, false, true, "", false}},
        {"standard error full, the account only", {{"keytest"}, false, true, "", false}},
        {"the picture to a device",
         {{"keytest", "--out", "/dev/full"},
          false,
          false,
          "snapshot: cannot write /dev/full: Not a regular file",
          false}},
        {"the trace to a FIFO, which may have no reader",
         {{"keytest", "--trace-out", "DIR/fifo"},
          false,
          false,
          "snapshot: cannot write DIR/fifo: Not a regular file",
          false}},
        {"the trace fills its file system",
         {{"keytest", "--keys", "abcdefghij", "--trace-out", "DIR/full/t"},
          false,
          false,
          "snapshot: cannot write the trace to DIR/full/t: No space left on device",
          true}},
        {"the picture fills its file system",
         {{"keytest", "--format", "html", "--trace", "--keys", "abcdefghij", "--out",
           "DIR/full/p.html", "--trace-out", "DIR/t"},
          false,
          false,
          "snapshot: cannot write the picture to DIR/full/p.html: No space left on device",
          true}},
    };
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::optional<SmallFileSystem> small;
    for_each_row(cases, [&](const Case& k) {
        const Failure& f = k.expected;
        if (f.needs_small_file_system) {
            small.emplace(dir / "full", "64k");
            if (!small->made()) {
                std::cout << "[ SKIPPED  ] " << k.input << ": no file system of its own (root?)\n";
                return;
            }
        }
        std::ofstream full_out("/dev/full"), full_err("/dev/full");
        std::ostringstream out, err;
        std::ostream& o = f.out_full ? static_cast<std::ostream&>(full_out) : out;
        std::ostream& e = f.err_full ? static_cast<std::ostream&>(full_err) : err;
        EXPECT_EQ(snapshot::run_command(in_dir(f.args), o, e), 1);
        // A picture's file that could not be written whole is not left behind.
        for (std::size_t i = 0; i + 1 < f.args.size(); ++i) {
            if (f.args[i] == "--out" && f.args[i + 1].rfind("DIR", 0) == 0) {
                EXPECT_FALSE(fs::exists(in_dir({f.args[i + 1]})[0]));
            }
        }
        if (!f.err_full) {
            std::string line = in_dir({f.line})[0] + "\n";
            std::string said = err.str();
            std::size_t at = said.find(line);
            EXPECT_NE(at, std::string::npos) << said;
            EXPECT_EQ(said.find(line, at + 1), std::string::npos) << said;
        }
        small.reset();
    });
}

// The picture and the trace are written only into regular files, never through a symbolic
// link, and never both into one file; a refusal changes nothing that was there. Rows of {the
// arguments, how standard error starts}, in a folder of path cases with `hard` a second name
// of `victim`.
TEST_F(Outputs, ThePathsOfThePictureAndTheTrace) {
    make_path_cases(dir);
    fs::create_hard_link(dir / "victim", dir / "hard");
    // A file the kernel makes up: the test's own name, which a write would change.
    const std::string comm = "/proc/" + std::to_string(::getpid()) + "/comm";
    const std::string name = file_contents(comm);
    struct Refusal {
        int status;
        std::string message;
    };
    using Case = TableCase<std::vector<std::string>, Refusal>;
    const Case cases[] = {
        {{"--trace-out", "DIR/link"}, {1, "snapshot: cannot write DIR/link: A symbolic link\n"}},
        {{"--out", "DIR/link"}, {1, "snapshot: cannot write DIR/link: A symbolic link\n"}},
        {{"--out", "DIR/sublink/p"},
         {1, "snapshot: cannot write DIR/sublink/p: A symbolic link in the path\n"}},
        {{"--trace-out", "DIR/sublink/t", "--out", "DIR/new"},
         {1, "snapshot: cannot write DIR/sublink/t: A symbolic link in the path\n"}},
        {{"--out", "DIR/dir", "--format", "png"},
         {1, "snapshot: cannot write DIR/dir: Is a directory\n"}},
        {{"--out", "DIR/new", "--trace-out", "DIR/new"},
         {2, "snapshot: --out and --trace-out name the same file\n"}},
        {{"--out", "DIR/new", "--trace-out", "DIR/sub/../new"},
         {2, "snapshot: --out and --trace-out name the same file\n"}},
        {{"--out", "DIR/victim", "--trace-out", "DIR/hard"},
         {2, "snapshot: --out and --trace-out name the same file\n"}},
        {{"--out", comm},
         {1, "snapshot: cannot write " + comm +
                 ": A file of the kernel's (proc), not a regular "
                 "file\n"}},
        {{"--trace-out", comm, "--out", "DIR/new"},
         {1, "snapshot: cannot write " + comm +
                 ": A file of the kernel's (proc), not a regular "
                 "file\n"}},
    };
    for_each_row(cases, [&](const Case& k) {
        std::vector<std::string> args = {"keytest"};
        args.insert(args.end(), k.input.begin(), k.input.end());
        std::ostringstream out, err;
        EXPECT_EQ(snapshot::run_command(in_dir(args), out, err), k.expected.status);
        EXPECT_EQ(err.str(), in_dir({k.expected.message})[0]);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(file_contents(dir / "victim"), "keep me\n");
        EXPECT_FALSE(fs::exists(dir / "new"));
        EXPECT_EQ(file_contents(dir / "sub" / "victim"), "keep me\n");
        EXPECT_FALSE(fs::exists(dir / "sub" / "p") || fs::exists(dir / "sub" / "t"));
        EXPECT_EQ(file_contents(comm), name);
    });
    // Where they may go: a trace file is the user's alone.
    std::ostringstream out, err;
    ASSERT_EQ(snapshot::run_command(in_dir({"keytest", "--out", "DIR/p", "--trace-out", "DIR/t"}),
                                    out, err),
              0)
        << err.str();
    struct stat st {};
    ASSERT_EQ(::stat((dir / "t").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(file_contents(dir / "p").find("Collaudo"), 26u);
}

// A font named is read whatever the format, and only where it is a regular file of a font's
// size. Rows of {the font under the folder, the reason}.
TEST_F(Outputs, TheFontIsCheckedAlways) {
    fs::create_directory(dir / "fonts");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    {
        std::ofstream huge(dir / "huge.hex");
        huge.seekp(65 << 20);
        huge << "\n";
    }
    using Case = TableCase<std::string, std::string>;
    const Case cases[] = {
        {"DIR/none.hex", "No such file or directory"},
        {"DIR/fonts", "Is a directory"},
        {"DIR/fifo", "Not a regular file"},
        {"/dev/urandom", "Not a regular file"},
        {"DIR/huge.hex", "Larger than 64 MB"},
    };
    for_each_row(cases, [&](const Case& k) {
        for (const char* format : {"text", "png"}) {
            std::ostringstream out, err;
            EXPECT_EQ(snapshot::run_command(in_dir({"rowcol", "--format", format, "--font", k.input,
                                                    "--out", "DIR/p"}),
                                            out, err),
                      2);
            EXPECT_EQ(err.str(), in_dir({"snapshot: cannot read the font file " + k.input + ": " +
                                         k.expected + "\n"})[0]);
            EXPECT_FALSE(fs::exists(dir / "p"));
        }
    });
}

// An argument that the tool repeats in a message is shown with its control characters
// escaped: it never reaches the terminal as a sequence. Rows of {arguments, the message}.
TEST_F(Outputs, MessagesShowControlCharactersOfTheArgumentsEscaped) {
    using Case = TableCase<std::vector<std::string>, std::string>;
    const Case cases[] = {
        {{"keytest", "--keys", "<\x1b]0;PWNED\x07>"},
         "snapshot: unknown key <\\x1b]0;PWNED\\x07> in --keys\n"},
        {{"key\x1b[2Jtest"}, "snapshot: unknown program 'key\\x1b[2Jtest'"},
        {{"keytest", "--format",
          "\x9b"
          "31m"},
         "snapshot: unknown format '\\x9b31m'\n"},
        {{"keytest", "--trace=\x1b[5m"}, "snapshot: unknown trace form '\\x1b[5m'\n"},
        {{"keytest", "--font", "\x1b]52;c;QQ==\x07"},
         "snapshot: cannot read the font file \\x1b]52;c;QQ==\\x07: No such file or directory\n"},
        {{"keytest", "--out", "/nowhere/\x1b[31m"},
         "snapshot: cannot write /nowhere/\\x1b[31m: No such file or directory\n"},
    };
    for_each_row(cases, [&](const Case& k) {
        std::ostringstream out, err;
        EXPECT_NE(snapshot::run_command(k.input, out, err), 0);
        EXPECT_EQ(err.str().rfind(k.expected, 0), 0u) << err.str();
        EXPECT_EQ(err.str().find('\x1b'), std::string::npos);
    });
}

// The HTML page keeps every call and a screen per key: past its bounds, a clear refusal and
// nothing written. Rows of {the keys, refused}: keytest makes some 180 calls a key, digitfield
// two for a letter it refuses (a beep and the next read).
TEST_F(Outputs, TheHtmlPageRefusesATracePastItsBounds) {
    using Case = TableCase<std::pair<std::string, std::string>, bool>;
    const std::string too_many_calls(snapshot::max_kept_calls / 100, 'a');
    const Case cases[] = {
        {{"keytest", too_many_calls}, true},
        {{"keytest", too_many_calls.substr(0, 100)}, false},
        {{"digitfield", std::string(snapshot::max_kept_keys + 1, 'a')}, true},
        {{"digitfield", std::string(snapshot::max_kept_keys, 'a')}, false},
    };
    for_each_row(cases, [&](const Case& k) {
        std::ostringstream out, err;
        EXPECT_EQ(snapshot::run_command(in_dir({k.input.first, "--keys", k.input.second, "--format",
                                                "html", "--trace", "--out", "DIR/p.html"}),
                                        out, err),
                  k.expected ? 2 : 0)
            << err.str();
        EXPECT_EQ(err.str().rfind("snapshot: the HTML page shows the trace of at most 1000 keys "
                                  "and 50000 calls, and this run makes more",
                                  0) == 0,
                  k.expected)
            << err.str().substr(0, 200);
        EXPECT_EQ(fs::exists(dir / "p.html"), !k.expected);
        fs::remove(dir / "p.html");
    });
}

// What the command came to in a child process of its own: its exit status, or the signal that
// ended it, and what it said on standard error.
struct ChildEnd {
    int status = -1;
    int signal = 0;
    std::string said;
};

// Standard error as a stream that calls `first` before its first bytes go on to `fd`: a step
// taken while the command runs, between its opening of its files and its end.
class ErrorStream : public std::streambuf {
  public:
    ErrorStream(int fd, std::function<void()> first) : fd_(fd), first_(std::move(first)) {}

  protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (first_) std::exchange(first_, nullptr)();
        return textscreen::files::write_all(fd_, {s, static_cast<std::size_t>(n)}) ? n : 0;
    }
    int overflow(int c) override {
        char b = static_cast<char>(c);
        return c == traits_type::eof() || xsputn(&b, 1) == 1 ? traits_type::not_eof(c)
                                                             : traits_type::eof();
    }

  private:
    int fd_;
    std::function<void()> first_;
};

// The command run in a forked child, with standard output std::cout, once `prepare` has set up
// the child's streams and limits; `first` runs as the command first writes to standard error.
ChildEnd run_in_child(const std::vector<std::string>& args, const std::function<void()>& prepare,
                      std::function<void()> first = nullptr) {
    std::cout.flush();
    std::fflush(nullptr);
    int said[2];
    if (::pipe2(said, O_CLOEXEC) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(said[0]);
        prepare();
        ErrorStream buffer(said[1], std::move(first));
        std::ostream err(&buffer);
        int status = snapshot::run_command(args, std::cout, err);
        std::cout.flush();
        ::_exit(status);
    }
    ::close(said[1]);
    ChildEnd end;
    char chunk[4096];
    for (ssize_t n; (n = ::read(said[0], chunk, sizeof chunk)) != 0;) {
        if (n > 0) end.said.append(chunk, static_cast<std::size_t>(n));
        if (n < 0 && errno != EINTR) break;
    }
    ::close(said[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) end.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

// Standard output to a pipe whose reader has left.
void output_to_a_closed_pipe() {
    int fds[2];
    if (::pipe(fds) != 0) ::_exit(99);
    ::close(fds[0]);
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[1]);
}

// No file of more than 4 KB (`ulimit -f`).
void file_size_limit() {
    rlimit small{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(99);
}

// Standard output (or error) into a file, as a shell's `>` puts it there.
std::function<void()> stream_into(int stream, fs::path file) {
    return [stream, file] {
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::dup2(fd, stream) < 0) ::_exit(99);
        ::close(fd);
    };
}

// The streams and limits of the process: a reader that left and the file-size limit are writes
// that fail (one line, status 1, no signal, nothing half-written left), and a file that standard
// output or error already writes is refused as a trace or a picture where they would write over
// each other. Rows of {what, how it ends}.
TEST_F(Outputs, StreamsAndLimitsOfTheProcess) {
    struct End {
        std::vector<std::string> args;  // DIR: the folder
        std::function<void()> prepare;
        int status;
        std::string line;  // among standard error's; "" where none is looked for
        std::string gone;  // a file that must not be left, under the folder
    };
    using Case = TableCase<std::string, End>;
    const Case cases[] = {
        {"standard output a pipe whose reader left",
         {{"keytest", "--keys", "a"},
          output_to_a_closed_pipe,
          1,
          "snapshot: cannot write the picture to standard output: Broken pipe",
          ""}},
        {"the picture meets the file-size limit",
         {{"keytest", "--format", "html", "--out", "DIR/p.html"},
          file_size_limit,
          1,
          "snapshot: cannot write the picture to DIR/p.html: File too large",
          "p.html"}},
        {"the trace meets the file-size limit",
         {{"keytest", "--keys", "abc", "--trace-out", "DIR/t", "--out", "DIR/p"},
          file_size_limit,
          1,
          "snapshot: cannot write the trace to DIR/t: File too large",
          ""}},
        {"the trace into standard output's file, where the picture goes",
         {{"keytest", "--trace-out", "DIR/s"},
          stream_into(STDOUT_FILENO, dir / "s"),
          2,
          "snapshot: --trace-out and standard output are the same file",
          ""}},
        {"the picture into standard error's file",
         {{"keytest", "--out", "DIR/e"},
          stream_into(STDERR_FILENO, dir / "e"),
          2,
          "snapshot: --out and standard error are the same file",
          ""}},
        {"the picture into standard output's file, which the picture alone writes",
         {{"keytest", "--out", "DIR/o"}, stream_into(STDOUT_FILENO, dir / "o"), 0, "", ""}},
    };
    for_each_row(cases, [&](const Case& k) {
        const End& e = k.expected;
        ChildEnd end = run_in_child(in_dir(e.args), e.prepare);
        EXPECT_EQ(end.signal, 0) << strsignal(end.signal);
        EXPECT_EQ(end.status, e.status) << end.said;
        if (!e.line.empty()) {
            std::string line = in_dir({e.line})[0] + "\n";
            std::size_t at = end.said.find(line);
            EXPECT_NE(at, std::string::npos) << end.said;
            EXPECT_EQ(end.said.find(line, at + 1), std::string::npos) << end.said;
        }
        if (!e.gone.empty()) {
            EXPECT_FALSE(fs::exists(dir / e.gone));
        }
    });
    EXPECT_EQ(file_contents(dir / "o").find("Collaudo"), 26u);
}

// A picture that fails once the run is over is removed from the folder it was created in, even
// where that folder has meanwhile been renamed and a link to another folder put in its place: the
// other folder's file of that name stays.
TEST_F(Outputs, ARefusedPictureIsRemovedFromItsOwnFolderOnly) {
    fs::create_directory(dir / "d");
    fs::create_directory(dir / "v");
    std::ofstream(dir / "v" / "pic.html") << "keep me\n";
    auto swap_the_folder = [this] {
        fs::rename(dir / "d", dir / "d.orig");
        fs::create_directory_symlink(dir / "v", dir / "d");
    };
    ChildEnd end = run_in_child(in_dir({"keytest", "--format", "html", "--out", "DIR/d/pic.html"}),
                                file_size_limit, swap_the_folder);
    EXPECT_EQ(end.status, 1) << end.said;
    EXPECT_NE(end.said.find("File too large"), std::string::npos) << end.said;
    EXPECT_TRUE(fs::is_symlink(dir / "d"));
    EXPECT_EQ(file_contents(dir / "v" / "pic.html"), "keep me\n");
    EXPECT_FALSE(fs::exists(dir / "d.orig" / "pic.html"));
}

}  // namespace
