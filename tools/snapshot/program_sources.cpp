/*
 * Keeps a list of programs with their source files and finds a program's files by name.
 */
#include "program_sources.hpp"

#include <utility>
#include <vector>

namespace snapshot {

namespace {

// A function-local static is built on first use, so registrations during static initialisation
// find it ready in any order.
std::vector<std::pair<std::string_view, std::span<const SourceFile>>>& registered() {
    static std::vector<std::pair<std::string_view, std::span<const SourceFile>>> all;
    return all;
}

}  // namespace

SourceRegistration::SourceRegistration(std::string_view program,
                                       std::span<const SourceFile> files) {
    registered().emplace_back(program, files);
}

std::span<const SourceFile> sources_of(std::string_view program) {
    for (const auto& [name, files] : registered()) {
        if (name == program) return files;
    }
    return {};
}

}  // namespace snapshot
