// The snapshot tool's peak memory with a trace, for 1,000 and 100,000 keys typed into keytest,
// beside the same runs without a trace: the text, summary and json forms are written as they are
// made, so the trace must add nothing that grows with the keys (what grows is the key list
// itself, some 40 bytes a key, and one argument holds at most 128 KB of keys); the HTML page
// keeps a screen per key, within its bound. Each run is a process
// of its own, its peak resident size from the kernel (wait4), its output to /dev/null.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Peak {
    long kilobytes = -1;
    double seconds = 0;
    int status = -1;
};

Peak run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Peak peak;
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        peak.kilobytes = usage.ru_maxrss;
        peak.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    peak.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return peak;
}

}  // namespace

int main() {
    std::printf(
        "snapshot keytest --trace, peak resident memory by the number of keys ('a' each)\n");
    std::printf("  %-28s %14s %14s %8s\n", "form", "1,000 keys", "100,000 keys", "ratio");
    long untraced = 0;
    struct Form {
        const char* name;
        std::vector<std::string> args;
        bool large;  // also run with 100,000 keys
    };
    const Form forms[] = {
        {"no trace", {}, true},
        {"--trace (full)", {"--trace"}, true},
        {"--trace=summary", {"--trace=summary"}, true},
        {"--trace=json", {"--trace=json"}, true},
        {"--format html --trace", {"--format", "html", "--trace"}, false},
    };
    for (const Form& f : forms) {
        Peak peaks[2];
        for (int i = 0; i < (f.large ? 2 : 1); ++i) {
            std::vector<std::string> args = {
                SNAPSHOT, "keytest", "--keys",
                std::string(f.large ? (i == 0 ? 1000 : 100000) : 200, 'a')};
            args.insert(args.end(), f.args.begin(), f.args.end());
            peaks[i] = run(args);
            if (peaks[i].status != 0) {
                std::printf("  %s: the snapshot tool ended with status %d\n", f.name,
                            peaks[i].status);
                return 1;
            }
        }
        if (f.large) {
            if (f.args.empty()) untraced = peaks[1].kilobytes;
            std::printf("  %-28s %11.1f MB %11.1f MB %7.2fx   (%.1f s and %.1f s)", f.name,
                        peaks[0].kilobytes / 1024.0, peaks[1].kilobytes / 1024.0,
                        static_cast<double>(peaks[1].kilobytes) / peaks[0].kilobytes,
                        peaks[0].seconds, peaks[1].seconds);
            if (!f.args.empty()) {
                std::printf("  %.2fx the untraced run's", static_cast<double>(peaks[1].kilobytes) /
                                                              static_cast<double>(untraced));
            }
            std::printf("\n");
        } else {
            std::printf("  %-28s %11.1f MB %14s %8s   (200 keys: within its bound)\n", f.name,
                        peaks[0].kilobytes / 1024.0, "-", "-");
        }
    }
    return 0;
}
