#include "terminal/tty.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "crash/crash.hpp"
#include "files/files.hpp"

namespace textscreen::terminal::tty {

namespace {

// State the handlers read. Written only with the handled signals blocked.
struct termios saved_modes;
struct termios raw_modes;
volatile sig_atomic_t have_saved_modes = 0;
volatile sig_atomic_t handed_back = 0;
volatile sig_atomic_t continued = 0;
int terminal_fd = -1;
int restore_fd = -1;
char restore_bytes[max_restore_length];
volatile sig_atomic_t restore_length = 0;
int wake_pipe[2] = {-1, -1};
// When the queries went out, on the monotonic clock in nanoseconds, while their answer is still
// on its way; 0 otherwise. Lock-free, so a handler may read it.
std::atomic<std::int64_t> answer_asked_at{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

// The interrupt watch (watch_for_interrupt).
struct termios watch_modes;
volatile sig_atomic_t watching = 0;      // the timer exists
volatile sig_atomic_t interrupt_on = 0;  // the terminal's Ctrl+C is on now
timer_t watch_timer;
long watch_after_ms = 0;
volatile sig_atomic_t program_reading = 0;  // the program is in a key read
volatile sig_atomic_t timer_fired = 0;
long long armed_at_ms = 0;  // CLOCK_MONOTONIC when the timer was last started
char interrupt_line[256];
std::size_t interrupt_line_length = 0;
// The timer's signal carries this value, told from a SIGALRM sent by kill().
constexpr int watch_timer_value = 0x7C1C;

// The signals from outside whose default action ends the process (and SIGRTMIN to SIGRTMAX,
// numbered at run time): each hands the terminal back, then ends the process by that same
// signal. SIGXFSZ (a file written past `ulimit -f`) and SIGXCPU (`ulimit -t`) are among them.
constexpr int outside_ending_signals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT,   SIGPIPE,
                                          SIGALRM, SIGUSR1,   SIGUSR2, SIGVTALRM, SIGPROF,
                                          SIGPWR,  SIGSTKFLT, SIGIO,   SIGXCPU,   SIGXFSZ};

std::int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// The answer that a signal's end must not leave to the line discipline: the terminal, cooked
// again, would echo it into the shell (`^[[?64;1;2c`). Read and dropped until the primary device
// attributes' answer (ESC [ ? ... c), which comes last, has ended, within the wait that the key
// reads give it: 250 ms from the asking, and 100 ms after each byte that comes, never more than
// a second in all. Async-signal-safe.
void drop_awaited_answer() {
    const std::int64_t asked = answer_asked_at.load();
    if (asked == 0 || terminal_fd < 0) return;
    constexpr std::int64_t ms = 1'000'000;
    std::int64_t until = asked + 250 * ms;
    const std::int64_t latest = asked + 1000 * ms;
    int matched = 0;  // of ESC [ ?, then the parameters up to the final c
    for (;;) {
        std::int64_t left = std::min(until, latest) - monotonic_ns();
        if (left <= 0) return;
        pollfd p{terminal_fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>((left + ms - 1) / ms)) <= 0) return;
        char bytes[256];
        ssize_t n = ::read(terminal_fd, bytes, sizeof bytes);
        if (n <= 0) return;
        until = monotonic_ns() + 100 * ms;
        for (ssize_t i = 0; i < n; ++i) {
            char b = bytes[i];
            if (matched == 3 && b == 'c') return;
            if (matched == 3 && ((b >= '0' && b <= '9') || b == ';')) continue;
            constexpr char start[] = "\x1b[?";
            matched = b == start[matched] ? matched + 1 : (b == start[0] ? 1 : 0);
        }
    }
}

// The hand-back that a signal handler may do: the restore bytes kept, then the saved modes.
void hand_back_from_handler() {
    // A terminal left non-blocking (O_NONBLOCK, as a program that crashed can leave it) that
    // reads slowly is waited for, as long as it is there. Async-signal-safe, its error included.
    if (restore_fd >= 0) {
        [[maybe_unused]] Result<void> written =
            files::write_all(restore_fd, {restore_bytes, static_cast<std::size_t>(restore_length)});
    }
    if (have_saved_modes) tcsetattr(terminal_fd, TCSADRAIN, &saved_modes);
}

void wake() {
    if (wake_pipe[1] >= 0) {
        int saved_errno = errno;
        char b = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_pipe[1], &b, 1);
        errno = saved_errno;
    }
}

// A SIGPIPE or SIGXFSZ that a write of the process itself raised (a reader of standard output
// that has left; the file-size limit met by the trace, or by standard output into a file): the
// kernel sends it as from the process itself. That write fails with EPIPE or EFBIG, which the
// firmware and the trace meet as output that cannot be written, with their own line and status;
// the same signals sent from outside end the process as any other.
bool raised_by_own_write(int sig, const siginfo_t& info) {
    return (sig == SIGPIPE || sig == SIGXFSZ) && info.si_code == SI_USER && info.si_pid == getpid();
}

