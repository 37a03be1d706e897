// The eleven programs as real binaries on an 80x25 pseudo-terminal (TERM=xterm-256color, no
// COLORTERM), beside the ncurses reference, all in one run. It prints figures and asserts nothing:
//
// - first frame: the bytes the terminal receives until the program waits for its first key, and
//   the lower bound of the same picture, computed from the program's golden start screen;
// - write() calls to standard output, from strace: the first frame, then each key, from the read
//   that brings the key's first byte up to the read of the next key's;
// - bytes per key for a few keys;
// - the time from a lone ESC written to the terminal until keytest's exit prompt shows, on a
//   local terminal and over ssh (SSH_CONNECTION set), where ours waits longer;
// - the time from start to the first frame, ours against the reference, over paired runs;
// - bursts: 1,000 and 10,000 keys written into keytest as fast as the terminal takes them, the
//   bytes and write() calls until the final picture shows, against the bytes of one message;
// - the keyboard modes: the Esc key where the terminal speaks the kitty keyboard protocol
//   (CSI 27 u) against the lone ESC, and the first frame where the terminal answers the
//   firmware's queries as kitty against one that never answers them.
//
// Times are compared only as ratios of runs made here, one right after the other.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "golden_screen.hpp"
#include "golden_terminal.hpp"
#include "keyboard/pc_keyboard.hpp"
#include "keytest.hpp"
#include "pty_session.hpp"
#include "textscreen/attribute.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/keys.hpp"
#include "virtual/screen_file.hpp"
#include "virtual/virtual_pc.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using e2e::Millis;
using e2e::PtySession;
using textscreen::VideoMemory;
using namespace std::chrono_literals;

// Only a broken program takes this long.
constexpr Millis kWait = 10000ms;
// Output is over when nothing more comes for this long (strace slows the programs down).
constexpr Millis kQuiet = 150ms;
constexpr int kEscRuns = 5;
constexpr int kStartPairs = 9;

// The reference draws with ncursesw, which takes its character set from the locale.
const PtySession::Env kEnv = {{"LC_ALL", "C.UTF-8"}};
// The environment of a terminal on this machine, and of one reached over ssh.
const PtySession::Env kLocal = {{"LC_ALL", "C.UTF-8"}, {"SSH_CONNECTION", ""}, {"SSH_TTY", ""}};
const PtySession::Env kOverSsh = {{"LC_ALL", "C.UTF-8"},
                                  {"SSH_CONNECTION", "192.0.2.1 50000 192.0.2.2 22"}};

struct Key {
    const char* label;
    std::string bytes;
};

struct Subject {
    const char* name;               // as printed
    std::vector<std::string> argv;  // the program and its arguments
    const char* golden;             // the golden start screen, without ".screen"
    std::vector<Key> keys;          // typed one after the other; the last one ends the program
};

const Key kEnd = {"q (ends it)", "q"};
// After keypad(), the terminal sends the cursor keys in their application form.
const std::vector<Key> kKeytestKeys = {{"a (letter)", "a"},
                                       {"F1 (54-cell message)", "\x1bOP"},
                                       {"Left (54-cell message)", "\x1bOD"},
                                       {"Esc (exit prompt)", "\x1b"},
                                       kEnd};

std::string program(const char* name) {
    return std::string(BIN_DIR) + "/" + name;
}

std::vector<Subject> our_programs() {
    std::vector<Subject> out;
    auto add = [&out](const char* name, const char* golden, std::vector<Key> keys) {
        out.push_back({name, {program(name)}, golden, std::move(keys)});
    };
    add("rowcol", "rowcol", {kEnd});
    add("frame", "frame", {kEnd});
    add("frameinline", "frame", {kEnd});
    add("keytest", "keytest_start", kKeytestKeys);
    add("keymenu", "keymenu_start", {{"x (refused, bell)", "x"}, kEnd});
    add("digitfield", "digitfield_start", {{"5 (digit)", "5"}, kEnd});
    add("exercise2", "exercise2", {kEnd});
    add("exercise3", "exercise3", {kEnd});
    add("tris", "tris", {kEnd});
    add("battleship", "battleship", {kEnd});
    add("grid", "grid", {kEnd});
    return out;
}

