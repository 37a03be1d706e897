/*
 * Starts real terminal programs on an X server of their own, sends them input and reads back a log
 * that a test can check. Child is the base: it forks a program, reaps it and stops it, while a
 * shared table of running processes lets a signal handler kill them. XServer and TerminalWindow
 * each keep one Child running, and run_tool uses a short-lived Child whose output it returns. The
 * server must be up before a window is made, since the window takes its display name, and must
 * outlast it. TerminalLog stands apart: it follows a growing file and feeds new bytes to a screen.
 */
#include "real_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "scratch_folder.hpp"

extern char** environ;

namespace real_terminals {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) {
    // Reads errno, so call it straight after the failing call, before anything else can change it.
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The processes of the test that still run, for the signal handler: a signal that ends the test
// process kills them first. Children also get SIGKILL from the kernel when the test process dies.
constexpr int max_children = 16;
// Zero marks a free slot, which is also the starting value. The slots are atomic because the
// handler can interrupt code that is changing them.
std::atomic<pid_t> live_children[max_children];

constexpr int ending_signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

void on_ending_signal(int sig) {
    for (auto& child : live_children) {
        pid_t pid = child.load();
        // The check matters: kill with pid 0 would signal the whole process group of the test.
        if (pid > 0) kill(pid, SIGKILL);
    }
    // The signal is blocked while its handler runs, so the raise stays pending until the return.
    // The default action then ends the process, and its parent sees a death by that signal.
    signal(sig, SIG_DFL);
    raise(sig);
}

void register_child(pid_t pid) {
    // Runs once, with the first child; later calls skip it.
    static bool handlers_installed = [] {
        for (int sig : ending_signals) {
            struct sigaction sa {};
            sa.sa_handler = on_ending_signal;
            // Blocks the other signals during the handler, so a second ending signal can't cut the
            // killing short.
            sigfillset(&sa.sa_mask);
            sigaction(sig, &sa, nullptr);
        }
        return true;
    }();
    (void)handlers_installed;
    for (auto& child : live_children) {
        // Must be reset for each slot: a failed exchange overwrites it with the pid found there.
        pid_t free_slot = 0;
        if (child.compare_exchange_strong(free_slot, pid)) return;
    }
    throw std::runtime_error("too many processes started by one test");
}

// Called once the child is reaped. From then on the system may give the pid to another process,
// which the handler must not kill.
void unregister_child(pid_t pid) {
    for (auto& child : live_children) {
        pid_t mine = pid;
        if (child.compare_exchange_strong(mine, 0)) return;
    }
}

// Builds the child's environment from the test's own: a name in env replaces the inherited entry,
// and an empty value removes it. With {"TERM", ""} the child gets no TERM at all.
std::vector<std::string> environment_with(const Env& env) {
    auto replaced = [&env](std::string_view entry) {
        auto name = entry.substr(0, entry.find('='));
        return std::any_of(env.begin(), env.end(),
                           [name](const auto& kv) { return kv.first == name; });
    };
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        if (!replaced(*e)) out.emplace_back(*e);
    }
    for (const auto& [name, value] : env) {
        if (!value.empty()) out.push_back(name + "=" + value);
    }
    return out;
}

// With standard input, output or error closed (a test run with no standard input), the next
// descriptor opened would take its number, and the child's dup2 onto 0, 1 and 2 would close it.
void keep_standard_descriptors_open() {
    for (int fd = 0; fd <= 2; ++fd) {
        // open returns the lowest free number, so going upwards fills each gap with its own
        // number: with 0 open and 1 closed, the call for 1 returns 1.
        if (fcntl(fd, F_GETFD) < 0) ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
}

// Follows the shell's convention: exit code 3 stays 3, death by SIGKILL (9) becomes 137.
int status_of(int wait_status) {
    return WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status) : WEXITSTATUS(wait_status);
}

int millis_left(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    // A negative timeout would make poll wait forever, so a deadline already past gives 0.
    return static_cast<int>(std::clamp<long long>(left, 0, 1000000));
}

// A log file of the test's folder, for a child's output.
int open_log(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) fail("open " + path.string());
    return fd;
}

// Generous: a loaded machine may be slow, only a broken one is this slow.
constexpr Millis start_timeout{30000};

}  // namespace

