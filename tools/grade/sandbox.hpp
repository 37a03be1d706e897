// A command run apart from the teacher's machine: a copy's build and each of its cases.
//
// Unsandboxed (--no-sandbox), the same limits are set but for processes, where the kernel counts
// every process of the user: the command may have `processes` more than the user has when the
// grading starts, a budget the commands run at once share. Root's processes are never counted,
// so root's commands run as nobody there too.
//
// Sandboxed, the command runs under bubblewrap with no network and no namespace shared with the
// machine (--unshare-all), the whole file system read-only but for its scratch folder (or, where
// that is read-only too, the files named to it), a /tmp and a /dev of its own, and dies with the
// grader. Run as root, the grader gives the command the user nobody, whom the process limit binds
// (the kernel never counts root's processes). Limits on processor time, memory, file size and
// processes are set in the command's own process before it starts; the wall-clock limit is the
// grader's: past it the whole process group is killed.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace grade {

struct Limits {
    std::chrono::milliseconds wall{5000};
    int cpu_seconds = 10;
    std::uint64_t memory_bytes = std::uint64_t{1} << 30;
    std::uint64_t file_bytes = std::uint64_t{16} << 20;
    int processes = 16;  // sandboxed, each command's; unsandboxed, the budget of all at once
};

struct Confinement {
    bool sandboxed = true;
    std::filesystem::path scratch;  // the command's working folder, which it may write
    // A copy's program running a case writes nothing but the files named here (each made
    // beforehand) and the sandbox's own /tmp, whose size is bounded: its scratch folder is
    // read-only then, so that no number of files of the size limit can fill the teacher's disk.
    bool scratch_read_only = false;
    std::vector<std::filesystem::path> writable_files;
    // Folders under /tmp that the command reads (the sandbox's /tmp is its own, empty).
    std::vector<std::filesystem::path> readable;
    Limits limits;
    bool trusted = false;  // the grader's own tool: run as the grader, unconfined
};

struct Outcome {
    bool timed_out = false;
    int wait_status = 0;  // as waitpid gives it
    int signal = 0;       // the signal that ended the command, if one did
    std::string output;   // standard output and error together, at most max_output bytes
};
inline constexpr std::size_t max_output = 64 * 1024;

// Runs argv (argv[0] a path) confined; throws std::runtime_error where it cannot be started, or
// once end_all_confined has been called.
Outcome run_confined(const std::vector<std::string>& argv, const Confinement& confinement);

// Kills every confined command running now, and refuses any more: the grading is interrupted.
// Safe to call from any thread.
void end_all_confined();

// How many processes the user the commands run as has now, for an unsandboxed run's budget.
int processes_now();

// Why the sandbox cannot be made on this machine (no bubblewrap, no user namespaces); empty where
// it can.
std::string sandbox_unavailable();

// Makes `folder` (and what is in it), or a file, the sandboxed command's to write, where it runs as
// nobody.
void give_to_sandbox(const std::filesystem::path& folder);

// A signal for a reader: "SIGSEGV: a bad memory access".
std::string signal_words(int signal);

}  // namespace grade