Subject reference(const char* name, const char* screen, const char* golden, std::vector<Key> keys) {
    return {name, {REFERENCE, screen}, golden, std::move(keys)};
}

// The cost of a plain buffered renderer on a terminal cleared in light grey on black: the UTF-8
// of every cell that is not a blank in 07, and per horizontal run of cells of one attribute one
// cursor move (CUP) and one 16-colour SGR.
std::size_t lower_bound(const VideoMemory& video) {
    std::size_t bytes = 0;
    for (int row = 0; row < textscreen::screen_rows; ++row) {
        int run_attribute = -1;
        for (int column = 0; column < textscreen::screen_columns; ++column) {
            const textscreen::Cell& cell = video.cells[row][column];
            if (cell.attribute == 0x07 && (cell.character == 0x20 || cell.character == 0x00)) {
                run_attribute = -1;
                continue;
            }
            std::string glyph;
            textscreen::append_utf8(glyph, textscreen::cp437_glyphs[cell.character]);
            bytes += glyph.size();
            if (cell.attribute != run_attribute) {
                run_attribute = cell.attribute;
                // The ANSI colour indexes 0 to 15: 30 to 37 and 90 to 97, 40 to 47.
                auto index = [](int dos) { return static_cast<int>(e2e::ansi_colour(dos).value); };
                int foreground = index(textscreen::foreground_of(cell.attribute));
                int background = index(textscreen::background_of(cell.attribute));
                std::string sgr =
                    "\x1b[" + std::to_string(foreground < 8 ? 30 + foreground : 82 + foreground) +
                    ";" + std::to_string(40 + background) +
                    (textscreen::blinks(cell.attribute) ? ";5" : "") + "m";
                std::string cup =
                    "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
                bytes += sgr.size() + cup.size();
            }
        }
    }
    return bytes;
}

// The cells as the terminal shows them, glyph and colours, to compare two programs' pictures.
std::string picture(const PtySession& s) {
    std::ostringstream out;
    for (int row = 0; row < s.terminal().rows(); ++row) {
        for (int column = 0; column < s.terminal().cols(); ++column)
            out << s.terminal().cell(row, column) << "\n";
    }
    return out.str();
}

// Reads until nothing more comes for kQuiet.
void settle(PtySession& s) {
    while (s.pump(kQuiet) > 0) {
    }
}

double millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// What strace saw: per phase (0 the first frame, k the k-th key) the write() calls to fd 1. A
// phase begins with the read() that brings the first byte of its key.
std::vector<int> writes_per_phase(const std::string& log_path, const std::vector<Key>& keys) {
    std::vector<std::size_t> key_starts;  // bytes read before each key
    std::size_t sent = 0;
    for (const Key& k : keys) {
        key_starts.push_back(sent);
        sent += k.bytes.size();
    }
    std::vector<int> writes(keys.size() + 1, 0);
    // "1234 write(1, ""..., 85) = 85", or a call split by another process's line:
    // "1234 write(1, ""..., 85 <unfinished ...>" ... "1234 <... write resumed>) = 85".
    static const std::regex whole(R"(^(\d+ +)?(read|write)\((\d+),.*\) += (-?\d+))");
    static const std::regex unfinished(R"(^(\d+ +)?(read|write)\((\d+),.*<unfinished \.\.\.>)");
    static const std::regex resumed(R"(^(\d+ +)?<\.\.\. (read|write) resumed>.*\) += (-?\d+))");
    std::map<std::string, int> pending_fd;  // by pid
    std::size_t read_bytes = 0;
    std::ifstream log(log_path);
    for (std::string line; std::getline(log, line);) {
        std::smatch m;
        std::string call;
        int fd = -1;
        long result = 0;
        if (std::regex_search(line, m, whole)) {
            call = m[2];
            fd = std::stoi(m[3]);
            result = std::stol(m[4]);
        } else if (std::regex_search(line, m, unfinished)) {
            pending_fd[m[1]] = std::stoi(m[3]);
            continue;
        } else if (std::regex_search(line, m, resumed)) {
            call = m[2];
            fd = pending_fd[m[1]];
            result = std::stol(m[3]);
        } else {
            continue;
        }
        if (call == "read" && fd == 0 && result > 0) read_bytes += static_cast<std::size_t>(result);
        if (call == "write" && fd == 1) {
            auto phase = std::count_if(key_starts.begin(), key_starts.end(),
                                       [&](std::size_t start) { return start < read_bytes; });
            ++writes[static_cast<std::size_t>(phase)];
        }
    }
    return writes;
}

