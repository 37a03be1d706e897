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

// What the command line asks for.
struct Options {
    std::string assignment_folder, class_folder, out, library;
    bool screens = false, no_sandbox = false;
    double time_limit = 5, build_time_limit = 60;
    unsigned memory_limit = 1024;
    unsigned jobs = 0;
};

// The options read into `o`; the status to end with where the command ends here (--help, a bad
// command line), or nothing to go on.
std::optional<int> read_options(int argc, char** argv, Options& o) {
    CLI::App app{"Grades a class's copies of a program against an assignment's screens.",
                 "textscreen-grade"};
    app.add_flag("--screens", o.screens,
                 "write the assignment's screens/CASE.screen from its reference, then end");
    app.add_option("ASSIGNMENT", o.assignment_folder, "the assignment's folder")->required();
    app.add_option("CLASS", o.class_folder, "the class's folder, one folder a student");
    app.add_option("--out", o.out, "where the reports go (CLASS/report by default)");
    app.add_option("--time-limit", o.time_limit, "seconds a case may run (5)")
        ->check(CLI::Range(0.1, 600.0));
    app.add_option("--build-time-limit", o.build_time_limit, "seconds a build may take (60)")
        ->check(CLI::Range(1.0, 3600.0));
    app.add_option("--memory-limit", o.memory_limit, "megabytes of memory a case may take (1024)")
        ->check(CLI::Range(64u, 65536u));
    app.add_option("--jobs", o.jobs, "copies graded at once (one a core)");
    app.add_flag("--no-sandbox", o.no_sandbox,
                 "run the copies as yourself, where the sandbox cannot be made (limits still set)");
    app.add_option("--library", o.library, "the installed textscreen package's prefix");
    try {
        app.parse(argc, argv);
        if (!o.screens && o.class_folder.empty()) throw CLI::RequiredError("CLASS");
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    return std::nullopt;
}

grade::Settings settings_of(const Options& o) {
    grade::Settings settings;
    settings.sandboxed = !o.no_sandbox;
    settings.jobs = o.jobs;
    settings.run.wall = std::chrono::milliseconds(static_cast<long>(o.time_limit * 1000));
    settings.run.cpu_seconds = static_cast<int>(o.time_limit) + 5;
    settings.run.memory_bytes = std::uint64_t{o.memory_limit} << 20;
    settings.build.wall = std::chrono::milliseconds(static_cast<long>(o.build_time_limit * 1000));
    settings.build.cpu_seconds = static_cast<int>(o.build_time_limit) + 5;
    return settings;
}

// The line of a copy graded: "[3/20] anna: 4/5 passed".
void say_graded(std::size_t finished, std::size_t total, const grade::StudentResult& r) {
    std::cout << "[" << finished << "/" << total << "] " << r.name << ": ";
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
}

// The table, the reports in `out_path`, and the line of each copy that could not be graded;
// the status to end with.
int report(const grade::Assignment& assignment, const std::vector<grade::StudentResult>& results,
           const fs::path& out_path) {
    std::cout << "\n" << grade::verdict_table(assignment, results);
    fs::create_directories(out_path);
    std::ofstream(out_path / "report.xml") << grade::junit_report(assignment, results);
    std::ofstream(out_path / "report.html")
        << grade::html_report(assignment, results, out_path / "pictures", "pictures");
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
}

// The assignment's screens written (`students` is nullopt), or the class graded and reported;
// the status to end with.
int grade_or_write_screens(const grade::Assignment& assignment, const grade::Library& lib,
                           const grade::Settings& settings,
                           const std::optional<std::vector<grade::Student>>& students,
                           const fs::path& out_path) {
    Interruption interruption;
    try {
        WorkFolder work;
        grade::Grader grader(assignment, lib, settings, work.path());
        grader.prepare();
        if (!students) {
            grader.write_screens();
            for (const grade::Case& c : assignment.cases)
                std::cout << assignment.screen_of(c).string() << "\n";
            return 0;
        }
        std::size_t finished = 0;
        const std::size_t total = students->size();
        std::vector<grade::StudentResult> results =
            grader.grade_class(*students, [&](const grade::StudentResult& r) {
                if (!interruption.signal()) say_graded(++finished, total, r);
            });
        if (interruption.signal()) return 128 + interruption.signal();
        return report(assignment, results, out_path);
    } catch (const std::exception& e) {
        if (interruption.signal()) return 128 + interruption.signal();
        std::cerr << "textscreen-grade: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (std::optional<int> status = read_options(argc, argv, o)) return *status;
    std::string why;
    std::optional<grade::Assignment> assignment =
        grade::read_assignment(fs::absolute(o.assignment_folder), why);
    if (!assignment) {
        std::cerr << "textscreen-grade: " << why << "\n";
        return 2;
    }
    if (!o.screens) {
        if (std::optional<std::string> fault = screens_fault(*assignment)) {
            std::cerr << "textscreen-grade: " << *fault << "\n";
            return 2;
        }
    }
    const fs::path class_path = o.class_folder.empty() ? fs::path() : fs::absolute(o.class_folder);
    const fs::path out_path = o.out.empty() ? class_path / "report" : fs::absolute(o.out);
    std::optional<std::vector<grade::Student>> students;
    if (!o.screens) {
        students = grade::read_class(class_path, out_path, why);
        if (!students) {
            std::cerr << "textscreen-grade: " << why << "\n";
            return 2;
        }
    }
    std::optional<grade::Library> lib =
        grade::find_library(o.library.empty() ? installed_prefix() : fs::absolute(o.library), why);
    if (!lib) {
        std::cerr << "textscreen-grade: " << why << " (--library PREFIX names the package)\n";
        return 1;
    }
    grade::Settings settings = settings_of(o);
    if (settings.sandboxed) {
        if (std::string no = grade::sandbox_unavailable(); !no.empty()) {
            std::cerr << "textscreen-grade: cannot run the copies apart: " << no
                      << ".\nRefusing to run students' code as yourself; --no-sandbox does, "
                         "with the limits but without the sandbox.\n";
            return 1;
        }
    }
    return grade_or_write_screens(*assignment, *lib, settings, students, out_path);
}