// An end by a signal: the terminal handed back, then what a crash of the program says, then the
// end by that signal.
void on_ending_signal(int sig, siginfo_t* info, void*) {
    if (raised_by_own_write(sig, *info)) return;
    // The watch's timer: the program has not asked for a key for a while.
    if (sig == SIGALRM && info->si_code == SI_TIMER &&
        info->si_value.sival_int == watch_timer_value) {
        timer_fired = 1;
        if (!handed_back && have_saved_modes && !program_reading) {
            int saved_errno = errno;
            interrupt_on = 1;
            tcsetattr(terminal_fd, TCSANOW, &watch_modes);
            errno = saved_errno;
        }
        return;
    }
    // The terminal's Ctrl+C while it is on (from the kernel: not a SIGINT sent by kill()).
    if (sig == SIGINT && interrupt_on && info->si_code == SI_KERNEL) {
        if (!handed_back) {
            handed_back = 1;
            hand_back_from_handler();
            [[maybe_unused]] ssize_t n =
                ::write(STDERR_FILENO, interrupt_line, interrupt_line_length);
        }
        _exit(interrupted_status);
    }
    if (!handed_back) {
        handed_back = 1;
        drop_awaited_answer();
        hand_back_from_handler();
    }
    if (const crash::Fault* fault = crash::crash_of(*info)) crash::say_crashed(*fault);
    crash::raise_default(sig);
}

void on_resize(int) {
    wake();
}

// Every handler runs with all signals blocked, and on the alternate stack: a fault on a full
// stack still hands the terminal back.
struct sigaction action_of(void (*handler)(int)) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigfillset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_ONSTACK;
    return sa;
}

void install(int sig, void (*handler)(int)) {
    struct sigaction sa = action_of(handler);
    sigaction(sig, &sa, nullptr);
}

