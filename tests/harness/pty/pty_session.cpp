/*
 * Forks a program onto a fresh pseudo-terminal, shows its output in an emulator and sends bytes to
 * it as typing. What pump() and drain_after_exit() read from the master goes through take(), which
 * keeps it in raw_, follows the keyboard protocol and then feeds the emulator; the emulator's
 * replies go back through answer(). The parent keeps its own slave fd open beside the child's, so
 * the modes and the unread input can still be read after the child has ended. Once wait_exit() has
 * reaped the child and set status_, signal() and release() leave the pid alone.
 */
#include "pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <stdexcept>

#include "textscreen/cp437.hpp"

extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Written to the kept slave fd once the child has ended: it comes out of the master after all
// that the child wrote, so the end of the child's output is known without guessing a delay.
constexpr std::string_view drain_marker = "@@E2E-PTY-DRAINED@@";

// How long a wait inside the harness may take where the caller gives no timeout.
constexpr Millis internal_timeout{10000};

// The message is made from errno, so a caller that makes other calls after the failing one has to
// put errno back first, as write_all and start do.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Rounds down to whole milliseconds, so 1.9 ms left gives 1. A deadline that has passed gives 0
// and not a negative number, which poll would take as a wait without end.
int millis_left(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// Close-on-exec keeps the parent's ends out of the program; a master inherited there would stay
// open after hang_up() and prevent the hang-up. The status flags are added to those already set.
void set_flags(int fd, int fl_flags) {
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) fail("fcntl");
    if (fl_flags && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | fl_flags) != 0) fail("fcntl");
}

// The -1 makes a second close do nothing, so release() can run after hang_up(), after
// close_stdin() or after a start that stopped halfway.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Writes all of `bytes` to the non-blocking `fd`, waiting for room; SIGPIPE from a reader that is
// gone is kept from the test process and reported as an error instead.
void write_all(int fd, std::string_view bytes, const char* what) {
    sigset_t pipe_signal, old;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    // The signal that a failing write raises goes to the writing thread, so blocking it in this
    // thread is enough.
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
    auto deadline = Clock::now() + internal_timeout;
    int error = 0;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (errno == EINTR) continue;
        // The deadline is looked at only when there is no room: a reader that keeps taking bytes
        // may take longer than internal_timeout in total.
        if (errno != EAGAIN || Clock::now() >= deadline) {
            error = errno == EAGAIN ? ETIMEDOUT : errno;
            break;
        }
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 10);
    }
    // The blocked SIGPIPE is still pending here and would be delivered as soon as the old mask
    // returns, so it is taken out of the queue first.
    if (error == EPIPE) {
        timespec zero{0, 0};
        sigtimedwait(&pipe_signal, nullptr, &zero);  // the SIGPIPE that the write raised
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (error != 0) {
        // The calls since the failed write may have changed errno, and fail() reads it.
        errno = error;
        fail(what);
    }
}

// What the child does between fork and exec, prepared before the fork: only system calls there.
struct ChildPlan {
    // Both lists end in a null pointer and point into strings that start() owns, which have to
    // live until the fork.
    std::vector<char*> argv;
    std::vector<char*> envp;
    const char* slave_path;
    int stdin_fd;    // -1: the pty
    int stdout_fd;   // -1: the pty
    int report_fd;   // close-on-exec; gets {step, errno} when a step fails
    bool closed[3];  // standard input, output, error left closed
    bool controlling_terminal;
    bool nonblocking;
    rlim_t file_size_limit;  // 0: as the test runs
};

// A copy of `fd` numbered 10 or more, without close-on-exec: the standard streams can then be
// set from it in any order, whichever numbers the test process left free.
int copy_from_10_up(int fd) {
    // A negative fd passes through with errno untouched, so a failed open is still reported with
    // its own error.
    return fd < 0 ? fd : fcntl(fd, F_DUPFD, 10);
}

