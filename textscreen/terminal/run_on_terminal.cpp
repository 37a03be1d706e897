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
#include "trace/trace_file.hpp"
#include "trace/trace_text.hpp"
#include "trace/tracing_firmware.hpp"

namespace textscreen::terminal {

namespace {

void say(const std::string& line) {
    [[maybe_unused]] Result<void> written = files::write_all(STDERR_FILENO, line + "\n");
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

// The trace that TEXTMODE_TRACE asks for (nullopt where none is), or the error whose words are
// the line that says why it cannot be had.
Result<std::optional<trace::TraceFile>> open_trace(const char* name) {
    Result<std::optional<trace::TraceFile>> trace = trace::open_trace(name);
    if (trace && *trace) std::atexit(say_held_line);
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
Firmware& tracer_in_front(TerminalFirmware& firmware, const char* name,
                          const trace::TraceFile& trace) {
    static trace::TextSink& sink =
        trace::trace_sink(name, trace, [](const std::string& line, bool lost) {
            if (lost) trace_lost = true;
            if (isatty(STDERR_FILENO) == 1) {
                held_line = line;
            } else {
                say(line);
            }
        });
    static trace::TracingFirmware tracer(firmware, sink);
    trace_sink = &sink;
    return tracer;
}

}  // namespace

int run_on_terminal(const char* name, void (*program)()) {
    Result<std::optional<trace::TraceFile>> trace = open_trace(name);
    if (!trace) {
        say(trace.why());
        return cannot_start_status;
    }
    static TracedTerminalFirmware firmware(name, STDIN_FILENO, STDOUT_FILENO);
    Firmware* front = &firmware;
    if (*trace) front = &tracer_in_front(firmware, name, **trace);
    // Registered after the firmware and the tracer are made, so that it runs before they go.
    ending_firmware = &firmware;
    std::atexit(hand_back_at_exit);
    std::at_quick_exit(hand_back_at_exit);
    run_program(program, *front, firmware);
}

}  // namespace textscreen::terminal
