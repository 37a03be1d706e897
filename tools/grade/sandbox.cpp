/*
 * Runs one command under limits, gathers its output and reports how it ended. run_confined wraps
 * the command line for bubblewrap where asked, forks a child that limits itself before exec, then
 * reads a pipe until it closes or a deadline passes, and reaps the child. Each child leads its own
 * process group, so one kill reaches the group. A locked set of the running groups lets another
 * thread end them all and stops later starts. The rest probes whether the sandbox works, hands
 * folders to its user, counts processes and puts signals into words.
 */
#include "sandbox.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>

namespace grade {

namespace {

// The process groups of the commands running now, for end_all_confined.
std::mutex running_mutex;
// Each entry is a child's pid and also its group's id, since the child makes itself the leader of
// a new group.
std::set<pid_t> running;
// Set under running_mutex and never cleared: once a grading is interrupted, each later start in
// this process is refused.
std::atomic<bool> ending{false};

// Full paths, because execv does not search PATH.
constexpr const char* bubblewrap = "/usr/bin/bwrap";
constexpr const char* prlimit = "/usr/bin/prlimit";
constexpr uid_t nobody = 65534;

// Root's processes are never held to the process limit: a command of root's runs as nobody.
bool runs_as_nobody() {
    return geteuid() == 0;
}

// The result nests three commands: bwrap with its options, then prlimit, then argv; an unsandboxed
// or trusted command keeps argv as it is. With --new-session the command inside leaves the group
// that the grader kills, so --die-with-parent is what ends it when bwrap is killed.
std::vector<std::string> command_line(const std::vector<std::string>& argv, const Confinement& c) {
    if (!c.sandboxed || c.trusted) return argv;
    const std::string scratch = c.scratch.string();
    // The process limit is set inside the user namespace, where it counts this command's
    // processes alone: set before bwrap, it would count those of every copy graded at once.
    std::vector<std::string> line{bubblewrap,
                                  "--unshare-all",
                                  "--die-with-parent",
                                  "--new-session",
                                  "--ro-bind",
                                  "/",
                                  "/",
                                  "--dev",
                                  "/dev",
                                  "--proc",
                                  "/proc",
                                  "--size",
                                  std::to_string(c.limits.file_bytes),
                                  "--tmpfs",
                                  "/tmp"};
    // bubblewrap carries out its options in order, so these binds must follow the --tmpfs above:
    // placed before it, folders under /tmp would be hidden by the empty one.
    for (const std::filesystem::path& p : c.readable) {
        for (const char* word : {"--ro-bind", p.c_str(), p.c_str()})
            line.emplace_back(word);
    }
    const char* scratch_bind = c.scratch_read_only ? "--ro-bind" : "--bind";
    // HOME and TMPDIR must name a place the command can write, so they move to the sandbox's /tmp
    // when the scratch folder is read-only.
    const char* writable = c.scratch_read_only ? "/tmp" : scratch.c_str();
    for (const char* word : {scratch_bind, scratch.c_str(), scratch.c_str()})
        line.emplace_back(word);
    // Bound after the scratch folder so that a file inside it stays writable on top of the
    // read-only bind.
    for (const std::filesystem::path& f : c.writable_files) {
        for (const char* word : {"--bind", f.c_str(), f.c_str()})
            line.emplace_back(word);
    }
    // The first "--" ends bwrap's options and the one added below ends prlimit's, so an argument
    // of argv that begins with a dash reaches the command itself.
    for (const char* word : {"--chdir", scratch.c_str(), "--setenv", "HOME", writable, "--setenv",
                             "TMPDIR", writable, "--", prlimit})
        line.emplace_back(word);
    line.push_back("--nproc=" + std::to_string(c.limits.processes));
    line.emplace_back("--");
    line.insert(line.end(), argv.begin(), argv.end());
    return line;
}

// Soft and hard limits are set alike, so a command without privileges cannot raise its own limit
// again.
void set_limit(int resource, rlim_t value) {
    rlimit limit{value, value};
    setrlimit(resource, &limit);
}

// In the child, between fork and exec: async-signal-safe calls only.
[[noreturn]] void start_child(char* const* argv, const Confinement& c, const char* scratch,
                              int output) {
    // A group of its own lets kill(-pid) reach the command and its children without touching the
    // grader.
    setpgid(0, 0);
    // The grader blocks its signals for the thread that waits for them: the command gets none
    // blocked.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    // Status 126 means the setup failed and 127 that exec did; the parent sees them as ordinary
    // exit statuses, not as exceptions.
    if (chdir(scratch) != 0) _exit(126);
    if (c.trusted) {
        execv(argv[0], argv);
        _exit(127);
    }
    // Limits survive exec, so those set here on bwrap also bind prlimit and the command it starts.
    set_limit(RLIMIT_CPU, static_cast<rlim_t>(c.limits.cpu_seconds));
    set_limit(RLIMIT_AS, c.limits.memory_bytes);
    set_limit(RLIMIT_FSIZE, c.limits.file_bytes);
    set_limit(RLIMIT_CORE, 0);
    if (!c.sandboxed) set_limit(RLIMIT_NPROC, static_cast<rlim_t>(c.limits.processes));
    if (runs_as_nobody()) {
        // The order matters: after setuid the process no longer has the privilege to drop its
        // groups or change its group id.
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(126);
    }
    execv(argv[0], argv);
    _exit(127);
}

using Deadline = std::chrono::steady_clock::time_point;

// The child started on the command line, its output to `pipe_ends[1]`, and counted among the
// running ones; both ends closed and an exception where it cannot start.
pid_t start_confined(std::vector<char*>& pointers, const Confinement& c, const std::string& scratch,
                     const std::array<int, 2>& pipe_ends) {
    // The lock is held from the check of `ending` until the pid is in the set. An interruption
    // therefore either finds this child and kills it or prevents the fork; without that, a child
    // could start unseen in between.
    std::unique_lock lock(running_mutex);
    if (ending) {
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        throw std::runtime_error("the grading was interrupted");
    }
    pid_t pid = fork();
    if (pid > 0) running.insert(pid);
    lock.unlock();
    if (pid < 0) {
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        throw std::runtime_error(std::string("cannot start a process: ") + std::strerror(errno));
    }
    if (pid == 0) start_child(pointers.data(), c, scratch.c_str(), pipe_ends[1]);
    return pid;
}

// The command's output up to its end or the deadline (then timed_out), at most max_output bytes
// of it kept.
void read_output(int fd, Deadline deadline, Outcome& outcome) {
    std::array<char, 4096> buffer{};
    for (;;) {
        // The cast drops fractions: with 0.4 ms left the count is 0, which already counts as timed
        // out.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            outcome.timed_out = true;
            return;
        }
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // A poll that ran out of time comes back here too; the next pass finds nothing left and
        // sets timed_out.
        if (ready <= 0) continue;
        ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        // Zero means that every write end is closed. A background process that inherited the
        // output keeps it open, so reading goes on after the command itself has ended.
        if (n <= 0) return;
        // Bytes past the limit are still read but dropped, so the command does not block on a full
        // pipe. With 65000 bytes kept, room is 536, and a read of 4096 adds only those 536.
        std::size_t room = max_output - std::min(max_output, outcome.output.size());
        outcome.output.append(buffer.data(), std::min(room, static_cast<std::size_t>(n)));
    }
}

// The output ended: the command has ended or closed it; past the deadline it is killed.
void wait_for(pid_t pid, Deadline deadline, Outcome& outcome) {
    for (;;) {
        int status = 0;
        // Once timed out, the group has already been sent SIGKILL, so a blocking wait is short;
        // before that, WNOHANG lets the loop check the deadline about every millisecond.
        pid_t done = waitpid(pid, &status, outcome.timed_out ? 0 : WNOHANG);
        if (done == pid) {
            outcome.wait_status = status;
            return;
        }
        if (done < 0 && errno != EINTR) return;
        if (done == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                outcome.timed_out = true;
                kill(-pid, SIGKILL);
            } else {
                usleep(1000);
            }
        }
    }
}

}  // namespace