// Everything that allocates is done before the fork, so the child only has to set itself up and
// exec. argv must not be empty: its first entry is the program. output_fd stays the caller's to
// close, and a negative inherited_fd means there is none.
Child::Child(const std::vector<std::string>& argv, const Env& env, int output_fd,
             int inherited_fd) {
    keep_standard_descriptors_open();
    std::vector<std::string> environment = environment_with(env);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0) fail("open /dev/null");
    // Taken before the fork, for the child to compare with.
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) {
        // Dies with the test process, whatever ends it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal will come; a changed parent
        // pid shows that.
        if (getppid() != parent) _exit(127);
        // In a group of its own the child doesn't get the terminal's Ctrl+C directly; the test's
        // handler ends it instead.
        setpgid(0, 0);
        // A blocked signal stays blocked across exec, which could make the program deaf to
        // SIGTERM.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Ignored signals stay ignored across exec, and the inherited handler would kill the other
        // children from this process's copy of the table.
        for (int sig : ending_signals)
            signal(sig, SIG_DFL);
        // The copies made by dup2 don't have close-on-exec, so 0, 1 and 2 survive the exec while
        // the originals close.
        dup2(null, 0);
        dup2(output_fd, 1);
        dup2(output_fd, 2);
        // Clears close-on-exec, so the program finds this descriptor under the same number.
        if (inherited_fd >= 0) fcntl(inherited_fd, F_SETFD, 0);
        execvpe(args[0], args.data(), envp.data());
        // Reached only when exec failed. Standard error is output_fd by now, so the message lands
        // in the child's log or pipe.
        std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(errno));
        _exit(127);
    }
    ::close(null);
    register_child(pid_);
}

Child::~Child() {
    stop();
}

std::optional<int> Child::wait(Millis timeout) {
    // A child can be reaped only once, so later calls answer from the stored status.
    if (status_ || pid_ <= 0) return status_;
    auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            status_ = status_of(status);
            unregister_child(pid_);
            return status_;
        }
        if (r < 0 && errno != EINTR) fail("waitpid");
        // Checked after waitpid, so a zero timeout still looks once. An empty result means the
        // child is still running.
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(Millis{5});
    }
}

// Asks with SIGTERM first and uses SIGKILL after five seconds. The waits also reap the child and
// free its slot; a child that has ended is left alone.
void Child::stop() {
    if (pid_ <= 0 || status_) return;
    kill(pid_, SIGTERM);
    if (!wait(Millis{5000})) {
        kill(pid_, SIGKILL);
        wait(Millis{60000});
    }
}

std::string run_tool(const std::vector<std::string>& argv, const Env& env, Millis timeout) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) fail("pipe2");
    std::optional<int> status;
    {
        Child tool(argv, env, fds[1]);
        ::close(fds[1]);
        status = tool.wait(timeout);
        if (!status) tool.stop();
    }
    // The tool has ended: what it wrote is all in the pipe (a tool's few lines fit in it).
    std::string out;
    char buffer[4096];
    // The parent's write end is closed above, so read reports the end of the data instead of
    // blocking.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    // An empty optional differs from 0 too, so a timeout also lands here. status stays empty even
    // after stop, which selects the "did not end" text.
    if (status != 0) {
        std::string command;
        for (const auto& a : argv)
            command += a + " ";
        throw std::runtime_error(command +
                                 (status ? "failed with status " + std::to_string(*status)
                                         : std::string("did not end")) +
                                 ": " + out);
    }
    return out;
}

// Checks the condition before the deadline, so it is tried at least once, and once more after the
// last sleep. A slow condition isn't interrupted.
bool wait_for(const std::function<bool()>& done, Millis timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(Millis{10});
    }
}

XServer::XServer(const std::filesystem::path& dir) {
    keep_standard_descriptors_open();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) fail("pipe2");
    int log = open_log(dir / "xvfb.log");
    // The descriptor is passed twice: as text for -displayfd and as the one to keep open across
    // exec. With -noreset the server keeps its state when the last client leaves, as after an
    // xdotool run.
    server_.emplace(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 "1024x768x24", "-nolisten", "tcp", "-noreset"},
        Env{}, log, fds[1]);
    ::close(log);
    ::close(fds[1]);
    // The server writes its display number once it listens.
    std::string number;
    auto deadline = Clock::now() + start_timeout;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        int ready = poll(&p, 1, millis_left(deadline));
        if (ready < 0 && errno == EINTR) continue;
        char buffer[16];
        // A timeout counts as 0 bytes, like the end of file when the server dies, so both leave
        // the loop.
        ssize_t n = ready > 0 ? ::read(fds[0], buffer, sizeof buffer) : 0;
        if (n <= 0) break;
        number.append(buffer, static_cast<std::size_t>(n));
        // The newline shows the number is whole: reads of "1" and "2\n" give display ":12", not
        // ":1".
        if (number.find('\n') != std::string::npos) break;
    }
    ::close(fds[0]);
    number.erase(std::remove(number.begin(), number.end(), '\n'), number.end());
    if (number.empty()) {
        throw std::runtime_error("Xvfb gave no display number: " + file_contents(dir / "xvfb.log"));
    }
    display_ = ":" + number;
}

const char* name_of(TerminalKind kind) {
    return kind == TerminalKind::xterm ? "xterm" : "kitty";
}

