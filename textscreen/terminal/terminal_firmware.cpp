#include "terminal/terminal_firmware.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/files.hpp"
#include "keyboard/pc_keyboard.hpp"
#include "terminal/terminal_environment.hpp"
#include "terminal/tty.hpp"
#include "textscreen/run_program.hpp"

namespace textscreen::terminal {

namespace {

using Clock = std::chrono::steady_clock;

// The longest the decoder holds bytes however fast more come: a terminal string that never
// ends gives the keyboard back after it.
constexpr int max_hold_ms = 250;
// A reply that has begun (known by its shape) waits this long for each next byte, however long
// it takes in all: a slow line or a loaded connection never turns its tail into keys. So does
// any byte held while the answer to the queries is awaited (within answer_wait_ms of asking),
// since the reply's first bytes (ESC, ESC [) have no shape of their own yet.
constexpr int reply_gap_ms = 500;
// How long the end of a program waits for the terminal's answer to the queries, so that it does
// not reach the user's shell as typing; a terminal that never answers costs this once.
constexpr int answer_wait_ms = 250;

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

int milliseconds_since(Clock::time_point then) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then).count());
}

}  // namespace

TerminalFirmware::TerminalFirmware(const char* name, int input_fd, int output_fd,
                                   std::chrono::microseconds frame_interval)
    : name_(name),
      input_fd_(input_fd),
      output_fd_(output_fd),
      output_is_terminal_(isatty(output_fd) == 1),
      input_is_terminal_(isatty(input_fd) == 1),
      esc_delay_ms_(esc_delay_ms_from_environment()),
      renderer_(colour_mode_from_environment(), erase_uses_background()),
      frame_interval_(frame_interval),
      monochrome_(colour_unwanted()) {
    tty::enter(input_fd, output_fd);
    check_size();
    // Only a terminal on both sides can answer, and a dumb one is not asked.
    if (output_is_terminal_ && input_is_terminal_ && terminal_answers_queries()) {
        probe_ = Probe::to_ask;
        ask_style_ = cursor_style_answered();
    }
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
    if (int error = tty::write_frame(output_fd_, bytes); output_lost(error)) {
        end_on_output_error(error);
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
    const TerminalReplies& replies = decoder_.replies();
    if (!replies.device_attributes) return;
    probe_ = Probe::answered;
    // The style the terminal had: from now on the PC's shape can be set and this put back.
    if (replies.cursor_style) renderer_.set_reported_style(*replies.cursor_style);
    if (replies.keyboard_flags) {
        set_keyboard_modes(std::string(kitty_push), std::string(kitty_pop));
    } else if (replies.terminal_type == xterm_type) {
        set_keyboard_modes(std::string(xterm_set), std::string(xterm_restore));
        decoder_.set_bs_is_ctrl_backspace(true);
    }
}

void TerminalFirmware::check_size() {
    too_small_ = false;
    if (!output_is_terminal_) return;
    auto size = tty::window_size(output_fd_);
    too_small_ = size && (size->rows < screen_rows || size->columns < screen_columns);
    if (size) renderer_.set_terminal_size(size->rows, size->columns);
}

void TerminalFirmware::flush(std::string_view extra) {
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
    if (probe_ == Probe::to_ask) {
        std::string queries(keyboard_queries);
        if (ask_style_) queries += style_query;
        queries += attributes_query;
        out_.insert(0, queries);
        probe_ = Probe::asked;
        asked_at_ = Clock::now();
    }
    if (output_is_terminal_) out_ += extra;
    if (!out_.empty()) write_out(out_);
    held_since_.reset();
}

void TerminalFirmware::end(int status, const char* message) {
    // The answer to the queries is read here rather than echoed into the shell after the end,
    // and so is a reply that has begun, however slowly it comes; keys typed meanwhile are read
    // with it and dropped.
    bool first_end = !ending_;
    ending_ = true;
    if (probe_ == Probe::asked && first_end) {
        while (!input_ended_) {
            int left = answer_wait_ms - milliseconds_since(asked_at_);
            if (reply_may_be_open()) {
                read_input(reply_gap_ms);
            } else if (!decoder_.replies().device_attributes && left > 0) {
                read_input(left);
            } else {
                break;
            }
        }
        probe_ = Probe::answered;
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
    if (int error = tty::leave(out_); output_lost(error) && !output_error_) output_error_ = error;
    std::string lines;
    if (message) lines = std::string(name_) + ": " + message + "\n";
    if (output_error_) {
        lines += output_error_line(output_error_);
        status = output_failed_status;
    }
    if (!lines.empty()) {
        [[maybe_unused]] bool said = files::write_all(STDERR_FILENO, lines);
    }
    std::exit(status);
}

void TerminalFirmware::set_video_mode(std::uint8_t mode) {
    VgaFirmware::set_video_mode(mode);
    mode_set_ = true;
    renderer_.invalidate();
}

void TerminalFirmware::teletype(std::uint8_t character, std::uint8_t) {
    // The bell rings after the picture that precedes it, in the same write.
    if (video_.teletype(character)) flush("\a");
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
    flush(tty::take_continued() ? std::string_view(modes_set_) : std::string_view());
}

bool TerminalFirmware::reply_may_be_open() const {
    if (decoder_.reply_open()) return true;
    if (!decoder_.pending() || probe_ != Probe::asked || decoder_.replies().device_attributes) {
        return false;
    }
    // The answer is awaited: within answer_wait_ms of asking, or while its replies keep coming.
    return milliseconds_since(asked_at_) < answer_wait_ms ||
           (reply_seen_at_ && milliseconds_since(*reply_seen_at_) < reply_gap_ms);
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
}

void TerminalFirmware::read_input(int timeout_ms) {
    // Input is read and decoded as it comes in every state, the too-small notice included, so
    // that a lone ESC is Esc by its own timing. Bytes held wait for the next byte only as long
    // as the Esc delay, and in all no longer than the bound on held bytes; a reply that has
    // begun waits for each next byte up to its own bound, however long it takes in all.
    bool watch = !input_ended_;
    bool reply = reply_may_be_open();
    if (!decoder_.pending() || reply) bytes_held_since_.reset();
    if (watch && reply) {
        timeout_ms = timeout_ms < 0 ? reply_gap_ms : std::min(timeout_ms, reply_gap_ms);
    } else if (watch && decoder_.pending()) {
        if (!bytes_held_since_) bytes_held_since_ = Clock::now();
        int left = std::max(0, max_hold_ms - milliseconds_since(*bytes_held_since_));
        int wait = std::min(esc_delay_ms_, left);
        timeout_ms = timeout_ms < 0 ? wait : std::min(timeout_ms, wait);
    }
    pollfd fds[2] = {{watch ? input_fd_ : -1, POLLIN, 0}, {tty::wake_fd(), POLLIN, 0}};
    int ready = poll(fds, 2, timeout_ms);
    std::vector<KeyCode> decoded;
    if (ready < 0) {
        if (errno != EINTR && errno != EAGAIN) end(1, "cannot wait for input");
        return;
    }
    if (ready == 0 && watch && decoder_.pending()) {
        decoder_.timeout(decoded);
    }
    if (fds[1].revents & POLLIN) repaint();
    if (fds[0].revents & POLLNVAL) {
        // A closed standard input: its end, as with an empty one.
        decoder_.timeout(decoded);
        input_ended_ = true;
    } else if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buffer[512];
        ssize_t n = ::read(input_fd_, buffer, sizeof buffer);
        if (n > 0) {
            TerminalReplies before = decoder_.replies();
            decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), decoded);
            if (decoder_.reply_open() || !(decoder_.replies() == before)) {
                reply_seen_at_ = Clock::now();
            }
            if (decoder_.pending() && !reply_may_be_open() && bytes_held_since_ &&
                milliseconds_since(*bytes_held_since_) >= max_hold_ms) {
                decoder_.timeout(decoded);
            }
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            decoder_.timeout(decoded);
            input_ended_ = true;
        }
    }
    keys_.insert(keys_.end(), decoded.begin(), decoded.end());
}

KeyCode TerminalFirmware::read_key() {
    for (;;) {
        // A key already on its way is answered without a frame: a burst of keys (a paste, a
        // pipe) shows its final picture when the program next waits, and a frame whenever a
        // frame interval has passed since the first key it held back. Bytes that bring no key
        // never hold the frame back: it is written before any wait.
        bool waiting = key_waiting();
        auto now = Clock::now();
        if (waiting && !held_since_) held_since_ = now;
        if (!waiting || now - *held_since_ >= frame_interval_) flush();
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
    return key;
}

void TerminalFirmware::terminate(std::uint8_t status) {
    end(status, nullptr);
}

void TerminalFirmware::fail(const char* why) {
    end(failure_status, why);
}

}  // namespace textscreen::terminal