// Runs in the forked child and never returns: it ends in the exec or in give_up, whose step
// numbers are the ones that child_step_name turns into words.
[[noreturn]] void run_child(const ChildPlan& plan) {
    auto give_up = [&plan](int step) {
        int report[2] = {step, errno};
        [[maybe_unused]] ssize_t n = ::write(plan.report_fd, report, sizeof report);
        // Unlike exit, _exit runs none of the exit handlers and flushes none of the stream buffers
        // that the fork copied from the test process.
        _exit(127);
    };
    // A clean signal state: exec keeps ignored signals ignored and the mask as it is.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // SIGKILL and SIGSTOP accept no new action; that failure does not matter here.
    for (int sig = 1; sig < NSIG; ++sig)
        ::signal(sig, SIG_DFL);
    // A program killed by SIGQUIT or a fault leaves no core file behind.
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (plan.file_size_limit != 0) {
        rlimit file_size{plan.file_size_limit, plan.file_size_limit};
        setrlimit(RLIMIT_FSIZE, &file_size);
    }

    // Only a session leader can take a controlling terminal, so this comes before TIOCSCTTY. It
    // also makes the child the leader of a process group numbered as its pid, which release()
    // kills as a whole.
    if (setsid() < 0) give_up(1);
    // Its own open of the slave: file status flags (O_NONBLOCK) are not shared with the parent.
    int tty = copy_from_10_up(::open(
        plan.slave_path, O_RDWR | O_NOCTTY | O_CLOEXEC | (plan.nonblocking ? O_NONBLOCK : 0)));
    if (tty < 0) give_up(2);
    if (plan.controlling_terminal && ioctl(tty, TIOCSCTTY, 0) != 0) give_up(3);
    int in = copy_from_10_up(plan.stdin_fd);
    int out = copy_from_10_up(plan.stdout_fd);
    // A stream without a pipe or file of its own falls back to the pty. Descriptors made by dup2
    // are not close-on-exec, so these three survive the exec.
    if (dup2(in >= 0 ? in : tty, 0) < 0) give_up(4);
    if (dup2(out >= 0 ? out : tty, 1) < 0) give_up(4);
    if (dup2(tty, 2) < 0) give_up(4);
    // These copies lack close-on-exec; left open, the program would inherit extra descriptors of
    // the pty and the pipes.
    for (int fd : {tty, in, out}) {
        if (fd >= 0) ::close(fd);
    }
    // The closing comes last, so that no earlier step can be given one of the freed numbers 0 to
    // 2.
    for (int fd = 0; fd < 3; ++fd) {
        if (plan.closed[fd]) ::close(fd);
    }
    // No search through PATH takes place: argv[0] has to be a path. On success the close-on-exec
    // report pipe closes, which tells the parent that the program runs.
    execve(plan.argv[0], plan.argv.data(), plan.envp.data());
    give_up(5);
    _exit(127);  // give_up does not return
}

const char* child_step_name(int step) {
    switch (step) {
        case 1:
            return "setsid";
        case 2:
            return "open of the pty";
        case 3:
            return "TIOCSCTTY";
        case 4:
            return "dup2";
        default:
            return "exec";
    }
}

// Builds the child's environment from the test's own, less the variables that describe a terminal
// and those that `env` names. Dropping the inherited entry avoids two entries of one name: with
// COLORTERM given in `env`, only the given value is left.
std::vector<std::string> child_environment(const PtySession::Env& env) {
    auto overridden = [&env](std::string_view entry) {
        auto name = entry.substr(0, entry.find('='));
        if (name == "TERM" || name == "COLORTERM" || name == "LINES" || name == "COLUMNS") {
            return true;
        }
        return std::any_of(env.begin(), env.end(),
                           [name](const auto& kv) { return kv.first == name; });
    };
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        if (!overridden(*e)) out.emplace_back(*e);
    }
    bool term_given =
        std::any_of(env.begin(), env.end(), [](const auto& kv) { return kv.first == "TERM"; });
    if (!term_given) out.emplace_back("TERM=xterm-256color");
    for (const auto& [name, value] : env)
        out.push_back(name + "=" + value);
    return out;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const ExitStatus& status) {
    if (status.kind == ExitStatus::Kind::exited) return os << "exit status " << status.value;
    return os << "killed by signal " << status.value << " (" << strsignal(status.value) << ")";
}

// The destructor does not run for an object whose constructor throws, so a failed start has to
// release the descriptors and the child here.
PtySession::PtySession(std::vector<std::string> argv, int rows, int cols, Env env,
                       PtyOptions options)
    : emulator_(rows, cols) {
    if (argv.empty()) throw std::invalid_argument("PtySession: no program");
    try {
        start(std::move(argv), env, options);
    } catch (...) {
        release();
        throw;
    }
}