// A signal that ends the process gets the hand-back; one that is ignored (nohup's SIGHUP, a
// SIGPIPE that the program is to meet as an error of its writes) stays ignored.
void install_ending(int sig) {
    struct sigaction now;
    if (sigaction(sig, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
        now.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction sa = action_of(nullptr);
    sa.sa_sigaction = on_ending_signal;
    sa.sa_flags |= SA_SIGINFO;
    sigaction(sig, &sa, nullptr);
}

void on_stop(int) {
    int saved_errno = errno;
    if (!handed_back) hand_back_from_handler();
    crash::raise_default(SIGTSTP);
    // Continued: raw mode again, and a full repaint once the key loop wakes.
    install(SIGTSTP, on_stop);
    if (!handed_back && have_saved_modes) {
        tcsetattr(terminal_fd, TCSADRAIN, interrupt_on ? &watch_modes : &raw_modes);
    }
    continued = 1;
    wake();
    errno = saved_errno;
}

// One pipe for the life of the process, however often the terminal layer starts.
void open_wake_pipe() {
    if (wake_pipe[0] >= 0) return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // From 3 up: where standard input is closed, the firmware would read its wake-ups as keys.
    Result<int> read_end = files::above_standard_streams(fds[0]);
    Result<int> write_end = files::above_standard_streams(fds[1]);
    if (!read_end || !write_end) {
        if (read_end) ::close(*read_end);
        if (write_end) ::close(*write_end);
        return;
    }
    wake_pipe[0] = *read_end;
    wake_pipe[1] = *write_end;
}

// The signals from outside that end the process, SIGRTMIN to SIGRTMAX among them.
template <typename Each>
void for_each_outside_ending_signal(Each each) {
    for (int sig : outside_ending_signals)
        each(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        each(sig);
}

// The signals that can arrive from outside at any moment; the faults of the program itself
// (SIGSEGV and the like) are never blocked.
sigset_t handled_signals() {
    sigset_t s;
    sigemptyset(&s);
    for_each_outside_ending_signal([&s](int sig) { sigaddset(&s, sig); });
    for (int sig : {SIGWINCH, SIGTSTP, SIGCONT})
        sigaddset(&s, sig);
    return s;
}

}  // namespace

void start(int input_fd, int output_fd) {
    restore_fd = output_fd;
    open_wake_pipe();
    crash::use_signal_stack();
    if (isatty(input_fd) && tcgetattr(input_fd, &saved_modes) == 0) {
        terminal_fd = input_fd;
        raw_modes = saved_modes;
        // Every key reaches the program, Ctrl+C, Ctrl+S and Ctrl+Z included, as on the PC.
        raw_modes.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
        raw_modes.c_oflag &= ~OPOST;
        raw_modes.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw_modes.c_cflag = (raw_modes.c_cflag & ~(CSIZE | PARENB)) | CS8;
        raw_modes.c_cc[VMIN] = 1;
        raw_modes.c_cc[VTIME] = 0;
        have_saved_modes = 1;
        tcsetattr(input_fd, TCSADRAIN, &raw_modes);
    }
    for_each_outside_ending_signal(install_ending);
    for (const crash::Fault& fault : crash::faults)
        install_ending(fault.signal);
    install(SIGWINCH, on_resize);
    install(SIGTSTP, on_stop);
    install(SIGCONT, on_resize);
}

bool set_restore_sequence(std::string_view bytes) {
    if (bytes.size() > max_restore_length) return false;
    sigset_t all = handled_signals(), old;
    sigprocmask(SIG_BLOCK, &all, &old);
    std::memcpy(restore_bytes, bytes.data(), bytes.size());
    restore_length = static_cast<sig_atomic_t>(bytes.size());
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return true;
}

Result<void> hand_back(std::string_view picture) {
    std::string last(picture);
    Result<void> written;
    // Blocked for good: a Ctrl+C typed once the terminal's own modes are back (ISIG on again)
    // waits, and the process ends with the status its program chose.
    sigset_t all = handled_signals();
    sigprocmask(SIG_BLOCK, &all, nullptr);
    if (!handed_back) {
        handed_back = 1;
        last.append(restore_bytes, static_cast<std::size_t>(restore_length));
        if (restore_fd >= 0) written = files::write_all(restore_fd, last);
        if (have_saved_modes) tcsetattr(terminal_fd, TCSADRAIN, &saved_modes);
    }
    return written;
}

// A frame is never cut mid-sequence: a terminal that reads slowly is waited for.
Result<void> write_frame(int fd, std::string_view bytes) {
    sigset_t all = handled_signals(), old;
    sigprocmask(SIG_BLOCK, &all, &old);
    Result<void> written = files::write_all(fd, bytes);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return written;
}

int wake_fd() {
    return wake_pipe[0];
}

bool take_wake_ups() {
    bool any = false;
    char buffer[64];
    while (wake_pipe[0] >= 0 && ::read(wake_pipe[0], buffer, sizeof buffer) > 0)
        any = true;
    return any;
}

bool take_continued() {
    sigset_t all = handled_signals(), old;
    sigprocmask(SIG_BLOCK, &all, &old);
    bool was = continued != 0;
    continued = 0;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return was;
}

void set_answer_awaited(bool awaited) {
    answer_asked_at.store(awaited ? monotonic_ns() : 0);
}

void watch_for_interrupt(std::string_view line, long after_ms) {
    if (!have_saved_modes || watching) return;
    interrupt_line_length = line.copy(interrupt_line, sizeof interrupt_line);
    watch_modes = raw_modes;
    watch_modes.c_lflag |= ISIG | NOFLSH;
    watch_modes.c_cc[VINTR] = 0x03;
    watch_modes.c_cc[VQUIT] = _POSIX_VDISABLE;
    watch_modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    struct sigevent event;
    std::memset(&event, 0, sizeof event);
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    event.sigev_value.sival_int = watch_timer_value;
    if (timer_create(CLOCK_MONOTONIC, &event, &watch_timer) != 0) return;
    watch_after_ms = after_ms;
    watching = 1;
    timer_fired = 1;  // started by the first reading_keys(false)
    reading_keys(false);
}

void reading_keys(bool reading) {
    if (!watching || handed_back) return;
    if (reading) {
        program_reading = 1;
        if (interrupt_on) {
            // The program reads keys again: Ctrl+C is a key.
            sigset_t all = handled_signals(), old;
            sigprocmask(SIG_BLOCK, &all, &old);
            interrupt_on = 0;
            tcsetattr(terminal_fd, TCSANOW, &raw_modes);
            sigprocmask(SIG_SETMASK, &old, nullptr);
        }
        return;
    }
    // The timer is started anew where it has fired (while the program read keys, which it does
    // not count) or was started a tenth of its time ago: a burst of keys read costs no system
    // call per key, and the watch begins between 0.9 and 1 times `after` past the last key read.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long now_ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    if (!timer_fired && now_ms - armed_at_ms < watch_after_ms / 10) {
        program_reading = 0;
        return;
    }
    sigset_t all = handled_signals(), old;
    sigprocmask(SIG_BLOCK, &all, &old);
    program_reading = 0;
    timer_fired = 0;
    struct itimerspec when;
    std::memset(&when, 0, sizeof when);
    when.it_value.tv_sec = watch_after_ms / 1000;
    when.it_value.tv_nsec = watch_after_ms % 1000 * 1'000'000;
    timer_settime(watch_timer, 0, &when, nullptr);
    armed_at_ms = now_ms;
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

std::optional<WindowSize> window_size(int fd) {
    struct winsize ws;
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return std::nullopt;
    return WindowSize{ws.ws_row, ws.ws_col};
}

}  // namespace textscreen::terminal::tty