// The deadline is fixed before the fork and shared by reading and waiting, so a command that
// closes its output early gains no extra time. `pointers` refers into the strings of `line`, which
// must stay unchanged until the child has been forked.
Outcome run_confined(const std::vector<std::string>& argv, const Confinement& c) {
    std::vector<std::string> line = command_line(argv, c);
    std::vector<char*> pointers;
    for (std::string& s : line)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    const std::string scratch = c.scratch.string();
    std::array<int, 2> pipe_ends{};
    // O_CLOEXEC keeps commands started by other threads from inheriting this pipe, which would
    // hold it open after this command ends. The copies that dup2 makes in the child do not carry
    // the flag.
    if (pipe2(pipe_ends.data(), O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    const Deadline deadline = std::chrono::steady_clock::now() + c.limits.wall;
    pid_t pid = start_confined(pointers, c, scratch, pipe_ends);
    // The parent's own write end must go, or the read would never see the end of the output.
    close(pipe_ends[1]);
    setpgid(pid, pid);  // also here, so that the kill below never misses the group

    Outcome outcome;
    read_output(pipe_ends[0], deadline, outcome);
    close(pipe_ends[0]);
    // Must come before wait_for, which blocks without a deadline when timed_out is set.
    if (outcome.timed_out) kill(-pid, SIGKILL);
    wait_for(pid, deadline, outcome);
    if (c.sandboxed && !c.trusted) kill(-pid, SIGKILL);  // anything of the group left behind
    {
        std::lock_guard done(running_mutex);
        running.erase(pid);
    }
    // This covers a process that was itself killed: an unsandboxed or trusted command, or bwrap. A
    // signal inside the sandbox is recovered from the exit status instead: 139 gives 139 - 128 =
    // 11, SIGSEGV on Linux.
    if (WIFSIGNALED(outcome.wait_status)) outcome.signal = WTERMSIG(outcome.wait_status);
    // bubblewrap ends with 128 + N where the command inside was ended by signal N.
    if (c.sandboxed && !c.trusted && WIFEXITED(outcome.wait_status) &&
        WEXITSTATUS(outcome.wait_status) > 128 && WEXITSTATUS(outcome.wait_status) < 128 + NSIG)
        outcome.signal = WEXITSTATUS(outcome.wait_status) - 128;
    return outcome;
}

// Only sends the kills and does not wait: each run_confined call still reaps its own child and
// returns its outcome.
void end_all_confined() {
    std::lock_guard lock(running_mutex);
    ending = true;
    for (pid_t pid : running)
        kill(-pid, SIGKILL);
}

// Counts the numbered entries of /proc owned by the user the commands run as, which is nobody when
// the grader is root. A process that ends before its stat is skipped, and the count is 0 where
// /proc cannot be opened.
int processes_now() {
    const uid_t uid = runs_as_nobody() ? nobody : getuid();
    int count = 0;
    std::error_code ec;
    for (const std::filesystem::directory_entry& e :
         std::filesystem::directory_iterator("/proc", ec)) {
        struct stat st {};
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (stat(e.path().c_str(), &st) == 0 && st.st_uid == uid) ++count;
    }
    return count;
}

std::string sandbox_unavailable() {
    if (access(bubblewrap, X_OK) != 0)
        return std::string(bubblewrap) + " is not there (Debian's package bubblewrap)";
    if (access(prlimit, X_OK) != 0)
        return std::string(prlimit) + " is not there (Debian's package util-linux)";
    // The pid in the name keeps graders running at the same time out of each other's probe folder.
    std::filesystem::path probe = std::filesystem::temp_directory_path() /
                                  ("textscreen-grade-probe-" + std::to_string(getpid()));
    std::filesystem::create_directories(probe);
    give_to_sandbox(probe);
    Confinement c;
    c.scratch = probe;
    c.limits.wall = std::chrono::seconds(10);
    // Goes through the same path as a real command, so the probe also tests the binds, the limits
    // and prlimit.
    Outcome o = run_confined({"/bin/true"}, c);
    std::filesystem::remove_all(probe);
    if (!o.timed_out && WIFEXITED(o.wait_status) && WEXITSTATUS(o.wait_status) == 0) return "";
    // bwrap's own error text arrives here, because standard error shares the pipe with standard
    // output.
    std::string why = o.output;
    while (!why.empty() && why.back() == '\n')
        why.pop_back();
    return "bubblewrap cannot make its sandbox here" + (why.empty() ? "" : " (" + why + ")") +
           "; user namespaces may be turned off";
}

// Does nothing unless the grader is root, since otherwise the commands run as the grader's own
// user.
void give_to_sandbox(const std::filesystem::path& folder) {
    if (geteuid() != 0) return;
    namespace fs = std::filesystem;
    if (chown(folder.c_str(), nobody, static_cast<gid_t>(nobody)) != 0)
        throw std::runtime_error("cannot give " + folder.string() +
                                 " to the sandbox: " + std::strerror(errno));
    if (!fs::is_directory(folder)) return;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        // lchown changes a symbolic link itself, so a link inside the folder does not pass on the
        // ownership of its target.
        if (lchown(e.path().c_str(), nobody, static_cast<gid_t>(nobody)) != 0)
            throw std::runtime_error("cannot give " + e.path().string() +
                                     " to the sandbox: " + std::strerror(errno));
    }
}

std::string signal_words(int signal) {
    struct Named {
        int number;
        const char* name;
        const char* meaning;
    };
    static constexpr std::array<Named, 10> named{{
        {SIGSEGV, "SIGSEGV", "a bad memory access"},
        {SIGBUS, "SIGBUS", "a bad memory access"},
        {SIGFPE, "SIGFPE", "an arithmetic fault, such as a division by zero"},
        {SIGILL, "SIGILL", "an illegal instruction"},
        {SIGABRT, "SIGABRT",
         "the program aborted, as an uncaught exception or a failed assert does"},
        {SIGKILL, "SIGKILL", "killed"},
        {SIGXCPU, "SIGXCPU", "its processor time ran out"},
        {SIGXFSZ, "SIGXFSZ", "it wrote a file past the size limit"},
        {SIGTERM, "SIGTERM", "asked to end"},
        {SIGPIPE, "SIGPIPE", "it wrote to a closed pipe"},
    }};
    for (const Named& n : named) {
        if (n.number == signal) return std::string(n.name) + ": " + n.meaning;
    }
    // Signals outside the table get their short name, as SIGHUP from "HUP"; a number with no name
    // gives a null pointer and is shown as "signal N".
    const char* abbrev = sigabbrev_np(signal);
    return abbrev ? "SIG" + std::string(abbrev) : "signal " + std::to_string(signal);
}

}  // namespace grade
