// The trace that TEXTMODE_TRACE asks a program for, on any host: its file opened by the files
// part's rules (no link, a regular file, not standard output or error), emptied, its limit read
// from TEXTMODE_TRACE_LIMIT, and the sink that writes it, with the lines that say why it stopped.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "textscreen/result.hpp"
#include "trace/trace_text.hpp"

namespace textscreen::trace {

// The trace's size where TEXTMODE_TRACE_LIMIT does not say: a keytest key makes about 23 KB of
// it, so this holds some ten thousand keys, and a burst of stray input cannot fill a disk.
inline constexpr std::uint64_t default_trace_limit = std::uint64_t{256} << 20;

// "1000", "64K", "256M", "2G" (K, M and G in 1024s), or nothing where it is not a size from 1
// byte to 1 TB.
std::optional<std::uint64_t> size_of(const char* text);

struct TraceFile {
    int fd = -1;  // kept for the life of the process
    std::string shown_path;
    std::uint64_t limit = default_trace_limit;
};

// The trace asked for by TEXTMODE_TRACE, opened and emptied; nullopt where none is asked for.
// Where it cannot be had, the error's words are the line that says why ("keytest: cannot write
// the trace to t.txt: A symbolic link"), nothing is left behind, and the program should not start.
Result<std::optional<TraceFile>> open_trace(const char* name);

// The sink that writes the full trace to the file, for the life of the process. Where it stops,
// `stopped` hears the line that says so, and whether the trace is lost (its file could not be
// written; a program that then ends well should end with status 1, as its trace is not whole)
// rather than cut at its limit.
TextSink& trace_sink(const char* name, const TraceFile& trace,
                     std::function<void(const std::string& line, bool lost)> stopped);

}  // namespace textscreen::trace