// Opens everything that can fail before the fork and lets the child report its own failures
// through a pipe, so that a program that cannot be started ends in an exception here.
void PtySession::start(std::vector<std::string> argv, const Env& env, const PtyOptions& options) {
    answer_queries_ = options.answer_queries;
    kitty_keyboard_ = options.kitty_keyboard;
    xterm_ = options.xterm;
    answer_cursor_style_ = options.answer_cursor_style;
    // The emulator answers queries as a terminal does: to the program.
    emulator_.on_reply([this](std::string_view reply) {
        // A reply of the form CSI > ... c is the secondary device attributes; the emulator's own
        // is replaced by xterm's.
        if (xterm_ && reply.starts_with("\x1b[>") && reply.ends_with("c")) {
            reply = "\x1b[>41;379;0c";
        }
        // The emulator makes each answer whole in one piece: a status report of the cursor
        // style is DCS 1 $ r Ps SP q ST.
        if (!answer_cursor_style_ && reply.starts_with("\x1bP1$r") && reply.ends_with(" q\x1b\\")) {
            return;
        }
        if (answer_queries_) answer(reply);
    });
    winsize size{};
    size.ws_row = static_cast<unsigned short>(emulator_.rows());
    size.ws_col = static_cast<unsigned short>(emulator_.cols());
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) fail("openpty");
    // read_master_into reads until EAGAIN, so a blocking master would hang it once the output is
    // used up.
    set_flags(master_, O_NONBLOCK);
    set_flags(slave_, O_NONBLOCK);
    // Taken before the fork, so that nothing the program does to the modes can be in it.
    if (tcgetattr(slave_, &termios_at_start_) != 0) fail("tcgetattr");
    char slave_path[PATH_MAX];
    if (ttyname_r(slave_, slave_path, sizeof slave_path) != 0) fail("ttyname_r");

    // An end that stays -1 means the pty in ChildPlan. A file takes the place of the pipe end that
    // the child would get, so run_child treats both alike.
    int stdin_pipe[2] = {-1, -1};
    int stdout_pipe[2] = {-1, -1};
    int report_pipe[2] = {-1, -1};
    if (options.stdin_pipe && pipe2(stdin_pipe, O_CLOEXEC) != 0) fail("pipe2");
    if (options.stdout_pipe && pipe2(stdout_pipe, O_CLOEXEC) != 0) fail("pipe2");
    if (options.stdin_file) {
        stdin_pipe[0] = ::open(options.stdin_file->c_str(), O_RDONLY | O_CLOEXEC);
        if (stdin_pipe[0] < 0) fail("open " + *options.stdin_file);
    }
    if (options.stdout_file) {
        stdout_pipe[1] =
            ::open(options.stdout_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (stdout_pipe[1] < 0) fail("open " + *options.stdout_file);
    }
    if (options.stdout_reader_gone) {
        if (pipe2(stdout_pipe, O_CLOEXEC) != 0) fail("pipe2");
        // With the only read end closed before the fork, the program's first write to standard
        // output already finds no reader.
        close_fd(stdout_pipe[0]);
    }
    if (pipe2(report_pipe, O_CLOEXEC) != 0) fail("pipe2");

    std::vector<std::string> environment = child_environment(env);
    ChildPlan plan{{},
                   {},
                   slave_path,
                   stdin_pipe[0],
                   stdout_pipe[1],
                   report_pipe[1],
                   {options.stdin_closed, options.stdout_closed, options.stderr_closed},
                   options.controlling_terminal,
                   options.nonblocking_terminal,
                   static_cast<rlim_t>(options.file_size_limit)};
    for (auto& a : argv)
        plan.argv.push_back(a.data());
    plan.argv.push_back(nullptr);
    for (auto& e : environment)
        plan.envp.push_back(e.data());
    plan.envp.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) run_child(plan);

    // The parent's copies of the child's ends must go: while one write end is open here, reading
    // the report pipe or the stdout pipe never reaches its end.
    close_fd(stdin_pipe[0]);
    close_fd(stdout_pipe[1]);
    close_fd(report_pipe[1]);
    stdin_write_ = stdin_pipe[1];
    stdout_read_ = stdout_pipe[0];
    // The two ends of a pipe have separate status flags, so the program's end stays blocking.
    if (stdin_write_ >= 0) set_flags(stdin_write_, O_NONBLOCK);
    if (stdout_read_ >= 0) set_flags(stdout_read_, O_NONBLOCK);

    // The report pipe closes at the exec, or brings the step that failed.
    int report[2] = {0, 0};
    pollfd p{report_pipe[0], POLLIN, 0};
    poll(&p, 1, static_cast<int>(internal_timeout.count()));
    ssize_t n = ::read(report_pipe[0], report, sizeof report);
    close_fd(report_pipe[0]);
    // A successful exec gives an end of file, thus n is 0. A full report means that the child is
    // exiting: it is reaped here, and pid_ goes back to -1 so that release() does not signal it.
    if (n == sizeof report) {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // The child's errno replaces whatever waitpid left, so the message names the real cause.
        errno = report[1];
        fail(std::string("cannot start ") + argv[0] + ": " + child_step_name(report[0]));
    }
    if (stdin_write_ >= 0) {
        // Bytes beyond the pipe's capacity wait for the program to read; the pty is not read
        // during that time.
        write_all(stdin_write_, *options.stdin_pipe, "write to the stdin pipe");
        if (!options.keep_stdin_open) close_fd(stdin_write_);
    }
}

