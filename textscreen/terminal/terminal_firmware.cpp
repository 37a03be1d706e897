#include "terminal/terminal_firmware.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "terminal/tty.hpp"

namespace textscreen::terminal {

namespace {

// How long a lone ESC waits for the rest of a sequence before it counts as the Esc key.
constexpr int esc_delay_ms = 50;

using Clock = std::chrono::steady_clock;

// The longest the decoder holds bytes however fast more come: a terminal string that never
// ends gives the keyboard back after it.
constexpr int max_hold_ms = 250;
// How long the end of a program waits for the terminal's answer to the queries, so that it does
// not reach the user's shell as typing; a terminal that never answers costs this once.
constexpr int answer_wait_ms = 250;

// The queries: the kitty keyboard protocol's flags, the terminal's type, then the primary
// device attributes, which every terminal answers, and answers last.
constexpr std::string_view keyboard_queries = "\x1b[?u\x1b[>c\x1b[c";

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
// The type that xterm gives in its secondary device attributes.
constexpr unsigned xterm_type = 41;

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
      renderer_(colour_mode_from_environment(), erase_uses_background()),
      frame_interval_(frame_interval),
      monochrome_(colour_unwanted()) {
    tty::enter(input_fd, output_fd);
    check_size();
    // Only a terminal on both sides can answer, and a dumb one is not asked.
    const char* term = std::getenv("TERM");
    if (output_is_terminal_ && isatty(input_fd) == 1 && !(term && std::strcmp(term, "dumb") == 0)) {
        probe_ = Probe::to_ask;
    }
}

void TerminalFirmware::update_restore_sequence() {
    if (!output_is_terminal_) return;
    tty::set_restore_sequence(modes_restore_ + Renderer::restore_sequence(video_.cursor));
}

// The restore sequence knows the modes before they are set: a signal in between pops what was
// never pushed, which the terminal ignores.
void TerminalFirmware::set_keyboard_modes(std::string set, std::string restore) {
    modes_set_ = std::move(set);
    modes_restore_ = std::move(restore);
    update_restore_sequence();
    tty::write_frame(output_fd_, modes_set_);
}

void TerminalFirmware::take_replies() {
    if (probe_ != Probe::asked) return;
    const TerminalReplies& replies = decoder_.replies();
    if (!replies.device_attributes) return;
    probe_ = Probe::answered;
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
            out_ += "\r\nThis program needs 80x25.\r\nEnlarge the terminal to go on.";
            notice_shown_ = true;
            renderer_.invalidate();
        }
        update_restore_sequence();
    }
    if (probe_ == Probe::to_ask) {
        out_.insert(0, keyboard_queries);
        probe_ = Probe::asked;
        asked_at_ = Clock::now();
    }
    if (output_is_terminal_) out_ += extra;
    if (!out_.empty()) tty::write_frame(output_fd_, out_);
    held_since_.reset();
}

void TerminalFirmware::end(int status, const char* message) {
    // The answer to the queries is read here rather than echoed into the shell after the end.
    if (probe_ == Probe::asked) {
        probe_ = Probe::answered;
        for (int left; !input_ended_ && !decoder_.replies().device_attributes &&
                       (left = answer_wait_ms - milliseconds_since(asked_at_)) > 0;) {
            read_input(left);
        }
    }
    out_.clear();
    if (mode_set_) {
        if (!output_is_terminal_) {
            out_ = video_.plain_text();  // for an output that is not a terminal
        } else if (!too_small_) {
            renderer_.frame(video_, out_);
        }
        update_restore_sequence();
    }
    tty::leave(out_);
    if (message) {
        std::string line = std::string(name_) + ": " + message + "\n";
        [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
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

bool TerminalFirmware::key_waiting() {
    bool watch = !too_small_ && !input_ended_;
    pollfd fds[2] = {{watch ? input_fd_ : -1, POLLIN, 0}, {tty::wake_fd(), POLLIN, 0}};
    if (poll(fds, 2, 0) <= 0) return !too_small_ && !keys_.empty();
    if (fds[1].revents & POLLIN) repaint();
    return !too_small_ && (!keys_.empty() || (fds[0].revents & POLLIN));
}

void TerminalFirmware::wait_for_input() {
    read_input(-1);
    take_replies();
}

void TerminalFirmware::read_input(int timeout_ms) {
    // While the terminal is too small the keys wait in the terminal, and so does an ESC already
    // read: nothing happens unseen. Bytes held wait for the next byte only as long as the Esc
    // delay, and in all no longer than the bound on held bytes.
    bool watch = !too_small_ && !input_ended_;
    if (!decoder_.pending()) bytes_held_since_.reset();
    if (watch && decoder_.pending()) {
        if (!bytes_held_since_) bytes_held_since_ = Clock::now();
        int left = std::max(0, max_hold_ms - milliseconds_since(*bytes_held_since_));
        int wait = std::min(esc_delay_ms, left);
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
            decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), decoded);
            if (decoder_.pending() && bytes_held_since_ &&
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
    end(70, why);
}

}  // namespace textscreen::terminal
