// How a program runs on the terminal of its standard input and output, with the trace of its
// firmware calls where TEXTMODE_TRACE asks for one.
#pragma once

namespace textscreen::terminal {

// Runs a program on the terminal of standard input and output; never returns.
[[noreturn]] void run_on_terminal(const char* name, void (*program)());

}  // namespace textscreen::terminal