PtySession::~PtySession() {
    release();
}

// Called by the destructor and by a constructor that failed, so it has to cope with any mix of
// open and unopened descriptors. A child whose status_ is set is already reaped, and its number
// may belong to another process.
void PtySession::release() {
    if (pid_ > 0 && !status_) {
        // The child leads its own process group: its children go too.
        kill(-pid_, SIGKILL);
        // Reaches the child also where it has not yet got to setsid and so has no group of its
        // own.
        kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
    close_fd(stdin_write_);
    close_fd(stdout_read_);
    close_fd(master_);
    close_fd(slave_);
}

void PtySession::hang_up() {
    // The slave stays open, so termios_now() still works. With master_ at -1, answer() drops
    // replies, and poll in pump() skips the entry while the stdout pipe is still served.
    close_fd(master_);
    master_ = -1;
}

void PtySession::send(std::string_view bytes) {
    write_all(master_, bytes, "write to the pty");
}

// A single write without a retry: a full terminal or an interrupted call counts as 0 bytes taken,
// and only other errors throw.
std::size_t PtySession::send_some(std::string_view bytes) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno != EAGAIN && errno != EINTR) fail("write to the pty");
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

void PtySession::write_stdin(std::string_view bytes) {
    if (stdin_write_ < 0) throw std::logic_error("write_stdin: no open stdin pipe");
    write_all(stdin_write_, bytes, "write to the stdin pipe");
}

void PtySession::close_stdin() {
    close_fd(stdin_write_);
}

// Sequences can be split between reads, so the scan runs over raw_ and not over `bytes`;
// keyboard_scan_ is the index of the first byte not yet settled.
void PtySession::take(std::string_view bytes) {
    raw_.append(bytes);
    // The keyboard protocol's stack: CSI > flags u pushes, CSI < u pops, CSI ? u asks. The
    // answer goes before what the emulator answers to the same output.
    while (kitty_keyboard_) {
        std::size_t at = raw_.find("\x1b[", keyboard_scan_);
        if (at == std::string::npos) {
            // A last ESC may be the first half of a CSI, so it is looked at again: 10 bytes that
            // end in ESC leave the scan at 9.
            keyboard_scan_ = raw_.size() - (raw_.ends_with('\x1b') ? 1 : 0);
            break;
        }
        std::size_t end = at + 2;
        // A CSI sequence ends at its first byte from 0x40 to 0x7E. For ESC [ > 5 u at index 0, end
        // is 4, the sequence is ">5u" and the flags pushed are 5.
        while (end < raw_.size() && !(raw_[end] >= 0x40 && raw_[end] <= 0x7E))
            ++end;
        if (end == raw_.size()) {
            keyboard_scan_ = at;  // the rest comes with the next read
            break;
        }
        keyboard_scan_ = end + 1;
        std::string_view sequence = std::string_view(raw_).substr(at + 2, end - at - 1);
        if (sequence == "?u") {
            answer("\x1b[?" + std::to_string(keyboard_flags()) + "u");
        } else if (sequence == "<u") {
            // A pop from an empty stack is ignored, and keyboard_flags() then stays 0.
            if (!keyboard_flags_.empty()) keyboard_flags_.pop_back();
        } else if (sequence.size() > 2 && sequence.front() == '>' && sequence.back() == 'u') {
            keyboard_flags_.push_back(static_cast<unsigned>(
                std::stoul(std::string(sequence.substr(1, sequence.size() - 2)))));
        }
    }
    emulator_.feed(bytes);
}