// strace's log of one run, a file removed when done with.
struct StraceLog {
    char path[32] = "/tmp/screen_bench.XXXXXX";
    StraceLog() {
        int fd = mkstemp(path);
        if (fd < 0) throw std::runtime_error("mkstemp");
        close(fd);
    }
    ~StraceLog() { unlink(path); }
    StraceLog(const StraceLog&) = delete;
    StraceLog& operator=(const StraceLog&) = delete;
};

struct Figures {
    bool ok = false;
    std::string problem;
    std::size_t bound = 0;
    std::size_t first_bytes = 0;
    std::vector<std::size_t> key_bytes;
    std::vector<int> writes;            // the first frame, then each key
    std::vector<std::string> pictures;  // after the first frame and each key but the last
};

e2e::PtyOptions kitty_terminal() {
    e2e::PtyOptions options;
    options.kitty_keyboard = true;
    return options;
}

e2e::PtyOptions silent_terminal() {
    e2e::PtyOptions options;
    options.answer_queries = false;
    return options;
}

// One run under strace: the first frame, then the keys one at a time, each after the output of
// the one before has ended.
Figures measure(const Subject& subject) {
    Figures f;
    VideoMemory start = golden::load(subject.golden);
    f.bound = lower_bound(start);
    StraceLog log;
    std::vector<std::string> argv = {STRACE,  "-f",          "-qq", "-e", "trace=read,write",
                                     "-e",    "signal=none", "-s",  "0",  "-o",
                                     log.path};
    argv.insert(argv.end(), subject.argv.begin(), subject.argv.end());
    {
        // A terminal that does not answer the firmware's queries: every byte read is a key's.
        PtySession s(argv, 25, 80, kEnv, silent_terminal());
        if (!s.wait_until([&] { return e2e::shows_screen(s, start); }, kWait)) {
            f.problem = "never showed " + std::string(subject.golden) + ".screen";
        } else {
            settle(s);
            f.first_bytes = s.raw_output().size();
            f.pictures.push_back(picture(s));
            for (std::size_t i = 0; i < subject.keys.size(); ++i) {
                std::size_t before = s.raw_output().size();
                s.send(subject.keys[i].bytes);
                if (i + 1 == subject.keys.size()) {
                    if (!s.wait_exit(kWait)) f.problem = "did not end on its last key";
                } else {
                    s.wait_until([&] { return s.raw_output().size() > before; }, kWait);
                    settle(s);
                    f.pictures.push_back(picture(s));
                }
                f.key_bytes.push_back(s.raw_output().size() - before);
            }
            f.ok = f.problem.empty();
        }
        // A program that did not end is killed here, and strace with it.
    }
    f.writes = writes_per_phase(log.path, subject.keys);
    return f;
}

// keytest's screen after `keys` (each a character below 0x80), from its own code on the virtual
// PC.
VideoMemory keytest_after(const std::string& keys) {
    textscreen::virtual_pc::VirtualPc pc;
    for (char c : keys)
        pc.press(textscreen::keyboard::ascii_keys[static_cast<unsigned char>(c)]);
    pc.run(keytest::run);
    return pc.video;
}

struct Burst {
    bool shown = false;     // the final picture showed
    std::size_t bytes = 0;  // received from the first key written until the final picture
    int writes = -1;        // write() calls to standard output meanwhile
    double ms = 0;          // from the first key written until the final picture showed
};