TerminalWindow::TerminalWindow(TerminalKind kind, const XServer& x,
                               const std::filesystem::path& dir, const std::string& command) {
    // Used for the xdotool runs, which otherwise keep the test's environment.
    x_env_ = {{"DISPLAY", x.display()}};
    for (const char* sub : {"home", "config", "cache", "runtime"}) {
        std::filesystem::create_directories(dir / sub);
        // The runtime directory has to be accessible to its owner alone.
        std::filesystem::permissions(dir / sub, std::filesystem::perms::owner_all);
    }
    // Nothing of the user's or of an enclosing terminal reaches the terminal and its programs.
    Env env = {{"DISPLAY", x.display()},
               {"HOME", (dir / "home").string()},
               {"XDG_CONFIG_HOME", (dir / "config").string()},
               {"XDG_CACHE_HOME", (dir / "cache").string()},
               {"XDG_RUNTIME_DIR", (dir / "runtime").string()},
               {"LANG", "C.UTF-8"},
               {"LC_ALL", "C.UTF-8"},
               {"SHELL", "/bin/sh"},
               {"TERM", ""},
               {"COLORTERM", ""},
               {"WAYLAND_DISPLAY", ""},
               {"XAUTHORITY", ""},
               {"XENVIRONMENT", ""},
               {"TMUX", ""},
               {"STY", ""},
               {"WINDOWID", ""},
               {"KITTY_WINDOW_ID", ""},
               {"KITTY_PID", ""},
               {"KITTY_LISTEN_ON", ""},
               {"KITTY_PUBLIC_KEY", ""},
               {"KITTY_INSTALLATION_DIR", ""},
               {"KITTY_CONFIG_DIRECTORY", ""}};
    std::vector<std::string> argv;
    if (kind == TerminalKind::xterm) {
        argv = {"xterm",
                "-geometry",
                "80x25",
                "-xrm",
                "*visualBell: false",
                "-xrm",
                "*bellIsUrgent: false",
                "-e",
                "/bin/sh",
                "-c",
                command};
    } else {
        // Mesa's software renderer: no GPU here.
        env.emplace_back("LIBGL_ALWAYS_SOFTWARE", "1");
        // The c suffix counts cells, so kitty opens at 80 by 25 like xterm.
        argv = {"kitty", "--config", "NONE", "-o", "linux_display_server=x11", "-o",
                "initial_window_width=80c", "-o", "initial_window_height=25c", "-o",
                "remember_window_size=no", "-o", "enable_audio_bell=no", "-o",
                "confirm_os_window_close=0", "-o", "shell_integration=disabled", "-o",
                "allow_remote_control=no", "-o", "update_check_interval=0",
                // Every key reaches the program: kitty's own shortcuts (Ctrl+Tab is its next
                // tab) are off.
                "-o", "clear_all_shortcuts=yes", "/bin/sh", "-c", command};
    }
    int log = open_log(dir / "terminal.log");
    terminal_.emplace(argv, env, log);
    ::close(log);

    // Its window, once mapped, gets the input focus: without a window manager nothing else
    // gives it.
    std::string window;
    bool found = wait_for(
        [&] {
            // A terminal that has already ended stops the polling at once; window is then still
            // empty, which the check below reports as a failure.
            if (terminal_->wait(Millis{0})) return true;
            try {
                std::string out = run_tool({"xdotool", "search", "--onlyvisible", "--pid",
                                            std::to_string(terminal_->pid())},
                                           x_env_, start_timeout);
                // Several windows may match, one id per line; the first is taken.
                window = out.substr(0, out.find('\n'));
            } catch (const std::runtime_error&) {
                window.clear();  // not yet: xdotool fails while no window matches
            }
            return !window.empty();
        },
        start_timeout);
    if (!found || window.empty()) {
        throw std::runtime_error(std::string(name_of(kind)) +
                                 " showed no window: " + file_contents(dir / "terminal.log"));
    }
    run_tool({"xdotool", "windowfocus", "--sync", window}, x_env_, start_timeout);
}

TerminalWindow::~TerminalWindow() {
    terminal_.reset();
}

// The arguments form an xdotool command: {"key", "Return"} presses Return. With no window named,
// the keys go to the focused one, which the constructor set. Throws if xdotool fails.
void TerminalWindow::press(const std::vector<std::string>& xdotool_arguments) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), xdotool_arguments.begin(), xdotool_arguments.end());
    run_tool(argv, x_env_, start_timeout);
}

TerminalLog::TerminalLog(std::filesystem::path path, int rows, int cols)
    : path_(std::move(path)), screen_(rows, cols) {}

// Returns true when there were new bytes. A file that doesn't exist yet gives false rather than an
// error, so this can be called repeatedly while waiting.
bool TerminalLog::pump() {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return false;
    // Continues where the last call ended: with 100 bytes read and a file of 130, only the last 30
    // are fed to the screen. This relies on the file only growing.
    in.seekg(static_cast<std::streamoff>(offset_));
    std::string more((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (more.empty()) return false;
    offset_ += more.size();
    bytes_ += more;
    screen_.feed(more);
    return true;
}

}  // namespace real_terminals