// Does not wait for room, since it runs while output is being read: if the program's input is
// full, the rest of the answer is dropped. After a hang-up there is nobody to answer.
void PtySession::answer(std::string_view bytes) {
    if (master_ < 0) return;
    while (!bytes.empty()) {
        ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void PtySession::read_master_into(std::string& out) {
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            ++reads_;
            out.append(buffer, static_cast<std::size_t>(n));
            // Returns at 1 MiB or up to one buffer beyond it. The size includes what `out` held
            // before the call.
            if (out.size() >= (1u << 20)) return;  // a program that never stops writing
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return;  // EAGAIN: nothing more now; EIO: no slave left
    }
}

// An end of file closes the descriptor and sets it to -1, which is how drain_after_exit() sees
// that the pipe is finished; EAGAIN leaves it open for the next call.
void PtySession::read_stdout_pipe() {
    if (stdout_read_ < 0) return;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(stdout_read_, buffer, sizeof buffer);
        if (n > 0) {
            piped_stdout_.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            close_fd(stdout_read_);
            return;
        } else if (errno != EINTR) {
            return;
        }
    }
}

std::size_t PtySession::pump(Millis timeout) {
    auto deadline = Clock::now() + timeout;
    pollfd fds[2] = {{master_, POLLIN, 0}, {stdout_read_, POLLIN, 0}};
    int ready = 0;
    do {
        // The descriptor may be -1, for no pipe or a finished one; poll ignores a negative fd.
        fds[1].fd = stdout_read_;
        ready = poll(fds, 2, millis_left(deadline));
    } while (ready < 0 && errno == EINTR);
    read_stdout_pipe();
    // A return of 0 speaks of the pty alone: the stdout pipe may have brought bytes in the same
    // call.
    if (ready <= 0 || !(fds[0].revents & POLLIN)) return 0;
    std::string bytes;
    read_master_into(bytes);
    take(bytes);
    return bytes.size();
}

// `done` is tested before the first pump, so a timeout of 0 still tests once. Pumping in slices of
// at most 20 ms lets a condition that does not depend on output be noticed too.
bool PtySession::wait_until(const std::function<bool()>& done, Millis timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        pump(std::min<Millis>(Millis{millis_left(deadline)}, Millis{20}));
    }
}

bool PtySession::wait_for_text(int row, std::string_view text, Millis timeout) {
    return wait_until([&] { return emulator_.row_text(row).find(text) != std::string::npos; },
                      timeout);
}

std::optional<ExitStatus> PtySession::wait_exit(Millis timeout) {
    // The child can be reaped only once; later calls return the remembered status.
    if (status_ || pid_ <= 0) return status_;
    auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        rusage usage{};
        // wait4 gives the resource usage of this one child, from which cpu_time_ is the sum of
        // user and system time.
        pid_t r = wait4(pid_, &status, WNOHANG, &usage);
        if (r == pid_) {
            auto micros = [](const timeval& t) {
                return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
            };
            cpu_time_ = micros(usage.ru_utime) + micros(usage.ru_stime);
            status_ = WIFSIGNALED(status) ? ExitStatus::killed_by(WTERMSIG(status))
                                          : ExitStatus::exited_with(WEXITSTATUS(status));
            drain_after_exit();
            return status_;
        }
        if (r < 0 && errno != EINTR) fail("waitpid");
        if (Clock::now() >= deadline) return std::nullopt;
        // Reading goes on during the wait, since a program blocked on a full pty would never get
        // to its end.
        pump(std::min<Millis>(Millis{millis_left(deadline)}, Millis{10}));
    }
}

