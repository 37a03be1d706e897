// The grading of a class: each copy built against the library and run through the snapshot
// tool's checker, case by case, each build and each run confined (sandbox.hpp), the copies
// graded at once on all the machine's cores.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assignment.hpp"
#include "sandbox.hpp"
#include "textscreen/video_memory.hpp"

namespace grade {

// The library a copy is built against: an installed package's compiler flags and libraries
// (its pkg-config file textscreen-snapshot.pc) and the template of NAME-snapshot's main.
struct Library {
    std::filesystem::path prefix;
    std::string compiler;  // an absolute path
    std::vector<std::string> flags;
    std::vector<std::string> libraries;
    std::filesystem::path snapshot_main;
};

// The library installed under `prefix`; nullopt with the reason in `why`.
std::optional<Library> find_library(const std::filesystem::path& prefix, std::string& why);

enum class Verdict { pass, fail, timeout, crash, error };

struct CaseResult {
    std::string name;
    Verdict verdict = Verdict::error;
    std::string message;  // what the checker said, or why the run failed
    std::optional<textscreen::VideoMemory> expected, actual;  // for the report's pictures
};

struct StudentResult {
    std::string name;
    bool built = false;
    std::string build_errors;  // the compiler's first errors
    std::vector<CaseResult> cases;
    double seconds = 0;
    // What kept a case from being graded at all (not the copy's fault); empty when none did.
    std::string grading_fault;
};

struct Settings {
    bool sandboxed = true;
    Limits build{std::chrono::seconds(60), 60, std::uint64_t{2} << 30, std::uint64_t{256} << 20,
                 32};
    Limits run{std::chrono::seconds(5), 10, std::uint64_t{1} << 30, std::uint64_t{16} << 20, 16};
    unsigned jobs = 0;  // 0: one a core
};

class Grader {
  public:
    // `work` is a folder of the grader's own, for the builds and the runs.
    Grader(Assignment assignment, Library library, Settings settings, std::filesystem::path work);

    // The parts every copy shares: NAME-snapshot's main compiled once. Throws
    // std::runtime_error where it cannot be built.
    void prepare();

    // One copy built and each case run; `folder` holds its sources.
    StudentResult grade(const std::string& name, const std::filesystem::path& folder);

    // The reference built and each case's screen file written into the assignment's screens/
    // (without its status line for a [screen] case). Throws std::runtime_error with what failed.
    void write_screens();

    // Every student graded, `jobs` at a time; `done` is called (from one thread at a time) as
    // each one finishes. The results in the students' order.
    std::vector<StudentResult> grade_class(const std::vector<Student>& students,
                                           const std::function<void(const StudentResult&)>& done);

  private:
    std::filesystem::path build_copy(const std::string& name, const std::filesystem::path& folder,
                                     const std::filesystem::path& scratch, std::string& errors);
    CaseResult run_case(const Case& c, const std::filesystem::path& program,
                        const std::filesystem::path& scratch);
    Confinement confinement(const std::filesystem::path& scratch, const Limits& limits) const;
    unsigned jobs() const;

    Assignment assignment_;
    Library library_;
    Settings settings_;
    std::filesystem::path work_;
    std::filesystem::path runner_;  // the compiled main
    int unsandboxed_processes_;     // the user's processes at the start, without the sandbox
};

// The verdict as the table writes it.
std::string verdict_word(Verdict v);

}  // namespace grade
