/*
 * Opens the trace that the environment asks for and makes the sink that writes into it. open_trace
 * reads the path and the limit and ends in one of three ways: no value when no path is set, an
 * error that carries the whole message, or a TraceFile with an open, emptied descriptor. That
 * TraceFile then goes to trace_sink, which hands out one static sink for the whole process, so the
 * descriptor and limit of the first call are the ones that stay.
 */
#include "trace/trace_file.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "files/files.hpp"

namespace textscreen::trace {

namespace {

// Standard output and error, as the files part numbers them on every host.
constexpr int standard_output = 1;
constexpr int standard_error = 2;

std::string limit_words(std::uint64_t limit) {
    return files::size_words(limit) + " (TEXTMODE_TRACE_LIMIT)";
}

// Nothing where the opened file may take the trace, else why not: standard output or error
// already writing into the same file would write over the trace, and the trace over them.
Result<void> ready_for_the_trace(int fd) {
    for (auto [stream, standard] : {std::pair{"standard output", standard_output},
                                    std::pair{"standard error", standard_error}}) {
        if (files::same_file(fd, standard)) {
            return Error{EEXIST, std::string("The same file as ") + stream};
        }
    }
    // Emptying comes last, so a file refused above is not emptied here.
    return files::empty_file(fd);
}

}  // namespace

std::optional<std::uint64_t> size_of(const char* text) {
    std::uint64_t n = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + static_cast<std::uint64_t>(*p - '0');
        // Checked at every digit, so n is at most 2^40 before the next multiplication and cannot
        // overflow 64 bits.
        if (n > (std::uint64_t{1} << 40)) return std::nullopt;
    }
    if (p == text) return std::nullopt;
    int shift = *p == 'K' ? 10 : *p == 'M' ? 20 : *p == 'G' ? 30 : 0;
    if (shift) ++p;
    // The shifted result may be 2^40 at most: "512K" gives 512 << 10 = 524288, while "2048G" fails
    // because 2048 is above 1 << 10. A zero, or anything after the one suffix letter, fails too.
    if (*p || n == 0 || n > (std::uint64_t{1} << (40 - shift))) return std::nullopt;
    return n << shift;
}

// The file is only ever written, never through a symbolic link and only where it is a regular
// file.
Result<std::optional<TraceFile>> open_trace(const char* name) {
    const char* trace_path = std::getenv("TEXTMODE_TRACE");
    if (!trace_path || !*trace_path) return std::optional<TraceFile>();
    TraceFile trace;
    trace.shown_path = files::shown(trace_path);
    const char* limit_text = std::getenv("TEXTMODE_TRACE_LIMIT");
    if (limit_text && *limit_text) {
        std::optional<std::uint64_t> size = size_of(limit_text);
        if (!size) {
            return Error{EINVAL, std::string(name) + ": TEXTMODE_TRACE_LIMIT is not a size: '" +
                                     files::shown(limit_text) +
                                     "' (bytes, or a number with K, M or G)"};
        }
        trace.limit = *size;
    }
    Result<files::OutputFile> file = files::open_output_file(trace_path, 0600);
    // A failed open passes its error on here, so one branch below reports both kinds of failure.
    Result<void> ready = file ? ready_for_the_trace(file->fd) : file.error();
    if (!ready) {
        if (file) {
            [[maybe_unused]] Result<void> removed = files::remove_output_file(*file);
            files::close_output_file(*file);
        }
        return Error{ready.error().code, std::string(name) + ": cannot write the trace to " +
                                             trace.shown_path + ": " + ready.why()};
    }
    trace.fd = files::keep_only_the_file(*file);
    return std::optional<TraceFile>(std::move(trace));
}

TextSink& trace_sink(const char* name, const TraceFile& trace,
                     std::function<void(const std::string& line, bool lost)> stopped) {
    // Being static, the sink finishes in its destructor at a normal exit, which writes out the
    // lines still pending.
    static TextSink sink(
        Form::full, [fd = trace.fd](std::string_view bytes) { return files::write_all(fd, bytes); },
        trace.limit, limit_words(trace.limit));
    // Only the pointer is captured for name, so its characters must live as long as the sink.
    sink.on_stop = [name, shown_path = trace.shown_path, limit = trace.limit,
                    stopped = std::move(stopped)](TextSink::Stop why) {
        std::string line = std::string(name) + ": ";
        bool lost = why != TextSink::Stop::limit;
        if (!lost) {
            line += "the trace to " + shown_path + " stopped at its limit of " + limit_words(limit);
        } else {
            line += "cannot write the trace to " + shown_path + ": " + std::strerror(sink.error()) +
                    "; the program goes on without it";
        }
        stopped(line, lost);
    };
    return sink;
}

}  // namespace textscreen::trace