void PtySession::drain_after_exit() {
    if (master_ < 0) return;  // hung up: nothing more can come
    write_all(slave_, drain_marker, "write of the drain marker");
    auto deadline = Clock::now() + internal_timeout;
    std::string pending;
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        int ready = poll(&p, 1, millis_left(deadline));
        if (ready > 0) read_master_into(pending);
        read_stdout_pipe();
        // The marker may arrive in pieces over several reads, so the search covers all that is
        // pending. It is cut out before take(), and neither raw_ nor the emulator sees it.
        auto at = pending.find(drain_marker);
        if (at != std::string::npos) {
            pending.erase(at, drain_marker.size());
            break;
        }
        // Without the marker the bytes read so far are still taken over.
        if (ready == 0 || (ready < 0 && errno != EINTR)) break;  // the marker never came
    }
    take(pending);
    // The child's end closed the write end: what the pipe still holds is all of it.
    if (stdout_read_ >= 0) {
        pollfd p{stdout_read_, POLLIN, 0};
        // Ends when the pipe reaches its end of file, or at the same deadline if a descendant of
        // the program still holds the write end.
        while (stdout_read_ >= 0 && poll(&p, 1, millis_left(deadline)) > 0)
            read_stdout_pipe();
    }
}

// Goes to the child alone, not to its process group, and does nothing once its end has been seen.
void PtySession::signal(int sig) {
    if (pid_ > 0 && !status_ && kill(pid_, sig) != 0) fail("kill");
}

void PtySession::resize(int rows, int cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    // The emulator follows only after the pty has accepted the size, so a failure leaves it as it
    // was.
    if (ioctl(master_, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
    emulator_.resize(rows, cols);
}

void PtySession::feed_emulator(std::string_view bytes) {
    // Bypasses take(): these bytes do not enter raw_ or the keyboard protocol's scan, as they are
    // not the program's output.
    emulator_.feed(bytes);
}

termios PtySession::termios_now() const {
    termios t{};
    if (tcgetattr(slave_, &t) != 0) fail("tcgetattr");
    return t;
}

// Switches the terminal to non-canonical input for the reading and then puts the program's modes
// back, so that termios_now() still shows what was handed back. The bytes are consumed: a second
// call does not return them again.
std::string PtySession::unread_input() {
    // Without the canonical mode the program handed back, the bytes of an unfinished line can
    // be read too.
    termios handed_back = termios_now();
    termios raw = handed_back;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    // TCSANOW keeps the input that is already waiting; TCSAFLUSH would discard the very bytes
    // looked for.
    if (tcsetattr(slave_, TCSANOW, &raw) != 0) fail("tcsetattr");
    std::string unread;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(slave_, buffer, sizeof buffer);
        if (n > 0) {
            unread.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    if (tcsetattr(slave_, TCSANOW, &handed_back) != 0) fail("tcsetattr");
    return unread;
}

// Works from the last CSI ?25h in `raw`. For "x", ESC[?25h and ESC[2 q, at is 1 and end is 7; the
// one digit brings digits to 3, and 3 + 2 more bytes make the result 12. Any other sequence after
// the cursor's return is not counted.
std::size_t end_of_restore(std::string_view raw) {
    constexpr std::string_view shown = "\x1b[?25h";
    std::size_t at = raw.rfind(shown);
    if (at == std::string_view::npos) return at;
    std::size_t end = at + shown.size();
    std::string_view rest = raw.substr(end);
    if (rest.starts_with("\x1b[")) {
        std::size_t digits = 2;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        if (rest.substr(digits).starts_with(" q")) end += digits + 2;
    }
    return end;
}

std::string termios_differences(const termios& expected, const termios& actual) {
    std::ostringstream out;
    // The values are widened to unsigned long, so the c_cc entries print as numbers and not as
    // characters. A c_lflag of 0x5 that became 0x1 gives "c_lflag: 0x5 -> 0x1 (bits changed 0x4)".
    auto field = [&out](const char* name, unsigned long want, unsigned long got) {
        if (want == got) return;
        out << name << ": 0x" << std::hex << want << " -> 0x" << got << " (bits changed 0x"
            << (want ^ got) << ")" << std::dec << "\n";
    };
    field("c_iflag", expected.c_iflag, actual.c_iflag);
    field("c_oflag", expected.c_oflag, actual.c_oflag);
    field("c_cflag", expected.c_cflag, actual.c_cflag);
    field("c_lflag", expected.c_lflag, actual.c_lflag);
    field("c_cc[VMIN]", expected.c_cc[VMIN], actual.c_cc[VMIN]);
    field("c_cc[VTIME]", expected.c_cc[VTIME], actual.c_cc[VTIME]);
    return out.str();
}

}  // namespace e2e
