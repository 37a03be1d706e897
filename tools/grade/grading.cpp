/*
 * Builds each student's copy against an installed textscreen package, runs it once a case and
 * turns the way it ended into a verdict. find_library supplies the compiler and flags;
 * Grader::prepare must come before any build, since it compiles the runner that build_copy links
 * into every program. grade_class shares the students among threads, each calling grade, which
 * calls build_copy and then run_case for each case. write_screens builds the reference the same
 * way and stores its screens as the expected ones. run_case reads the copies of these that prepare
 * made, so screens written later need another prepare.
 */
#include "grading.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "screen_check.hpp"

namespace grade {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as empty text, not as an error.
std::string file_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
    // The flush brings out a failed write, such as a full disk, while it can still be reported; a
    // file that did not open fails here too.
    if (!out.flush()) throw std::runtime_error("cannot write " + p.string());
}

// pkg-config's words: blanks separate them, a backslash keeps the next character.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    bool in_word = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            word += text[++i];
            in_word = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (in_word) out.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) out.push_back(word);
    return out;
}

// Finds a program much as a shell does: a name with a '/' is returned as it is, unchecked, and any
// other is tried in each folder of PATH in turn. Empty when none holds it.
std::string on_path(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        fs::path candidate = fs::path(dir) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

// The compiler's first errors, for a reader: its lines that say "error", at most ten, or else
// the first twenty lines of what it said.
std::string first_errors(const std::string& output) {
    std::istringstream in(output);
    std::string errors, head;
    int error_lines = 0, lines = 0;
    for (std::string line; std::getline(in, line);) {
        // Both texts are gathered in one pass, because only the end of the output tells whether
        // any line said "error".
        if (error_lines < 10 && line.find("error") != std::string::npos) {
            errors += line + "\n";
            ++error_lines;
        }
        if (lines++ < 20) head += line + "\n";
    }
    return errors.empty() ? head : errors;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    // The search goes on after the inserted text, so a `to` that contains `from` is not replaced
    // again: "a" to "aa" would otherwise never end.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The stream drops trailing zeros: 1500 ms reads "1.5 s" and 10000 ms "10 s".
std::string seconds_words(std::chrono::milliseconds ms) {
    std::ostringstream s;
    s << static_cast<double>(ms.count()) / 1000.0 << " s";
    return s.str();
}

// How a confined command ended, where it did not end by itself with a status: nullopt when it
// did.
std::optional<std::string> abnormal_end(const Outcome& o, const Limits& limits) {
    // Asked before the signal, so a run stopped at its time limit is reported as late and not as a
    // crash, even if a signal ended it.
    if (o.timed_out) return "did not end within " + seconds_words(limits.wall);
    if (o.signal != 0) return "crashed (" + signal_words(o.signal) + ")";
    return std::nullopt;
}

// The reason for a parse failure is dropped: the result serves the report's pictures, not the
// verdict.
std::optional<textscreen::VideoMemory> screen_of(const std::string& text) {
    std::optional<snapshot::ExpectedRun> run = snapshot::parse_expected_run(text, nullptr);
    if (!run) return std::nullopt;
    return run->video;
}

}  // namespace

std::optional<Library> find_library(const fs::path& prefix, std::string& why) {
    Library l;
    l.prefix = prefix;
    fs::path pkgconfig;
    // The loop does not stop at a match, so where several folders hold the package the last one
    // listed is used.
    for (const char* dir : {"lib", "lib64", "lib/x86_64-linux-gnu"}) {
        if (fs::exists(prefix / dir / "pkgconfig" / "textscreen-snapshot.pc"))
            pkgconfig = prefix / dir / "pkgconfig";
    }
    l.snapshot_main = prefix / "share/textscreen/tools/snapshot/snapshot_main.cpp.in";
    if (pkgconfig.empty() || !fs::exists(l.snapshot_main)) {
        why = prefix.string() +
              " holds no textscreen package with its snapshot part "
              "(lib/pkgconfig/textscreen-snapshot.pc)";
        return std::nullopt;
    }
    const char* cxx = std::getenv("CXX");
    // A CXX that is set but empty counts as not set.
    l.compiler = on_path(cxx && *cxx ? cxx : "c++");
    std::string pkg_config = on_path("pkg-config");
    if (l.compiler.empty() || pkg_config.empty()) {
        why = l.compiler.empty() ? "no C++ compiler (c++, or CXX) on the PATH"
                                 : "no pkg-config on the PATH (Debian's package pkg-config)";
        return std::nullopt;
    }
    // This changes the environment of the whole process, so it must not run while other threads
    // read the environment.
    setenv("PKG_CONFIG_PATH", pkgconfig.c_str(), 1);
    Confinement c;
    c.trusted = true;
    c.scratch = prefix;
    c.limits.wall = std::chrono::seconds(30);
    for (auto [option, into] :
         {std::pair{"--cflags", &l.flags}, std::pair{"--libs", &l.libraries}}) {
        Outcome o = run_confined({pkg_config, option, "textscreen-snapshot"}, c);
        // WEXITSTATUS has a meaning only once WIFEXITED holds, hence the order of the tests.
        if (o.timed_out || !WIFEXITED(o.wait_status) || WEXITSTATUS(o.wait_status) != 0) {
            why = "pkg-config textscreen-snapshot failed: " + o.output;
            return std::nullopt;
        }
        *into = words(o.output);
    }
    // The copies' builds read the package as the user they run as (nobody, under root).
    Confinement reader;
    reader.sandboxed = false;
    reader.scratch = "/";
    reader.limits.wall = std::chrono::seconds(10);
    const fs::path pc = pkgconfig / "textscreen-snapshot.pc";
    // The test runs as a command of its own because a check made in this process would answer for
    // the grader's user, who may be root and able to read what the copies' user cannot.
    Outcome readable = run_confined({"/usr/bin/test", "-r", pc.string()}, reader);
    if (readable.timed_out || !WIFEXITED(readable.wait_status) ||
        WEXITSTATUS(readable.wait_status) != 0) {
        why = prefix.string() + " cannot be read by the user the copies run as (" +
              (geteuid() == 0 ? "nobody" : "you") +
              "): every folder on its way must be open to others (chmod o+rx)";
        return std::nullopt;
    }
    return l;
}

// The switch has no default, so a compiler can warn when a new Verdict is not handled; `error`
// leaves it for the return below, which also gives every path a value.
std::string verdict_word(Verdict v) {
    switch (v) {
        case Verdict::pass:
            return "pass";
        case Verdict::fail:
            return "FAIL";
        case Verdict::timeout:
            return "TIMEOUT";
        case Verdict::crash:
            return "CRASH";
        case Verdict::error:
            break;
    }
    return "ERROR";
}

// Members are initialised in the order the class declares them, so settings_ has to be declared
// before unsandboxed_processes_, which reads it. The count is taken once, before this grader
// starts any copy.
Grader::Grader(Assignment assignment, Library library, Settings settings, fs::path work)
    : assignment_(std::move(assignment)),
      library_(std::move(library)),
      settings_(settings),
      work_(std::move(work)),
      unsandboxed_processes_(settings_.sandboxed ? 0 : processes_now()) {}

unsigned Grader::jobs() const {
    // hardware_concurrency may answer 0 when it cannot tell, so at least one job is assured.
    return settings_.jobs ? settings_.jobs : std::max(1u, std::thread::hardware_concurrency());
}

Confinement Grader::confinement(const fs::path& scratch, const Limits& limits) const {
    Confinement c;
    c.sandboxed = settings_.sandboxed;
    c.scratch = scratch;
    c.limits = limits;
    // Without the sandbox the limit makes room for the processes counted at the start and for
    // every job's share: 200 running, a limit of 16 and 4 jobs give 200 + 16 * 4 = 264.
    if (!settings_.sandboxed)
        c.limits.processes = unsandboxed_processes_ + limits.processes * jobs();
    // What every copy needs beside its own scratch: the screens, the runner and the package.
    // work_/copies, with the other students' sources, is not named.
    c.readable = {work_ / "shared", work_ / "runner", library_.prefix};
    return c;
}

void Grader::prepare() {
    const fs::path shared = work_ / "shared";
    fs::create_directories(shared / "screens");
    std::string main = file_text(library_.snapshot_main);
    replace_all(main, "@name@", assignment_.name);
    write_file(shared / "runner.cpp", main);
    for (const Case& c : assignment_.cases) {
        // A case with no screen file yet is passed over, so that prepare can also run before
        // write_screens has made any. run_case names the path to the program all the same.
        if (fs::exists(assignment_.screen_of(c)))
            fs::copy_file(assignment_.screen_of(c), shared / "screens" / (c.name + ".screen"),
                          fs::copy_options::overwrite_existing);
    }
    // Compiled where the copies' builds will read it, by the same confined compiler.
    const fs::path scratch = work_ / "runner";
    fs::create_directories(scratch);
    // The folder was made by the grader's own user, and the confined compiler has to write
    // runner.o into it.
    give_to_sandbox(scratch);
    std::vector<std::string> line{library_.compiler, "-std=c++20", "-O1", "-c"};
    line.insert(line.end(), library_.flags.begin(), library_.flags.end());
    line.insert(line.end(),
                {(shared / "runner.cpp").string(), "-o", (scratch / "runner.o").string()});
    Outcome o = run_confined(line, confinement(scratch, settings_.build));
    // The exit status is looked at only after abnormal_end has ruled out a timeout and a signal.
    // Without the runner no copy can be linked, so this throws and does not count against a
    // student.
    if (abnormal_end(o, settings_.build) || WEXITSTATUS(o.wait_status) != 0)
        throw std::runtime_error("the snapshot tool's main does not build:\n" + o.output);
    // Set only after a successful build; build_copy puts this path on its command line.
    runner_ = scratch / "runner.o";
}

// Returns the path of the built program, or an empty path with the reason in `errors`. The
// student's own folder is only read: the compiler works on copies in scratch/src, with its output
// beside them.
fs::path Grader::build_copy(const std::string& name, const fs::path& folder,
                            const fs::path& scratch, std::string& errors) {
    fs::create_directories(scratch / "src");
    std::vector<fs::path> sources = source_files(folder);
    bool has_main_file = false;
    std::vector<std::string> line{library_.compiler, "-std=c++20", "-O1", "-o",
                                  (scratch / (assignment_.name + "-snapshot")).string()};
    line.insert(line.end(), library_.flags.begin(), library_.flags.end());
    line.push_back("-I" + (scratch / "src").string());
    for (const fs::path& s : sources) {
        fs::path copy = scratch / "src" / s.filename();
        fs::copy_file(s, copy, fs::copy_options::overwrite_existing);
        if (s.filename() == assignment_.name + ".cpp") has_main_file = true;
        if (s.extension() == ".cpp") line.push_back(copy.string());
    }
    // Comes after the copying, so that the sources are in place when the folder changes hands, and
    // before the compiler has to write there.
    give_to_sandbox(scratch);
    // Checked before compiling, so that the student reads which file is missing and not what the
    // compiler or linker makes of its absence.
    if (!has_main_file) {
        errors = "no " + assignment_.name + ".cpp in " + name + "'s folder";
        return {};
    }
    line.push_back(runner_.string());
    // The libraries follow the sources and the runner because a linker takes from a static library
    // only what the files before it still need.
    line.insert(line.end(), library_.libraries.begin(), library_.libraries.end());
    Outcome o = run_confined(line, confinement(scratch, settings_.build));
    if (std::optional<std::string> end = abnormal_end(o, settings_.build)) {
        errors = "the build " + *end + "\n" + first_errors(o.output);
        return {};
    }
    if (WEXITSTATUS(o.wait_status) != 0) {
        errors = first_errors(o.output);
        // Shortens the paths to what the student knows: ".../src/life.cpp:3: error" becomes
        // "life.cpp:3: error".
        replace_all(errors, (scratch / "src/").string(), "");
        return {};
    }
    return scratch / (assignment_.name + "-snapshot");
}

// The program itself compares its screen with the expected one under --expect, and its exit status
// carries the answer: 0 for a match, 1 for a difference, 2 for a bad screen file or bad keys. Only
// a difference leads to the second run below.
CaseResult Grader::run_case(const Case& c, const fs::path& program, const fs::path& scratch) {
    CaseResult r;
    r.name = c.name;
    const fs::path screen = work_ / "shared" / "screens" / (c.name + ".screen");
    const Limits& limits = settings_.run;
    Confinement confined = confinement(scratch, limits);
    // All cases of a copy share this scratch, which also holds the program, so a run may not write
    // there: what one case does must not change the next.
    confined.scratch_read_only = true;
    Outcome o =
        run_confined({program.string(), "--keys=" + c.keys, "--expect", screen.string()}, confined);
    r.message = o.output;
    // The program was given the shared copy of the screen file; the message should name the
    // teacher's own file.
    replace_all(r.message, screen.string(), assignment_.screen_of(c).string());
    // A run that timed out or crashed has no exit status to read, so it is settled before the
    // switch. What the program printed is kept below the reason.
    if (std::optional<std::string> end = abnormal_end(o, limits)) {
        r.verdict = o.timed_out ? Verdict::timeout : Verdict::crash;
        r.message = *end + (r.message.empty() ? "" : "\n" + r.message);
        return r;
    }
    switch (WEXITSTATUS(o.wait_status)) {
        case 0:
            r.verdict = Verdict::pass;
            return r;
        // The one status that leaves the switch by break and goes on to fetch the pictures.
        case 1:
            r.verdict = Verdict::fail;
            break;
        case 2:
            // A bad screen file or bad keys: the assignment's fault, which grading cannot pass.
            r.verdict = Verdict::error;
            return r;
        // A program may end with a status of its own, such as 3: that is a fail with "ended with
        // status 3" above its output, and without pictures.
        default:
            r.verdict = Verdict::fail;
            r.message = "ended with status " + std::to_string(WEXITSTATUS(o.wait_status)) + "\n" +
                        r.message;
            return r;
    }
    // The screen it showed, for the report's picture, from a second run of the same keys.
    const fs::path actual = scratch / (c.name + ".actual.screen");
    // The scratch is read-only to the run, so the output file is made beforehand, handed over and
    // listed as the one file it may write.
    write_file(actual, "");
    give_to_sandbox(actual);
    confined.writable_files = {actual};
    Outcome shown = run_confined(
        {program.string(), "--keys=" + c.keys, "--format", "screen", "--out", actual.string()},
        confined);
    // The second run may end differently from the first. Then `actual` stays empty and the verdict
    // of the first run stands.
    if (!abnormal_end(shown, limits) && WEXITSTATUS(shown.wait_status) == 0)
        r.actual = screen_of(file_text(actual));
    r.expected = screen_of(file_text(screen));
    return r;
}

StudentResult Grader::grade(const std::string& name, const fs::path& folder) {
    const auto start = std::chrono::steady_clock::now();
    StudentResult result;
    result.name = name;
    // A student's name is a folder's name in the class, so no two are alike and threads grading at
    // once do not share a scratch.
    const fs::path scratch = work_ / "copies" / name;
    fs::path program = build_copy(name, folder, scratch, result.build_errors);
    result.built = !program.empty();
    if (result.built) {
        for (const Case& c : assignment_.cases) {
            CaseResult r = run_case(c, program, scratch);
            // Only the first fault is kept, yet the remaining cases still run and are recorded.
            if (r.verdict == Verdict::error && result.grading_fault.empty())
                result.grading_fault = "case " + c.name + ": " + r.message;
            result.cases.push_back(std::move(r));
        }
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

void Grader::write_screens() {
    const fs::path scratch = work_ / "reference";
    std::string errors;
    fs::path program =
        build_copy("the reference", assignment_.folder / "reference", scratch, errors);
    // Any failure of the reference throws, since there is nothing to compare students with.
    // Screens of the cases before it have been written by then.
    if (program.empty()) throw std::runtime_error("the reference does not build:\n" + errors);
    fs::create_directories(assignment_.folder / "screens");
    for (const Case& c : assignment_.cases) {
        // The reference writes into its scratch, which is not read-only here; the grader then
        // writes the text to the assignment's folder itself, so the confined program needs no
        // access there.
        const fs::path out = scratch / (c.name + ".screen");
        Outcome o = run_confined(
            {program.string(), "--keys=" + c.keys, "--format", "screen", "--out", out.string()},
            confinement(scratch, settings_.run));
        if (std::optional<std::string> end = abnormal_end(o, settings_.run))
            throw std::runtime_error("the reference, case " + c.name + ": " + *end + "\n" +
                                     o.output);
        if (WEXITSTATUS(o.wait_status) != 0)
            throw std::runtime_error("the reference, case " + c.name + ":\n" + o.output);
        std::string text = file_text(out);
        // With the status line gone, the expected run says nothing of how the program ended, and
        // only the screen is compared.
        if (c.screen_only) {
            std::istringstream in(text);
            std::string kept;
            for (std::string line; std::getline(in, line);) {
                if (!line.starts_with("status ")) kept += line + "\n";
            }
            text = kept;
        }
        write_file(assignment_.screen_of(c), text);
    }
}

std::vector<StudentResult> Grader::grade_class(
    const std::vector<Student>& students, const std::function<void(const StudentResult&)>& done) {
    // Sized in advance so that each worker fills the slot of its student: the results keep the
    // order of `students` whoever finishes first, and the vector never moves under the threads.
    std::vector<StudentResult> results(students.size());
    std::atomic<std::size_t> next{0};
    std::mutex said;
    // No more threads than students; an empty class starts none and returns an empty list.
    const unsigned jobs = std::min<unsigned>(this->jobs(), static_cast<unsigned>(students.size()));
    std::vector<std::jthread> pool;
    for (unsigned j = 0; j < jobs; ++j) {
        pool.emplace_back([&] {
            // The atomic increment gives each index to one worker. With 3 students and 2 workers,
            // 0, 1 and 2 are handed out once each, and the next numbers drawn, 3 and 4, end the
            // loops.
            for (std::size_t i = next++; i < students.size(); i = next++) {
                StudentResult r;
                // An exception that left a thread's function would end the whole program, so it
                // becomes this student's grading fault and the others go on.
                try {
                    r = grade(students[i].name, students[i].folder);
                } catch (const std::exception& e) {
                    r.name = students[i].name;
                    r.grading_fault = e.what();
                }
                // The lock is held through `done`, so its calls never overlap, though they come in
                // the order of finishing. `done` is called outside the try and must not throw.
                std::lock_guard lock(said);
                results[i] = std::move(r);
                done(results[i]);
            }
        });
    }
    // Destroying a jthread waits for it to end, so every result is in place before the return.
    pool.clear();
    return results;
}

}  // namespace grade
