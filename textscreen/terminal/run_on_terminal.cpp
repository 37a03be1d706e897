#include "terminal/run_on_terminal.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "files/files.hpp"
#include "terminal/terminal_firmware.hpp"
#include "textscreen/run_program.hpp"
#include "trace/trace_text.hpp"
#include "trace/tracing_firmware.hpp"

namespace textscreen::terminal {

namespace {

// The trace's size where TEXTMODE_TRACE_LIMIT does not say: a keytest key makes about 23 KB of
// it, so this holds some ten thousand keys, and a burst of stray input cannot fill a disk.
constexpr std::uint64_t default_trace_limit = std::uint64_t{256} << 20;

// "1000", "64K", "256M", "2G" (K, M and G in 1024s), or nothing where it is not a size from 1
// byte to 1 TB.
std::optional<std::uint64_t> size_of(const char* text) {
    std::uint64_t n = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + static_cast<std::uint64_t>(*p - '0');
        if (n > (std::uint64_t{1} << 40)) return std::nullopt;
    }
    if (p == text) return std::nullopt;
    int shift = *p == 'K' ? 10 : *p == 'M' ? 20 : *p == 'G' ? 30 : 0;
    if (shift) ++p;
    if (*p || n == 0 || n > (std::uint64_t{1} << (40 - shift))) return std::nullopt;
    return n << shift;
}

void say(const std::string& line) {
    [[maybe_unused]] bool written = files::write_all(STDERR_FILENO, line + "\n");
}

// A line about the trace that comes while the program has the terminal waits for its end, when
// the terminal is handed back, so that it never lands in the picture.
std::string held_line;
void say_held_line() {
    if (!held_line.empty()) say(held_line);
}

bool trace_lost = false;

// The terminal firmware, but that a program that ends well after its trace could not be
// written ends with status 1, as the trace it was asked for is not whole.
class TracedTerminalFirmware : public TerminalFirmware {
  public:
    using TerminalFirmware::TerminalFirmware;
    [[noreturn]] void terminate(std::uint8_t status) override {
        TerminalFirmware::terminate(status == 0 && trace_lost ? 1 : status);
    }
};

[[noreturn]] void refuse(const std::string& line) {
    say(line);
    std::exit(1);
}

// The trace that TEXTMODE_TRACE asks for: its file opened and emptied, its limit read.
struct TraceFile {
    int fd = -1;
    std::string shown_path;
    std::uint64_t limit = default_trace_limit;
};

// TEXTMODE_TRACE names a file that receives the trace of every firmware call, of at most
// TEXTMODE_TRACE_LIMIT bytes. The file is only ever written, never through a symbolic link and
// only where it is a regular file. nullopt: no trace is asked for.
std::optional<TraceFile> open_trace(const char* name) {
    const char* trace_path = std::getenv("TEXTMODE_TRACE");
    if (!trace_path || !*trace_path) return std::nullopt;
    TraceFile trace;
    trace.shown_path = files::shown(trace_path);
    const char* limit_text = std::getenv("TEXTMODE_TRACE_LIMIT");
    if (limit_text && *limit_text) {
        std::optional<std::uint64_t> size = size_of(limit_text);
        if (!size) {
            refuse(std::string(name) + ": TEXTMODE_TRACE_LIMIT is not a size: '" +
                   files::shown(limit_text) + "' (bytes, or a number with K, M or G)");
        }
        trace.limit = *size;
    }
    files::OutputFile file = files::open_output_file(trace_path, 0600);
    std::string why = file.why;
    // Standard output or error already writing into the same file would write over the trace,
    // and the trace over them.
    for (auto [stream, fd] : {std::pair{"standard output", STDOUT_FILENO},
                              std::pair{"standard error", STDERR_FILENO}}) {
        if (why.empty() && files::same_file(file.fd, fd)) {
            why = std::string("The same file as ") + stream;
        }
    }
    if (why.empty() && !files::empty_file(file.fd)) why = std::strerror(errno);
    if (!why.empty()) {
        files::remove_output_file(file);
        files::close_output_file(file);
        refuse(std::string(name) + ": cannot write the trace to " + trace.shown_path + ": " + why);
    }
    trace.fd = files::keep_only_the_file(file);
    std::atexit(say_held_line);
    return trace;
}

// The trace's sink, once there is one.
trace::TextSink* trace_sink = nullptr;
TerminalFirmware* ending_firmware = nullptr;

// A program that ends past the firmware (std::exit, quick_exit): its trace written out, the
// final frame and the terminal handed back.
void hand_back_at_exit() {
    if (trace_sink) trace_sink->flush();
    ending_firmware->hand_back_at_exit();
}

// The tracer in front of the firmware, writing to the trace's file. For the life of the
// process, as the firmware: it ends inside terminate, which writes the trace out before it
// passes the call on.
Firmware& tracer_in_front(TerminalFirmware& firmware, const char* name, const TraceFile& trace) {
    static trace::TextSink sink(
        trace::Form::full,
        [fd = trace.fd](std::string_view bytes) { return files::write_all(fd, bytes); },
        trace.limit, files::size_words(trace.limit) + " (TEXTMODE_TRACE_LIMIT)");
    sink.on_stop = [name, shown_path = trace.shown_path,
                    limit = trace.limit](trace::TextSink::Stop why) {
        std::string line = std::string(name) + ": ";
        if (why == trace::TextSink::Stop::limit) {
            line += "the trace to " + shown_path + " stopped at its limit of " +
                    files::size_words(limit) + " (TEXTMODE_TRACE_LIMIT)";
        } else {
            trace_lost = true;
            line += "cannot write the trace to " + shown_path + ": " + std::strerror(sink.error()) +
                    "; the program goes on without it";
        }
        if (isatty(STDERR_FILENO) == 1) {
            held_line = line;
        } else {
            say(line);
        }
    };
    static trace::TracingFirmware tracer(firmware, sink);
    trace_sink = &sink;
    return tracer;
}

}  // namespace

void run_on_terminal(const char* name, void (*program)()) {
    std::optional<TraceFile> trace = open_trace(name);
    static TracedTerminalFirmware firmware(name, STDIN_FILENO, STDOUT_FILENO);
    Firmware* front = &firmware;
    if (trace) front = &tracer_in_front(firmware, name, *trace);
    // Registered after the firmware and the tracer are made, so that it runs before they go.
    ending_firmware = &firmware;
    std::atexit(hand_back_at_exit);
    std::at_quick_exit(hand_back_at_exit);
    run_program(program, *front, firmware);
}

}  // namespace textscreen::terminal
