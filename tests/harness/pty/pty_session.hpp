// A program run in a pseudo-terminal whose output goes into a terminal emulator (libvterm), for
// tests that look at the terminal as a user would: the cells with their colours, the cursor, the
// exit status and the terminal's modes after the end.
//
// Every wait takes a timeout; the destructor kills a child that still runs and reaps it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "emulator.hpp"

namespace e2e {

using Millis = std::chrono::milliseconds;

// How long the tests wait for what a program shows or for its end. Generous: only a broken
// program or harness ever waits this long.
inline constexpr Millis kWait{5000};

// How the child ended: a normal exit with its status, or a signal.
struct ExitStatus {
    enum class Kind { exited, signalled };
    Kind kind = Kind::exited;
    int value = 0;

    static ExitStatus exited_with(int status) { return {Kind::exited, status}; }
    static ExitStatus killed_by(int sig) { return {Kind::signalled, sig}; }
    friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};
std::ostream& operator<<(std::ostream& os, const ExitStatus& status);

struct PtyOptions {
    // Standard input from a pipe that holds these bytes instead of the pty. The pipe's write end
    // is closed right after them (end of input) unless keep_stdin_open; then write_stdin() and
    // close_stdin() go on.
    std::optional<std::string> stdin_pipe;
    bool keep_stdin_open = false;
    // Standard output to a pipe, read into piped_stdout(); standard error stays on the pty.
    bool stdout_pipe = false;
    // Standard output to this file instead of the pty ("/dev/full"), opened for writing as a
    // shell's `>` opens it: created where missing, emptied.
    std::optional<std::string> stdout_file;
    // Standard output to a pipe whose reader has left (`program | head -c0`).
    bool stdout_reader_gone = false;
    // The largest file the program may write, in bytes (RLIMIT_FSIZE, `ulimit -f`); 0: no limit.
    std::uint64_t file_size_limit = 0;
    // Standard input from this file instead of the pty ("/dev/null", or a file of keys).
    std::optional<std::string> stdin_file;
    // The pty is the program's controlling terminal (a hang-up then sends it SIGHUP); without,
    // a hang-up shows only on its input and output.
    bool controlling_terminal = true;
    // The pty opened non-blocking (O_NONBLOCK) for the program, as a program that crashed can
    // leave a terminal.
    bool nonblocking_terminal = false;
    // Standard streams the program starts without.
    bool stdin_closed = false;
    bool stdout_closed = false;
    bool stderr_closed = false;
    // The emulator's answers to queries (device attributes) go to the program, as a terminal's
    // do; without, the terminal never answers.
    bool answer_queries = true;
    // The terminal also answers the kitty keyboard protocol's query (CSI ? u) with its flags,
    // before the device attributes; the flags pushed are in keyboard_flags().
    bool kitty_keyboard = false;
    // The terminal says it is xterm in its secondary device attributes (CSI > 41 ; 379 ; 0 c).
    bool xterm = false;
    // The terminal answers the query for its cursor style (DECRQSS for DECSCUSR); without, it
    // answers the other queries alone, as many terminals do.
    bool answer_cursor_style = true;
};

class PtySession {
  public:
    using Env = std::vector<std::pair<std::string, std::string>>;

    // Starts argv[0] (a path) on a new pty of rows x cols as its controlling terminal, with
    // TERM=xterm-256color, no COLORTERM, LINES or COLUMNS (unless `env` sets them) and `env`
    // added. Throws std::runtime_error when the program cannot be started.
    explicit PtySession(std::vector<std::string> argv, int rows = 25, int cols = 80, Env env = {},
                        PtyOptions options = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Input: keys typed on the terminal (the pty's master side).
    void send(std::string_view bytes);
    // As much of `bytes` as the terminal takes now, without waiting; how many bytes that was.
    std::size_t send_some(std::string_view bytes);
    // Only with PtyOptions::stdin_pipe and keep_stdin_open.
    void write_stdin(std::string_view bytes);
    void close_stdin();

    // Waits up to `timeout` for output, then reads all that is available into the emulator.
    // Returns the number of bytes read from the pty.
    std::size_t pump(Millis timeout = Millis{0});
    // Pumps until `done` holds; false if it still does not after `timeout`.
    bool wait_until(const std::function<bool()>& done, Millis timeout);
    bool wait_for_text(int row, std::string_view text, Millis timeout);
    // The child's end, once it has come within `timeout`; all its output is read by then.
    std::optional<ExitStatus> wait_exit(Millis timeout);
    // The processor time (user and system) the child used, once wait_exit has seen its end.
    std::chrono::microseconds cpu_time() const { return cpu_time_; }

    void signal(int sig);
    // Closes the terminal's side of the pty, as when a terminal window is closed: the program
    // sees a hang-up. Nothing more is read after it.
    void hang_up();
    // A new window size: the kernel tells the foreground process group with SIGWINCH.
    void resize(int rows, int cols);
    // Bytes the emulator shows as if they had been on the terminal before (a shell's output).
    void feed_emulator(std::string_view bytes);

    // The emulated terminal: its screen, its cursor and what it has answered to queries (sent to
    // the child unless answer_queries is off).
    const Emulator& terminal() const { return emulator_; }

    // What came out of the pty, byte for byte, and in how many read()s.
    const std::string& raw_output() const { return raw_; }
    std::size_t read_count() const { return reads_; }
    const std::string& piped_stdout() const { return piped_stdout_; }
    // With PtyOptions::kitty_keyboard: the flags the program has pushed and not popped (0: none).
    unsigned keyboard_flags() const { return keyboard_flags_.empty() ? 0 : keyboard_flags_.back(); }

    // What the program left unread on the terminal's input, read once it has ended: what a shell
    // started after it would read as typing.
    std::string unread_input();

    // The pty's modes now (also after the child's end) and right after the pty was created.
    termios termios_now() const;
    const termios& termios_at_start() const { return termios_at_start_; }

    pid_t pid() const { return pid_; }

  private:
    void start(std::vector<std::string> argv, const Env& env, const PtyOptions& options);
    void release();  // kills and reaps a child that still runs, closes everything
    void read_master_into(std::string& out);
    void read_stdout_pipe();
    void take(std::string_view bytes);
    void answer(std::string_view bytes);  // written to the program as the terminal's
    void drain_after_exit();

    int master_ = -1;
    int slave_ = -1;
    int stdin_write_ = -1;
    int stdout_read_ = -1;
    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
    std::chrono::microseconds cpu_time_{0};
    termios termios_at_start_{};
    std::string raw_;
    std::size_t reads_ = 0;
    std::string piped_stdout_;
    bool answer_queries_ = true;
    bool kitty_keyboard_ = false;
    bool xterm_ = false;
    bool answer_cursor_style_ = true;
    std::vector<unsigned> keyboard_flags_;
    std::size_t keyboard_scan_ = 0;
    Emulator emulator_;
};

// Where the hand-back ends in `raw`, the bytes a program wrote: after the cursor shown again
// (CSI ?25h) and, where the program set the cursor's style, the style put back (CSI n SP q).
// std::string_view::npos where no hand-back is found.
std::size_t end_of_restore(std::string_view raw);

// The modes that a program must hand back, compared field by field: c_iflag, c_oflag, c_cflag,
// c_lflag, c_cc[VMIN] and c_cc[VTIME]. Empty when they are equal, else one line per difference.
std::string termios_differences(const termios& expected, const termios& actual);

}  // namespace e2e
