#include "terminal/terminal_firmware.hpp"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "crash/crash.hpp"
#include "files/files.hpp"
#include "keyboard/pc_keyboard.hpp"
#include "terminal/terminal_environment.hpp"
#include "terminal/tty.hpp"
#include "textscreen/run_program.hpp"

namespace textscreen::terminal {

namespace {

using Clock = std::chrono::steady_clock;

// The keys held for the picture while the too-small notice shows: as many as the PC's own
// type-ahead buffer holds. They are typed blind; past them a key is dropped with a beep, as the
// PC beeps at a key its full buffer cannot take, and the memory they take never grows.
constexpr std::size_t held_keys_while_too_small = 15;

// The queries: the kitty keyboard protocol's flags, the terminal's type, the cursor's style
// (DECRQSS for DECSCUSR: only a terminal that answers it is given the PC's cursor shape, and
// its answer is put back at the end), then the primary device attributes, which every terminal
// answers, and answers last. The Linux console reads DCS as a palette of its own: it is not
// asked for the style.
constexpr std::string_view keyboard_queries = "\x1b[?u\x1b[>c";
constexpr std::string_view style_query = "\x1bP$q q\x1b\\";
constexpr std::string_view attributes_query = "\x1b[c";

// The kitty keyboard protocol: every key as a sequence with its press, repeat and release, the
// key's place on a US keyboard and its text (flags 1+2+4+8+16), pushed on the terminal's stack
// and popped at the end.
constexpr std::string_view kitty_push = "\x1b[>31u";
constexpr std::string_view kitty_pop = "\x1b[<u";
// xterm: Alt as an ESC prefix (metaSendsEscape), BackSpace sending DEL so that BS is
// Ctrl+BackSpace (DECBKM reset), and the keypad in application mode whatever NumLock says (the
// numLock resource off, DECNKM set), so that its keys come as SS3 sequences of their own; all
// saved first and restored with XTRESTORE. modifyOtherKeys level 2, reset at the end.
constexpr std::string_view xterm_set =
    "\x1b[?1036;67;1035;66s\x1b[?1036h\x1b[?67l\x1b[?1035l\x1b[?66h\x1b[>4;2m";
constexpr std::string_view xterm_restore = "\x1b[>4m\x1b[?1036;67;1035;66r";
// The restore sequence is kept whole for the signal handlers: the longest one fits.
static_assert(std::max(xterm_restore.size(), kitty_pop.size()) + Renderer::max_restore_length <=
              tty::max_restore_length);
// The type that xterm gives in its secondary device attributes.
constexpr unsigned xterm_type = 41;

// The status of an end on output that cannot be written (EX_IOERR), and of the way out of the
// too-small notice (as after Ctrl+C in a shell).
constexpr int output_failed_status = 74;
constexpr int notice_quit_status = 130;
constexpr const char* interrupted_message = "stopped with Ctrl+C while it was not reading keys";

// The milliseconds from now to `then`, rounded up, so that a wait of them reaches it.
int milliseconds_until(Clock::time_point then) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(then - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000));
}

}  // namespace

TerminalFirmware::TerminalFirmware(const char* name, int input_fd, int output_fd,
                                   std::chrono::microseconds frame_interval)
    : name_(name),
      input_fd_(input_fd),
      output_fd_(output_fd),
      output_is_terminal_(isatty(output_fd) == 1),
      input_is_terminal_(isatty(input_fd) == 1),
      renderer_(colour_mode_from_environment(), erase_uses_background()),
      frame_interval_(frame_interval),
      monochrome_(colour_unwanted()),
      input_(std::chrono::milliseconds(esc_delay_ms_from_environment())) {
    crash::set_program_name(name);
    tty::start(input_fd, output_fd);
    check_size();
    // Only a terminal on both sides can answer, and a dumb one is not asked.
    if (output_is_terminal_ && input_is_terminal_ && terminal_answers_queries()) {
        probe_ = Probe::to_ask;
        ask_style_ = cursor_style_answered();
    }
    running_since_ = last_key_read_ = Clock::now();
    tty::watch_for_interrupt(std::string(name) + ": " + interrupted_message + "\n",
                             interrupt_after.count());
}