// keytest's start screen, then all of `keys` written as fast as the terminal takes them, as a
// paste does; the output is read meanwhile, so that neither side waits for the other. Under
// strace with its seccomp filter, which stops the program only at read() and write().
Burst burst(const std::vector<std::string>& program_argv, const std::string& keys,
            const VideoMemory& start, const VideoMemory& final_screen) {
    StraceLog log;
    std::vector<std::string> argv = {STRACE, "--seccomp-bpf", "-f", "-qq", "-e", "trace=read,write",
                                     "-e",   "signal=none",   "-s", "0",   "-o", log.path};
    argv.insert(argv.end(), program_argv.begin(), program_argv.end());
    Burst b;
    {
        PtySession s(argv, 25, 80, kEnv);
        if (!s.wait_until([&] { return e2e::shows_screen(s, start); }, kWait)) return b;
        settle(s);
        std::size_t before = s.raw_output().size();
        auto started = Clock::now();
        for (std::size_t sent = 0; sent < keys.size();) {
            sent += s.send_some(std::string_view(keys).substr(sent));
            s.pump(Millis{1});
        }
        b.shown = s.wait_until([&] { return e2e::shows_screen(s, final_screen); }, kWait);
        b.ms = millis(Clock::now() - started);
        settle(s);
        b.bytes = s.raw_output().size() - before;
    }
    std::vector<int> writes = writes_per_phase(log.path, {{"burst", keys}});
    b.writes = writes.size() > 1 ? writes[1] : -1;
    return b;
}

// Milliseconds from the Esc key written to the terminal (a lone ESC, or the keyboard protocol's
// CSI 27 u once the program has pushed its flags) until keytest's exit prompt shows.
double esc_answer_ms(const std::vector<std::string>& argv, const VideoMemory& start,
                     const e2e::PtyOptions& options = {}, const PtySession::Env& env = kLocal) {
    PtySession s(argv, 25, 80, env, options);
    if (!s.wait_until([&] { return e2e::shows_screen(s, start); }, kWait)) return -1;
    if (options.kitty_keyboard && !s.wait_until([&] { return s.keyboard_flags() != 0; }, kWait)) {
        return -1;
    }
    settle(s);
    auto sent = Clock::now();
    s.send(options.kitty_keyboard ? "\x1b[27u" : "\x1b");
    bool shown = s.wait_until(
        [&] { return s.terminal().row_text(23).find("Hai premuto ~Esc~") != std::string::npos; },
        kWait);
    return shown ? millis(Clock::now() - sent) : -1;
}

// Milliseconds from the start of the process until its whole first picture shows.
double first_frame_ms(const std::vector<std::string>& argv, const VideoMemory& start,
                      const e2e::PtyOptions& options = {}) {
    auto started = Clock::now();
    PtySession s(argv, 25, 80, kEnv, options);
    bool shown = s.wait_until([&] { return e2e::shows_screen(s, start); }, kWait);
    return shown ? millis(Clock::now() - started) : -1;
}

struct Paired {
    double ours_ms = 0;
    double reference_ms = 0;
    double ratio = 0;  // median of ours / reference, run by run
};
// Interleaved runs of two measurements, each pair in turn the first one first and second.
template <typename MeasureA, typename MeasureB>
Paired paired_runs(int pairs, const MeasureA& measure_a, const MeasureB& measure_b) {
    std::vector<double> o, r, ratio;
    for (int i = 0; i < pairs; ++i) {
        double a = 0, b = 0;
        if (i % 2 == 0) {
            a = measure_a();
            b = measure_b();
        } else {
            b = measure_b();
            a = measure_a();
        }
        if (a < 0 || b < 0) continue;
        o.push_back(a);
        r.push_back(b);
        ratio.push_back(a / b);
    }
    if (ratio.empty()) return {-1, -1, -1};
    return {median(o), median(r), median(ratio)};
}

// Ours against the reference.
template <typename Measure>
Paired paired(int pairs, const Measure& measure_ms, const std::vector<std::string>& ours,
              const std::vector<std::string>& reference) {
    return paired_runs(
        pairs, [&] { return measure_ms(ours); }, [&] { return measure_ms(reference); });
}

void print_rule(int width) {
    std::printf("%s\n", std::string(width, '-').c_str());
}

