// terminal_tap DIR PROGRAM: runs in a real terminal window, for the real-terminal tests.
//
// 1. Asks the terminal for its cursor style (DECRQSS for DECSCUSR): its answer, or nothing where
//    it has none, goes to DIR/style.before. Records the bytes that the terminal sends for keys,
//    in raw mode, until a plain q (not recorded): DIR/before. DIR/before.ready appears once the
//    terminal is in raw mode; DIR/before itself appears, whole, when the recording ends.
// 2. Runs PROGRAM on a pseudo-terminal of its own, of the window's size and modes, and passes the
//    bytes both ways: the terminal's input goes to DIR/in.log and on to the program, the
//    program's output on to the terminal and, once the terminal has taken it in, to DIR/out.log.
//    DIR/status gets the program's exit status (128 + the signal that ended it) when it has
//    ended and all its output is passed on.
// 3. Asks for the cursor style and records keys again, as in 1: DIR/style.after, DIR/after.
//
// When the terminal goes away (its window closed, or killed), the program's pseudo-terminal is
// closed too: the program gets its hang-up, and nothing is left running.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

std::string dir;

std::string path(const char* name) {
    return dir + "/" + name;
}

// Writes a whole file under a temporary name and renames it: it appears complete or not at all.
void publish(const char* name, const std::string& content) {
    std::string part = path(name) + ".part";
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    [[maybe_unused]] ssize_t n = ::write(fd, content.data(), content.size());
    ::close(fd);
    std::rename(part.c_str(), path(name).c_str());
}

// A status report request (DSR 5) and its answer, "terminal OK".
constexpr std::string_view status_request = "\x1b[5n";
constexpr std::string_view status_answer = "\x1b[0n";
// Generous: a terminal that answers at all answers far sooner.
constexpr std::chrono::milliseconds answer_timeout{10000};

// How many bytes at the end of `input` could begin the answer.
std::size_t partial_answer_at_end(const std::string& input) {
    for (std::size_t k = std::min(input.size(), status_answer.size() - 1); k > 0; --k) {
        if (status_answer.substr(0, k) == std::string_view(input).substr(input.size() - k)) {
            return k;
        }
    }
    return 0;
}

bool write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

void set_raw(const termios& saved) {
    termios raw = saved;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

// False when the terminal went away before the q.
bool record_keys(const char* name, const termios& saved) {
    set_raw(saved);
    publish((std::string(name) + ".ready").c_str(), "");
    std::string bytes;
    char c = 0;
    bool got_q = false;
    while (::read(STDIN_FILENO, &c, 1) == 1) {
        if (c == 'q') {
            got_q = true;
            break;
        }
        bytes += c;
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    publish(name, bytes);
    return got_q;
}

// The terminal's answer to DECRQSS for the cursor style, fenced by a status request, which every
// terminal answers: what came before the status answer. False when the terminal went away.
bool record_cursor_style(const char* name, const termios& saved) {
    set_raw(saved);
    const std::string ask = std::string("\x1bP$q q\x1b\\") + std::string(status_request);
    if (!write_all(STDOUT_FILENO, ask.data(), ask.size())) return false;
    std::string bytes;
    auto deadline = std::chrono::steady_clock::now() + answer_timeout;
    char buffer[256];
    while (bytes.find(status_answer) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (left.count() <= 0 || poll(&in, 1, static_cast<int>(left.count())) <= 0) break;
        ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    publish(name, bytes.substr(0, bytes.find(status_answer)));
    return true;
}

// The program on its own pseudo-terminal; false when the terminal went away first.
bool run_program(char** argv, const termios& saved) {
    winsize size{};
    ioctl(STDIN_FILENO, TIOCGWINSZ, &size);
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, &saved, &size);
    if (pid < 0) {
        std::perror("terminal_tap: forkpty");
        return false;
    }
    if (pid == 0) {
        execv(argv[0], argv);
        std::perror("terminal_tap: exec");
        _exit(127);
    }
    int in_log = ::open(path("in.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    int out_log = ::open(path("out.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    set_raw(saved);

    // Each piece of the program's output is followed by a status request to the terminal, and
    // goes into the log only when the terminal has answered it: the terminal answers in order, so
    // by then it has taken in the piece (a keyboard mode set or reset, say), and a key pressed
    // after the piece is seen in the log comes in the form the piece asked for. The answers are
    // the tap's own and never reach the program.
    bool terminal_there = true;
    bool program_there = true;
    bool awaiting = false;  // an answer to the status request
    std::string unlogged;   // output passed on, to be logged with the answer
    std::string held;       // input that may be the start of the answer
    auto deadline = std::chrono::steady_clock::now();
    auto forward = [&](std::string_view bytes) {
        write_all(in_log, bytes.data(), bytes.size());
        write_all(master, bytes.data(), bytes.size());
    };
    auto log_output = [&] {
        write_all(out_log, unlogged.data(), unlogged.size());
        unlogged.clear();
        awaiting = false;
    };
    char buffer[4096];
    while (program_there || awaiting) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0},
                         {program_there && !awaiting ? master : -1, POLLIN, 0}};
        int timeout = -1;
        if (awaiting) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            timeout = static_cast<int>(std::max<long long>(left.count(), 0));
        }
        int ready = poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0) {  // no answer: a terminal without status reports
            log_output();
            continue;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                terminal_there = false;
                break;
            }
            held.append(buffer, static_cast<std::size_t>(n));
            if (awaiting) {
                auto at = held.find(status_answer);
                if (at != std::string::npos) {
                    forward(std::string_view(held).substr(0, at));
                    held.erase(0, at + status_answer.size());
                    log_output();
                }
            }
            std::size_t keep = awaiting ? partial_answer_at_end(held) : 0;
            forward(std::string_view(held).substr(0, held.size() - keep));
            held.erase(0, held.size() - keep);
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {  // the program and all that shared its terminal have gone
                program_there = false;
                continue;
            }
            unlogged.assign(buffer, static_cast<std::size_t>(n));
            unlogged.append(status_request);
            if (!write_all(STDOUT_FILENO, unlogged.data(), unlogged.size())) {
                terminal_there = false;
                break;
            }
            unlogged.resize(static_cast<std::size_t>(n));
            awaiting = true;
            deadline = std::chrono::steady_clock::now() + answer_timeout;
        }
    }
    if (awaiting) log_output();
    // Closing the master hangs the program's terminal up, if it still runs.
    ::close(master);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(in_log);
    ::close(out_log);
    if (terminal_there) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    int code = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    publish("status", std::to_string(code) + "\n");
    return terminal_there;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: terminal_tap DIR PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    dir = argv[1];
    // A write to a terminal that has gone must not end the tap before it has hung up the
    // program's terminal.
    signal(SIGPIPE, SIG_IGN);
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) {
        std::perror("terminal_tap: tcgetattr");
        return 1;
    }
    if (!record_cursor_style("style.before", saved) || !record_keys("before", saved)) return 1;
    if (!run_program(argv + 2, saved)) return 1;
    return record_cursor_style("style.after", saved) && record_keys("after", saved) ? 0 : 1;
}
