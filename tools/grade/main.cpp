// textscreen-grade: a class's copies of one program graded against an assignment.
//   textscreen-grade --screens ASSIGNMENT        each case's screen file, from the reference
//   textscreen-grade ASSIGNMENT CLASS [--out DIR] [--time-limit S] [--build-time-limit S]
//                    [--memory-limit MB] [--jobs N] [--no-sandbox] [--library PREFIX]
// Exit status: 0 every copy graded (whatever its grades); 1 some copy could not be graded (or the
// sandbox cannot be made), each said why; 2 a bad command line, assignment or class folder.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "assignment.hpp"
#include "grading.hpp"
#include "reports.hpp"
#include "screen_check.hpp"

namespace fs = std::filesystem;

namespace {

// A folder of the grader's own under the temporary folder, which nobody (the sandbox's user when
// the grader is root) may pass through; removed when the grading ends.
class WorkFolder {
  public:
    WorkFolder() {
        std::string pattern = (fs::temp_directory_path() / "textscreen-grade-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder in /tmp");
        path_ = pattern;
        chmod(path_.c_str(), 0755);
    }
    ~WorkFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Every case's screen file there and a screen file: nullopt, or what is wrong.
std::optional<std::string> screens_fault(const grade::Assignment& a) {
    for (const grade::Case& c : a.cases) {
        const fs::path p = a.screen_of(c);
        std::ifstream in(p, std::ios::binary);
        if (!in)
            return p.string() + ": cannot be read (grade --screens " + a.folder.string() +
                   " makes it from the reference)";
        std::stringstream text;
        text << in.rdbuf();
        textscreen::virtual_pc::ScreenFault fault;
        if (!snapshot::parse_expected_run(text.str(), &fault))
            return p.string() + ": " + fault.text();
    }
    return std::nullopt;
}

fs::path installed_prefix() {
    std::error_code ec;
    return fs::canonical("/proc/self/exe", ec).parent_path().parent_path();
}

// Ctrl+C, SIGTERM or a hang-up while the grading runs: every copy's run killed, the grader's
// folder removed, status 128 + the signal. The signals are blocked in every thread and waited
// for by this one.
class Interruption {
  public:
    Interruption() {
        sigemptyset(&signals_);
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&signals_, s);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
        waiter_ = std::jthread([this](std::stop_token stop) {
            const timespec tick{0, 100'000'000};
            while (!stop.stop_requested()) {
                int s = sigtimedwait(&signals_, nullptr, &tick);
                if (s > 0) {
                    signal_ = s;
                    std::cerr << "\ntextscreen-grade: interrupted; ending the copies' runs\n";
                    grade::end_all_confined();
                    return;
                }
            }
        });
    }
    int signal() const { return signal_; }

  private:
    sigset_t signals_;
    std::atomic<int> signal_{0};
    std::jthread waiter_;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Grades a class's copies of a program against an assignment's screens.",
                 "textscreen-grade"};
    std::string assignment_folder, class_folder, out, library;
    bool screens = false, no_sandbox = false;
    double time_limit = 5, build_time_limit = 60;
    unsigned memory_limit = 1024;
    unsigned jobs = 0;
    app.add_flag("--screens", screens,
                 "write the assignment's screens/CASE.screen from its reference, then end");
    app.add_option("ASSIGNMENT", assignment_folder, "the assignment's folder")->required();
    app.add_option("CLASS", class_folder, "the class's folder, one folder a student");
    app.add_option("--out", out, "where the reports go (CLASS/report by default)");
    app.add_option("--time-limit", time_limit, "seconds a case may run (5)")
        ->check(CLI::Range(0.1, 600.0));
    app.add_option("--build-time-limit", build_time_limit, "seconds a build may take (60)")
        ->check(CLI::Range(1.0, 3600.0));
    app.add_option("--memory-limit", memory_limit, "megabytes of memory a case may take (1024)")
        ->check(CLI::Range(64u, 65536u));
    app.add_option("--jobs", jobs, "copies graded at once (one a core)");
    app.add_flag("--no-sandbox", no_sandbox,
                 "run the copies as yourself, where the sandbox cannot be made (limits still set)");
    app.add_option("--library", library, "the installed textscreen package's prefix");
    try {
        app.parse(argc, argv);
        if (!screens && class_folder.empty()) throw CLI::RequiredError("CLASS");
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }

