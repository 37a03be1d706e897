// The programs' own sources, embedded at build time (textscreen_add_program), for the HTML page
// beside the trace: each program's files register themselves as the tool starts.
#pragma once

#include <span>
#include <string_view>

namespace snapshot {

struct SourceFile {
    std::string_view file;  // the name without its folders, as the trace's records name it
    std::string_view text;
};

// Made once per program by the generated file that holds its sources.
struct SourceRegistration {
    SourceRegistration(std::string_view program, std::span<const SourceFile> files);
};

// The sources of a program, in order; empty where the tool holds none.
std::span<const SourceFile> sources_of(std::string_view program);

}  // namespace snapshot
