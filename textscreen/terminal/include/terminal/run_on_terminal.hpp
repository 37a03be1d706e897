// How a program runs on the terminal of its standard input and output, with the trace of its
// firmware calls where TEXTMODE_TRACE asks for one.
#pragma once

namespace textscreen::terminal {

// The status of a program that cannot start: the trace asked for cannot be had.
inline constexpr int cannot_start_status = 1;

// Runs a program on the terminal of standard input and output, and never returns once it has
// started. Where it cannot start, the line that says why is on standard error, nothing of the
// terminal has been touched, and it returns the status for the host's entry point to end with.
int run_on_terminal(const char* name, void (*program)());

}  // namespace textscreen::terminal