void TerminalFirmware::update_restore_sequence() {
    if (!output_is_terminal_) return;
    // Over the too-small notice the shell goes on below the notice's four lines.
    CursorPosition cursor = too_small_ ? CursorPosition{4, 0} : video_.cursor;
    // Fits by construction (the static_assert above); refused, it would leave the last one.
    [[maybe_unused]] bool kept =
        tty::set_restore_sequence(modes_restore_ + renderer_.restore_sequence(cursor));
}

// A terminal that has hung up (EIO) shows nothing more; its input ends too, which ends the
// program as any end of input does.
bool TerminalFirmware::output_lost(int error) const {
    return error != 0 && !(error == EIO && output_is_terminal_);
}

void TerminalFirmware::write_out(std::string_view bytes) {
    if (Result<void> written = tty::write_frame(output_fd_, bytes);
        !written && output_lost(written.error().code)) {
        end_on_output_error(written.error().code);
    }
}

std::string TerminalFirmware::output_error_line(int error) const {
    return std::string(name_) + ": cannot write to standard output: " +
           (error == EBADF ? "it is closed" : std::strerror(error)) + "\n";
}

void TerminalFirmware::end_on_output_error(int error) {
    output_error_ = error;
    end(output_failed_status, nullptr);
}

// The restore sequence knows the modes before they are set: a signal in between pops what was
// never pushed, which the terminal ignores.
void TerminalFirmware::set_keyboard_modes(std::string set, std::string restore) {
    modes_set_ = std::move(set);
    modes_restore_ = std::move(restore);
    update_restore_sequence();
    write_out(modes_set_);
}

void TerminalFirmware::take_replies() {
    if (probe_ != Probe::asked) return;
    const TerminalReplies& replies = input_.replies();
    if (!replies.device_attributes) return;
    probe_ = Probe::answered;
    tty::set_answer_awaited(false);
    // The style the terminal had: from now on the PC's shape can be set and this put back.
    if (replies.cursor_style) renderer_.set_reported_style(*replies.cursor_style);
    if (replies.keyboard_flags) {
        set_keyboard_modes(std::string(kitty_push), std::string(kitty_pop));
    } else if (replies.terminal_type == xterm_type) {
        set_keyboard_modes(std::string(xterm_set), std::string(xterm_restore));
        input_.set_bs_is_ctrl_backspace(true);
    }
}

void TerminalFirmware::check_size() {
    too_small_ = false;
    if (!output_is_terminal_) return;
    auto size = tty::window_size(output_fd_);
    too_small_ = size && (size->rows < screen_rows || size->columns < screen_columns);
    if (size) renderer_.set_terminal_size(size->rows, size->columns);
}

// The terminal's questions (its keyboard, cursor style and attributes), asked once, go in the
// same write as the first frame, before it.
void TerminalFirmware::put_queries_first() {
    if (probe_ != Probe::to_ask) return;
    std::string queries(keyboard_queries);
    if (ask_style_) queries += style_query;
    queries += attributes_query;
    out_.insert(0, queries);
    probe_ = Probe::asked;
    input_.asked(Clock::now());
    tty::set_answer_awaited(true);
}

void TerminalFirmware::present(std::string_view extra) {
    out_.clear();
    if (output_is_terminal_ && mode_set_) {
        if (!too_small_) {
            renderer_.frame(video_, out_);
        } else if (!notice_shown_) {
            auto size = tty::window_size(output_fd_);
            out_ += "\x1b[0m\x1b[H\x1b[2J\x1b[?25h";
            out_ += "Terminal too small: ";
            if (size) out_ += std::to_string(size->columns) + "x" + std::to_string(size->rows);
            out_ +=
                "\r\nThis program needs 80x25.\r\nEnlarge the terminal to go on,\r\nor press "
                "Ctrl+C to end the program.";
            notice_shown_ = true;
            renderer_.invalidate();
        }
        update_restore_sequence();
    }
    put_queries_first();
    if (output_is_terminal_) out_ += extra;
    if (!out_.empty()) write_out(out_);
    held_since_.reset();
    running_since_ = Clock::now();
}

