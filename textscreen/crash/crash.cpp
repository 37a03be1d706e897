#include "crash/crash.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace textscreen::crash {

namespace {

char program_name[64];

// The handlers' own stack.
alignas(16) char signal_stack[64 * 1024];

// Appends `text` to the line at `at`, as much as fits.
std::size_t append(char* line, std::size_t size, std::size_t at, const char* text) {
    while (*text && at < size)
        line[at++] = *text++;
    return at;
}

void on_crash(int sig, siginfo_t* info, void*) {
    if (const Fault* fault = crash_of(*info)) say_crashed(*fault);
    raise_default(sig);
}

}  // namespace

const Fault* crash_of(const siginfo_t& info) {
    // A positive code: raised by the kernel for what the program did. Otherwise sent by kill,
    // tgkill or sigqueue, which is a crash only from the process itself.
    if (info.si_code <= 0 && info.si_pid != getpid()) return nullptr;
    for (const Fault& fault : faults) {
        if (fault.signal == info.si_signo) return &fault;
    }
    return nullptr;
}

void set_program_name(std::string_view name) {
    std::size_t n = std::min(name.size(), sizeof program_name - 1);
    std::memcpy(program_name, name.data(), n);
    program_name[n] = '\0';
}

void say_crashed(const Fault& fault) {
    char line[256];
    std::size_t at = 0;
    const char* parts[] = {program_name, ": crashed (", fault.name, ": ", fault.meaning, ")\n"};
    for (const char* part : parts)
        at = append(line, sizeof line, at, part);
    int saved_errno = errno;
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, line, at);
    errno = saved_errno;
}

void use_signal_stack() {
    stack_t stack{};
    stack.ss_sp = signal_stack;
    stack.ss_size = sizeof signal_stack;
    sigaltstack(&stack, nullptr);
}

void raise_default(int sig) {
    signal(sig, SIG_DFL);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, sig);
    sigprocmask(SIG_UNBLOCK, &s, nullptr);
    raise(sig);
}

Report::Report(std::string_view name) {
    set_program_name(name);
    use_signal_stack();
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = on_crash;
    sigfillset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (std::size_t i = 0; i < std::size(faults); ++i)
        sigaction(faults[i].signal, &sa, &before_[i]);
}

Report::~Report() {
    for (std::size_t i = 0; i < std::size(faults); ++i)
        sigaction(faults[i].signal, &before_[i], nullptr);
}

}  // namespace textscreen::crash