std::string writes_text(const Figures& f, std::size_t phase) {
    return phase < f.writes.size() ? std::to_string(f.writes[phase]) : "?";
}

void print_first_frames(const std::vector<Subject>& subjects, const std::vector<Figures>& figures) {
    std::printf(
        "\nFirst frame: bytes received until the first key is awaited, the lower bound of\n"
        "the same picture (from the golden screen named), their ratio, write() calls\n");
    std::printf("%-22s %-24s %7s %7s %6s %7s\n", "program", "golden screen", "bytes", "bound",
                "ratio", "writes");
    print_rule(78);
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        const Figures& f = figures[i];
        std::string golden = std::string(subjects[i].golden) + ".screen";
        if (!f.ok && f.first_bytes == 0) {
            std::printf("%-22s %-24s %s\n", subjects[i].name, golden.c_str(), f.problem.c_str());
            continue;
        }
        std::printf("%-22s %-24s %7zu %7zu %6.2f %7s\n", subjects[i].name, golden.c_str(),
                    f.first_bytes, f.bound, double(f.first_bytes) / double(f.bound),
                    writes_text(f, 0).c_str());
    }
}

void print_keys(const std::vector<Subject>& subjects, const std::vector<Figures>& figures) {
    std::printf(
        "\nLater keys: bytes received and write() calls for each key, typed in this order\n"
        "(the last key ends the program: its figures include handing the terminal back)\n");
    std::printf("%-22s %-26s %7s %7s\n", "program", "key", "bytes", "writes");
    print_rule(65);
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        const Figures& f = figures[i];
        for (std::size_t k = 0; k < subjects[i].keys.size(); ++k) {
            std::string bytes = k < f.key_bytes.size() ? std::to_string(f.key_bytes[k]) : "-";
            std::printf("%-22s %-26s %7s %7s\n", k == 0 ? subjects[i].name : "",
                        subjects[i].keys[k].label, bytes.c_str(), writes_text(f, k + 1).c_str());
        }
        if (!f.problem.empty()) std::printf("%-22s (%s)\n", "", f.problem.c_str());
    }
}

void print_row(const char* figure, double ours, double reference, double ratio) {
    std::printf("%-46s %9.1f %9.1f %8.2f\n", figure, ours, reference, ratio);
}

void print_counts(const char* figure, double ours, double reference) {
    std::printf("%-46s %9.0f %9.0f %8.2f\n", figure, ours, reference, ours / reference);
}

// A figure of a run, or NaN (printed as "nan") where the run did not get that far.
template <typename T>
double figure(const std::vector<T>& values, std::size_t i) {
    return i < values.size() ? double(values[i]) : std::nan("");
}

double max_writes_per_key(const Figures& f) {
    if (f.writes.size() < 2) return std::nan("");
    return *std::max_element(f.writes.begin() + 1, f.writes.end());
}

// The programs on the pseudo-terminal with their figures, the two references among them, and
// the screens that the timed runs wait for.
struct Run {
    Subject keytest_reference =
        reference("ncurses keytest", "keytest", "keytest_start", kKeytestKeys);
    Subject battleship_reference =
        reference("ncurses battleship", "battleship", "battleship", {kEnd});
    std::vector<Subject> subjects;
    std::vector<Figures> figures;
    VideoMemory keytest_start = golden::load("keytest_start");
    VideoMemory battleship = golden::load("battleship");
    std::vector<std::string> our_keytest = {program("keytest")};
    std::vector<std::string> our_battleship = {program("battleship")};

    const Figures& figures_of(const std::string& name) const {
        for (std::size_t i = 0; i < subjects.size(); ++i) {
            if (subjects[i].name == name) return figures[i];
        }
        throw std::logic_error("no figures for " + name);
    }
};