    std::string why;
    std::optional<grade::Assignment> assignment =
        grade::read_assignment(fs::absolute(assignment_folder), why);
    if (!assignment) {
        std::cerr << "textscreen-grade: " << why << "\n";
        return 2;
    }
    if (!screens) {
        if (std::optional<std::string> fault = screens_fault(*assignment)) {
            std::cerr << "textscreen-grade: " << *fault << "\n";
            return 2;
        }
    }
    const fs::path class_path = class_folder.empty() ? fs::path() : fs::absolute(class_folder);
    const fs::path out_path = out.empty() ? class_path / "report" : fs::absolute(out);
    std::optional<std::vector<grade::Student>> students;
    if (!screens) {
        students = grade::read_class(class_path, out_path, why);
        if (!students) {
            std::cerr << "textscreen-grade: " << why << "\n";
            return 2;
        }
    }
    std::optional<grade::Library> lib =
        grade::find_library(library.empty() ? installed_prefix() : fs::absolute(library), why);
    if (!lib) {
        std::cerr << "textscreen-grade: " << why << " (--library PREFIX names the package)\n";
        return 1;
    }
    grade::Settings settings;
    settings.sandboxed = !no_sandbox;
    settings.jobs = jobs;
    settings.run.wall = std::chrono::milliseconds(static_cast<long>(time_limit * 1000));
    settings.run.cpu_seconds = static_cast<int>(time_limit) + 5;
    settings.run.memory_bytes = std::uint64_t{memory_limit} << 20;
    settings.build.wall = std::chrono::milliseconds(static_cast<long>(build_time_limit * 1000));
    settings.build.cpu_seconds = static_cast<int>(build_time_limit) + 5;
    if (settings.sandboxed) {
        if (std::string no = grade::sandbox_unavailable(); !no.empty()) {
            std::cerr << "textscreen-grade: cannot run the copies apart: " << no
                      << ".\nRefusing to run students' code as yourself; --no-sandbox does, "
                         "with the limits but without the sandbox.\n";
            return 1;
        }
    }
    Interruption interruption;
    try {
        WorkFolder work;
        grade::Grader grader(*assignment, *lib, settings, work.path());
        grader.prepare();
        if (screens) {
            grader.write_screens();
            for (const grade::Case& c : assignment->cases)
                std::cout << assignment->screen_of(c).string() << "\n";
            return 0;
        }
        std::size_t finished = 0;
        const std::size_t total = students->size();
        std::vector<grade::StudentResult> results =
            grader.grade_class(*students, [&](const grade::StudentResult& r) {
                if (interruption.signal()) return;
                std::cout << "[" << ++finished << "/" << total << "] " << r.name << ": ";
                if (!r.grading_fault.empty()) {
                    std::cout << "not graded";
                } else if (!r.built) {
                    std::cout << "the build failed";
                } else {
                    std::size_t passed = 0;
                    for (const grade::CaseResult& c : r.cases)
                        passed += c.verdict == grade::Verdict::pass;
                    std::cout << passed << "/" << r.cases.size() << " passed";
                }
                std::cout << std::endl;
            });
        if (interruption.signal()) return 128 + interruption.signal();
        std::cout << "\n" << grade::verdict_table(*assignment, results);
        fs::create_directories(out_path);
        std::ofstream(out_path / "report.xml") << grade::junit_report(*assignment, results);
        std::ofstream(out_path / "report.html")
            << grade::html_report(*assignment, results, out_path / "pictures", "pictures");
        std::cout << "\nReports: " << (out_path / "report.html").string() << ", "
                  << (out_path / "report.xml").string() << "\n";
        int status = 0;
        for (const grade::StudentResult& r : results) {
            if (!r.grading_fault.empty()) {
                std::cerr << "textscreen-grade: " << r.name << " not graded: " << r.grading_fault
                          << "\n";
                status = 1;
            }
        }
        return status;
    } catch (const std::exception& e) {
        if (interruption.signal()) return 128 + interruption.signal();
        std::cerr << "textscreen-grade: " << e.what() << "\n";
        return 1;
    }
}
