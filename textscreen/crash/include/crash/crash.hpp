// What a crash of the program says: one line on standard error, "keytest: crashed (SIGSEGV: a
// bad memory access)", after the terminal is handed back. The terminal's signal handlers write
// it, and so does the snapshot tool, which runs the program in its own process. Nothing here
// that a handler calls allocates or locks.
#pragma once

#ifdef __wasi__
// WASI has no signals: a crash traps and ends the instance, which its host tells.
#include <string_view>

namespace textscreen::crash {

class Report {
  public:
    explicit Report(std::string_view) {}
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;
};

}  // namespace textscreen::crash
#else
#include <signal.h>

#include <string_view>

#include "crash/fault_meanings.hpp"

namespace textscreen::crash {

// A signal by which a program crashes, with its name and what it means to a reader.
struct Fault {
    int signal;
    const char* name;
    const char* meaning;
};

// The faults: a bad memory access, an arithmetic error, an illegal instruction, an abort, a
// trap, a bad system call.
// clang-format off
inline constexpr Fault faults[] = {
    {SIGSEGV, "SIGSEGV", meaning::bad_access},
    {SIGBUS, "SIGBUS", meaning::hardware_access},
    {SIGFPE, "SIGFPE", meaning::arithmetic},
    {SIGILL, "SIGILL", meaning::illegal_instruction},
    {SIGABRT, "SIGABRT", meaning::aborted},
    {SIGTRAP, "SIGTRAP", meaning::trap},
    {SIGSYS, "SIGSYS", meaning::bad_system_call},
};
// clang-format on

// The fault that `info` tells of, where the program made it: raised for it by the processor or
// the kernel (a bad access, a division by zero), or by the process itself (abort). nullptr for
// any other signal, and for a fault's signal sent by another process (kill -SEGV), which is an
// end from outside like SIGTERM. Async-signal-safe.
const Fault* crash_of(const siginfo_t& info);

// The program's name for the line, kept (its first 63 bytes) for a handler. Not from a handler.
void set_program_name(std::string_view name);

// Writes "NAME: crashed (SIGSEGV: a bad memory access)" and a newline to standard error, in one
// write. Async-signal-safe.
void say_crashed(const Fault& fault);

// A stack of the handlers' own for the calling thread, so that a fault on a full stack still
// runs its handler (installed with SA_ONSTACK). Large enough for a handler built with the
// sanitizers.
void use_signal_stack();

// Ends the process by `sig` with its default action, from the handler of `sig`: the handler
// undone, the signal unblocked and raised again. Returns only where the default action does not
// end the process (a stop, once continued).
void raise_default(int sig);

// While one lives: a crash of the program running in this process says its line, then ends the
// process by its signal, as the terminal's handlers do. For the snapshot tool, which has no
// terminal to hand back. The handlers before it are put back when it goes.
class Report {
  public:
    explicit Report(std::string_view name);
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

  private:
    struct sigaction before_[sizeof faults / sizeof faults[0]];
};

}  // namespace textscreen::crash
#endif