// Bytes and write() calls, ours beside the reference's, and whether both drew the same.
void print_counts_beside_reference(const Run& run) {
    const Figures& ours_k = run.figures_of("keytest");
    const Figures& ours_b = run.figures_of("battleship");
    const Figures& ref_k = run.figures_of(run.keytest_reference.name);
    const Figures& ref_b = run.figures_of(run.battleship_reference.name);
    std::printf("\nOurs beside the ncurses reference, same screens, same run\n");
    std::printf("%-46s %9s %9s %8s\n", "figure", "ours", "ncurses", "ratio");
    print_rule(75);
    print_counts("keytest first frame, bytes", double(ours_k.first_bytes),
                 double(ref_k.first_bytes));
    print_counts("keytest first frame, write() calls", figure(ours_k.writes, 0),
                 figure(ref_k.writes, 0));
    for (std::size_t k = 0; k + 1 < kKeytestKeys.size(); ++k) {
        std::string label = std::string("keytest ") + kKeytestKeys[k].label + ", bytes";
        print_counts(label.c_str(), figure(ours_k.key_bytes, k), figure(ref_k.key_bytes, k));
    }
    print_counts("keytest most write() calls for one key", max_writes_per_key(ours_k),
                 max_writes_per_key(ref_k));
    print_counts("battleship first frame, bytes", double(ours_b.first_bytes),
                 double(ref_b.first_bytes));
    print_counts("battleship first frame, write() calls", figure(ours_b.writes, 0),
                 figure(ref_b.writes, 0));
    bool same = ours_k.pictures == ref_k.pictures && ours_b.pictures == ref_b.pictures &&
                ours_k.pictures.size() == kKeytestKeys.size() && ours_b.pictures.size() == 1;
    std::printf("%-46s %s\n", "the same cells and colours after every step",
                same ? "yes" : "NO: the reference draws another picture");
}

// The times, ours against the reference's, in interleaved pairs of runs.
void print_times_beside_reference(const Run& run) {
    const auto& ref_keytest = run.keytest_reference.argv;
    Paired esc = paired(
        kEscRuns, [&](const auto& argv) { return esc_answer_ms(argv, run.keytest_start); },
        run.our_keytest, ref_keytest);
    Paired esc_over_ssh = paired(
        kEscRuns,
        [&](const auto& argv) { return esc_answer_ms(argv, run.keytest_start, {}, kOverSsh); },
        run.our_keytest, ref_keytest);
    Paired keytest_start_time = paired(
        kStartPairs, [&](const auto& argv) { return first_frame_ms(argv, run.keytest_start); },
        run.our_keytest, ref_keytest);
    Paired battleship_start_time = paired(
        kStartPairs, [&](const auto& argv) { return first_frame_ms(argv, run.battleship); },
        run.our_battleship, run.battleship_reference.argv);
    std::printf("%-46s %9s %9s %8s\n", "", "median ms", "median ms", "median");
    print_row("keytest lone Esc to prompt, local (5 pairs)", esc.ours_ms, esc.reference_ms,
              esc.ratio);
    print_row("keytest lone Esc to prompt, ssh (5 pairs)", esc_over_ssh.ours_ms,
              esc_over_ssh.reference_ms, esc_over_ssh.ratio);
    print_row("keytest start to first frame (9 pairs)", keytest_start_time.ours_ms,
              keytest_start_time.reference_ms, keytest_start_time.ratio);
    print_row("battleship start to first frame (9 pairs)", battleship_start_time.ours_ms,
              battleship_start_time.reference_ms, battleship_start_time.ratio);
    std::printf("(time ratios: the median of ours/ncurses over interleaved pairs of runs)\n");
}