int TerminalFirmware::hand_back(int status, const char* message) {
    // The answer to the queries is read here rather than echoed into the shell after the end,
    // and so is a reply that has begun, however slowly it comes; keys typed meanwhile are read
    // with it and dropped.
    bool first_end = !ending_;
    ending_ = true;
    if (probe_ == Probe::asked && first_end) {
        while (!input_ended_) {
            std::optional<Clock::time_point> due = input_.answer_due(Clock::now());
            if (!due) break;
            read_input(milliseconds_until(*due));
        }
        probe_ = Probe::answered;
        tty::set_answer_awaited(false);
    }
    out_.clear();
    if (mode_set_) {
        if (!output_is_terminal_) {
            out_ = video_.plain_text();  // for an output that is not a terminal
        } else if (!too_small_) {
            renderer_.last_frame(video_, out_);
        }
        update_restore_sequence();
    }
    // Output that cannot be written ends with its own line and status, after any other.
    if (Result<void> written = tty::hand_back(out_);
        !written && output_lost(written.error().code) && !output_error_) {
        output_error_ = written.error().code;
    }
    std::string lines;
    // A message may carry outside text (an exception's what()): its control bytes are shown,
    // never sent to the terminal as sequences of their own.
    if (message) lines = std::string(name_) + ": " + files::shown(message) + "\n";
    if (output_error_) {
        lines += output_error_line(output_error_);
        status = output_failed_status;
    }
    if (!lines.empty()) {
        [[maybe_unused]] Result<void> said = files::write_all(STDERR_FILENO, lines);
    }
    return status;
}

void TerminalFirmware::end(int status, const char* message) {
    std::exit(hand_back(status, message));
}

void TerminalFirmware::hand_back_at_exit() {
    if (!ending_) hand_back(0, nullptr);
}

void TerminalFirmware::set_video_mode(std::uint8_t mode) {
    VgaFirmware::set_video_mode(mode);
    mode_set_ = true;
    renderer_.invalidate();
}

void TerminalFirmware::teletype(std::uint8_t character, std::uint8_t) {
    // The bell rings after the picture that precedes it, in the same write.
    if (video_.teletype(character)) {
        present("\a");
    } else {
        present_if_due();
    }
}

void TerminalFirmware::resume() {
    running_since_ = Clock::now();
}

// The steady clock as its coarse reading gives it: the same clock (CLOCK_MONOTONIC, which the
// steady clock reads) as of its last tick, a few milliseconds behind at most, for a tenth of the
// cost: it is read after every video service.
namespace {
Clock::time_point coarse_now() {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) return Clock::now();
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
}
}  // namespace

void TerminalFirmware::present_if_due() {
    // One coarse clock read per call, against 1/60 s (the burst's interval may be set apart for
    // its tests): a keyboard loop that answers its key within a frame interval writes its frame
    // only when it next reads a key, as before.
    if (coarse_now() - running_since_ < default_frame_interval || ending_) return;
    std::size_t before = keys_.size();
    read_input(0);
    take_replies();
    check_interrupt(before);
    present();
}

void TerminalFirmware::check_interrupt(std::size_t from) {
    if (reading_key_ || Clock::now() - last_key_read_ < interrupt_after) return;
    const KeyCode ctrl_c = *keyboard::basic_read(keyboard::Key::c, {.ctrl = true}, false);
    if (std::find(keys_.begin() + static_cast<std::ptrdiff_t>(from), keys_.end(), ctrl_c) !=
        keys_.end()) {
        end(tty::interrupted_status, interrupted_message);
    }
}

TickCount TerminalFirmware::read_tick_count() {
    TickCount t = clock_.read_tick_count();
    present_if_due();
    return t;
}

void TerminalFirmware::wait(std::uint32_t microseconds) {
    auto until = Clock::now() + std::chrono::microseconds(microseconds);
    present();
    for (;;) {
        auto now = Clock::now();
        if (now >= until) break;
        std::size_t before = keys_.size();
        read_input(milliseconds_until(until));
        take_replies();
        check_interrupt(before);
        // A resize meanwhile has repainted; the keys stay queued for the next key read.
    }
    resume();
}

// A terminal answers as a VGA: with a colour analog display, or with a monochrome analog one
// where the terminal is not to show colour.
DisplayCombination TerminalFirmware::read_display_combination() {
    return {0x1A, static_cast<std::uint8_t>(monochrome_ ? 0x07 : 0x08), 0x00};
}

void TerminalFirmware::repaint() {
    tty::take_wake_ups();
    check_size();
    notice_shown_ = false;
    renderer_.invalidate();
    // Back from a stop, the keyboard modes the stop put back are asked for again.
    present(tty::take_continued() ? std::string_view(modes_set_) : std::string_view());
}

