// The terminal's modes and the signals: raw input while a program runs, and the terminal handed
// back by every end (a normal end, a signal from outside, a crash, a stop with Ctrl+Z from the
// shell). The restore sequence is prepared before it is needed and written with write(2) from the
// signal handlers: nothing in a handler allocates or locks.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "textscreen/result.hpp"

namespace textscreen::terminal {

struct WindowSize {
    int rows;
    int columns;
};

namespace tty {

// Puts the terminal on `input_fd` (if it is one) into raw mode, remembers its modes, and
// installs the handlers: every signal whose default action ends the process hands the terminal
// back, and ends it by that signal (a crash of the program says so on standard error, after the
// hand-back); one that is ignored stays ignored. `output_fd` receives the restore sequence.
void start(int input_fd, int output_fd);

// The most bytes a restore sequence may have: they are kept for a handler, which cannot allocate.
inline constexpr std::size_t max_restore_length = 255;

// The bytes that hand the terminal back, kept for a handler to write. A sequence longer than
// max_restore_length is refused whole (false), never cut.
bool set_restore_sequence(std::string_view bytes);

// Writes `picture` and the restore sequence in one write, then the saved modes back; later calls
// do nothing. From then on to the process's end the signals from outside are blocked, so that
// nothing between the hand-back and the end replaces the status the program chose. The error
// is the one that kept the bytes from being written.
Result<void> hand_back(std::string_view picture = {});

// Writes all of `bytes` to `fd` in one write where the kernel takes it, with the handled signals
// blocked, so that a restore on a signal never cuts an escape sequence in half. A non-blocking
// terminal is waited for. The error is the one that kept the bytes from being written.
Result<void> write_frame(int fd, std::string_view bytes);

// Readable when a resize or a return from a stop asks for a repaint.
int wake_fd();
// Consumes the wake-ups; true if any came.
bool take_wake_ups();
// True once after the program was continued from a stop, which handed the terminal back.
bool take_continued();

// The queries to the terminal have gone out (true, from now) or their answer is in or no longer
// waited for (false). An end by a signal while the answer is on its way reads it first, a bounded
// wait, so that it is not echoed into the shell once the terminal's own modes are back.
void set_answer_awaited(bool awaited);

std::optional<WindowSize> window_size(int fd);

// The way out of a program that has stopped reading keys. While the program reads keys, Ctrl+C
// is a key like any other (raw mode, ISIG off). Once it has not asked for a key for `after`, a
// timer (its own SIGALRM, told from one sent from outside by its code) turns on the terminal's
// interrupt character alone (ISIG with VINTR Ctrl+C, VQUIT and VSUSP off, NOFLSH so that keys
// typed ahead stay in the terminal's queue for the program): a Ctrl+C then hands the terminal
// back, writes `line` to standard error and ends the process with status 130. The handler only
// sets the terminal's modes (tcsetattr, async-signal-safe); nothing is drawn from a handler.
// Does nothing where the input is not a terminal. `line` is cut to fit its buffer.
void watch_for_interrupt(std::string_view line, long after_ms);
// The program asks for a key (true): Ctrl+C is a key again, and the timer does not count the
// time of the read; or it has one (false): the timer starts anew.
void reading_keys(bool reading);
// The status of the end by Ctrl+C while the program was not reading keys.
inline constexpr int interrupted_status = 130;

}  // namespace tty
}  // namespace textscreen::terminal