// One burst of `count` keys into keytest, ours and (up to 10,000 keys) the reference's; false
// where a final picture did not show.
bool print_burst(const Run& run, int count, double message_frame) {
    // The last key is one the cycle never has, so that the final picture shows only at the end.
    std::string keys;
    for (int i = 0; i < count / 5; ++i)
        keys += "aZ5%\t";
    keys.back() = '#';
    VideoMemory final_screen = keytest_after(keys);
    Burst ours = burst(run.our_keytest, keys, run.keytest_start, final_screen);
    // The reference takes about half a millisecond a key: 100,000 keys only for ours, to see the
    // frames of a burst that lasts.
    Burst ref;
    bool with_reference = count <= 10000;
    if (with_reference) {
        ref = burst(run.keytest_reference.argv, keys, run.keytest_start, final_screen);
    }
    auto row = [&](const char* what, double o, double r, int decimals) {
        std::string label = std::to_string(count) + " keys, " + what;
        if (!with_reference) {
            std::printf("%-46s %9.*f %9s\n", label.c_str(), decimals, o, "-");
        } else {
            std::printf("%-46s %9.*f %9.*f %8.4f\n", label.c_str(), decimals, o, decimals, r,
                        o / r);
        }
    };
    row("bytes", double(ours.bytes), double(ref.bytes), 0);
    row("bytes per message frame", double(ours.bytes) / message_frame,
        double(ref.bytes) / message_frame, 2);
    row("write() calls", ours.writes, ref.writes, 0);
    row("ms until the final picture", ours.ms, ref.ms, 1);
    std::string label = std::to_string(count) + " keys, frames the 1/60 s rule asks (ours)";
    std::printf("%-46s %9.0f\n", label.c_str(), std::ceil(ours.ms * 60 / 1000) + 1);
    return ours.shown && (ref.shown || !with_reference);
}

// Bursts: the keys of a paste, each answered by keytest, written as fast as the terminal takes
// them.
void print_bursts(const Run& run) {
    std::printf(
        "\nBursts: aZ5%%<Tab> repeated (the last Tab a #), written into keytest as fast as the\n"
        "terminal takes them; bytes received and write() calls until the final picture shows\n"
        "(strace --seccomp-bpf)\n");
    std::printf("%-46s %9s %9s %8s\n", "figure", "ours", "ncurses", "ratio");
    print_rule(75);
    double message_frame = figure(run.figures_of("keytest").key_bytes, 0);
    print_counts("one message frame (keytest a), bytes", message_frame,
                 figure(run.figures_of(run.keytest_reference.name).key_bytes, 0));
    bool all_shown = true;
    for (int count : {1000, 10000, 100000})
        all_shown = print_burst(run, count, message_frame) && all_shown;
    std::printf("%-46s %s\n", "the final picture shown after every burst",
                all_shown ? "yes" : "NO");
}

// The keyboard modes, ours against ours.
void print_keyboard_modes(const Run& run) {
    Paired kitty_esc = paired_runs(
        kEscRuns,
        [&] { return esc_answer_ms(run.our_keytest, run.keytest_start, kitty_terminal()); },
        [&] { return esc_answer_ms(run.our_keytest, run.keytest_start); });
    Paired kitty_start = paired_runs(
        kStartPairs,
        [&] { return first_frame_ms(run.our_keytest, run.keytest_start, kitty_terminal()); },
        [&] { return first_frame_ms(run.our_keytest, run.keytest_start, silent_terminal()); });
    std::printf(
        "\nKeyboard modes: keytest where the terminal speaks the kitty keyboard protocol\n");
    std::printf("%-46s %9s %9s %8s\n", "figure", "kitty", "other", "ratio");
    print_rule(75);
    std::printf("%-46s %9s %9s %8s\n", "", "median ms", "median ms", "median");
    print_row("Esc: CSI 27 u / a lone ESC (5 pairs)", kitty_esc.ours_ms, kitty_esc.reference_ms,
              kitty_esc.ratio);
    print_row("first frame: answers as kitty / never (9 pairs)", kitty_start.ours_ms,
              kitty_start.reference_ms, kitty_start.ratio);
}

}  // namespace

int main() {
    std::printf("Screens on an 80x25 pseudo-terminal, TERM=xterm-256color, no COLORTERM\n");
    std::printf("write() calls counted with strace -f -e trace=read,write (fd 1)\n");
    Run run;
    run.subjects = our_programs();
    run.subjects.push_back(run.keytest_reference);
    run.subjects.push_back(run.battleship_reference);
    for (const Subject& s : run.subjects)
        run.figures.push_back(measure(s));
    print_first_frames(run.subjects, run.figures);
    print_keys(run.subjects, run.figures);
    print_counts_beside_reference(run);
    print_times_beside_reference(run);
    print_bursts(run);
    print_keyboard_modes(run);
    return 0;
}