bool TerminalFirmware::key_waiting() {
    bool watch = !too_small_ && !input_ended_;
    pollfd fds[2] = {{watch ? input_fd_ : -1, POLLIN, 0}, {tty::wake_fd(), POLLIN, 0}};
    if (poll(fds, 2, 0) <= 0) return !too_small_ && !keys_.empty();
    if (fds[1].revents & POLLIN) repaint();
    return !too_small_ && (!keys_.empty() || (fds[0].revents & POLLIN));
}

void TerminalFirmware::wait_for_input() {
    std::size_t held = keys_.size();
    read_input(-1);
    take_replies();
    // While the notice is up the keys are held for the picture, but Ctrl+C ends the program.
    const KeyCode ctrl_c = *keyboard::basic_read(keyboard::Key::c, {.ctrl = true}, false);
    if (too_small_ && std::find(keys_.begin() + static_cast<std::ptrdiff_t>(held), keys_.end(),
                                ctrl_c) != keys_.end()) {
        end(notice_quit_status, "ended with Ctrl+C while the terminal was too small");
    }
    // The keys that came past those the notice holds are dropped, with one beep for the read
    // that brought them.
    std::size_t kept = std::max(held, held_keys_while_too_small);
    if (too_small_ && keys_.size() > kept) {
        keys_.resize(kept);
        present("\a");
    }
}

void TerminalFirmware::read_input(int timeout_ms) {
    // Input is read and decoded as it comes in every state, the too-small notice included, so
    // that a lone ESC is Esc by its own timing: bytes held are waited for up to the time the
    // decoder settles them (the Esc delay, or a reply's wait for its next byte).
    bool watch = !input_ended_;
    if (std::optional<Clock::time_point> deadline = input_.deadline(); watch && deadline) {
        int wait = milliseconds_until(*deadline);
        timeout_ms = timeout_ms < 0 ? wait : std::min(timeout_ms, wait);
    }
    pollfd fds[2] = {{watch ? input_fd_ : -1, POLLIN, 0}, {tty::wake_fd(), POLLIN, 0}};
    int ready = poll(fds, 2, timeout_ms);
    std::vector<KeyCode> decoded;
    if (ready < 0) {
        if (errno != EINTR && errno != EAGAIN) end(1, "cannot wait for input");
        return;
    }
    if (ready == 0 && watch) input_.wait_over(Clock::now(), decoded);
    if (fds[1].revents & POLLIN) repaint();
    if (fds[0].revents & POLLNVAL) {
        // A closed standard input: its end, as with an empty one.
        input_.input_ended(decoded);
        input_ended_ = true;
    } else if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buffer[512];
        ssize_t n = ::read(input_fd_, buffer, sizeof buffer);
        if (n > 0) {
            input_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), Clock::now(),
                        decoded);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            input_.input_ended(decoded);
            input_ended_ = true;
        }
    }
    keys_.insert(keys_.end(), decoded.begin(), decoded.end());
}

KeyCode TerminalFirmware::read_key() {
    reading_key_ = true;
    tty::reading_keys(true);
    for (;;) {
        // A key already on its way is answered without a frame: a burst of keys (a paste, a
        // pipe) shows its final picture when the program next waits, and a frame whenever a
        // frame interval has passed since the first key it held back. Bytes that bring no key
        // never hold the frame back: it is written before any wait.
        bool waiting = key_waiting();
        auto now = Clock::now();
        if (waiting && !held_since_) held_since_ = now;
        if (!waiting || now - *held_since_ >= frame_interval_) present();
        if (!keys_.empty() && !too_small_) break;
        if (input_ended_ && keys_.empty()) end(1, "end of input: no key left to read");
        // A terminal that hangs up while too small can never show the keys held for it.
        if (input_ended_ && too_small_ && input_is_terminal_) {
            end(1, "end of input while the terminal was too small");
        }
        wait_for_input();
    }
    KeyCode key = keys_.front();
    keys_.pop_front();
    reading_key_ = false;
    last_key_read_ = Clock::now();
    tty::reading_keys(false);
    resume();
    return key;
}

void TerminalFirmware::terminate(std::uint8_t status) {
    end(status, nullptr);
}

void TerminalFirmware::fail(const char* why) {
    end(failure_status, why);
}

}  // namespace textscreen::terminal
