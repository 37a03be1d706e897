/*
 * Turns a run and a screen file into a verdict of 0, 1 or 2. check_screen parses the file before
 * it runs the program, so a file that is refused costs no run, then hands the parsed expectation
 * and the snapshot to run_differences, whose empty text means agreement. A status of -1 stands for
 * a program still waiting, both in the parsed file and in the comparison. screen_file writes the
 * two closing lines in the wording parse_expected_run accepts.
 */
#include "screen_check.hpp"

#include <cstdio>
#include <functional>
#include <sstream>
#include <vector>

#include "files/files.hpp"
#include "virtual/screen_file.hpp"

namespace snapshot {

namespace {

// A screen file is some 6 KB; anything past this is no screen file.
constexpr std::size_t max_screen_file_size = std::size_t{1} << 20;

// Finishes a sentence that begins with "it". A negative status means waiting, so an exit status
// must arrive here as 0 or more.
std::string ended(int status) {
    return status < 0 ? "waits for its next key" : "ended with status " + std::to_string(status);
}

}  // namespace

// The status is written only for an ended run: while the program waits, the field still holds 0,
// which would read as a successful exit.
std::string screen_file(const Snapshot& s) {
    return textscreen::format_screen(s.video) + "status " +
           (s.ended ? std::to_string(s.status) : std::string("waiting")) + "\nbeeps " +
           std::to_string(s.beeps.size()) + "\n";
}

std::optional<ExpectedRun> parse_expected_run(std::string_view text,
                                              textscreen::ScreenFault* fault) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const std::size_t screen_lines = textscreen::screen_text_lines;
    std::string screen_part;
    // Each line gets its newline back, even a last one that had none. A file with too few lines is
    // passed on short, for parse_screen to judge.
    for (std::size_t i = 0; i < lines.size() && i < screen_lines; ++i)
        screen_part += lines[i] + "\n";
    ExpectedRun run;
    std::optional<textscreen::VideoMemory> video = textscreen::parse_screen(screen_part, fault);
    if (!video) return std::nullopt;
    run.video = *video;
    for (std::size_t i = screen_lines; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Counts from 1 over the whole file, screen lines included, so a fault names the line an
        // editor shows.
        const int number = static_cast<int>(i) + 1;
        unsigned value = 0;
        char rest = 0;
        if (line.empty()) continue;
        // A second status line fails the tests on run.status, matches nothing else and ends in the
        // refusal below. In the sscanf patterns, %c catches trailing text: "status 27" converts
        // one item and passes, "status 27x" converts two and is refused, as is "status 256" by the
        // range test.
        if (line == "status waiting" && !run.status) {
            run.status = -1;
        } else if (std::sscanf(line.c_str(), "status %u%c", &value, &rest) == 1 && value < 256 &&
                   !run.status) {
            run.status = static_cast<int>(value);
        } else if (std::sscanf(line.c_str(), "beeps %u%c", &value, &rest) == 1 && !run.beeps) {
            run.beeps = value;
        } else {
            if (fault) {
                *fault = {number, 1,
                          "not 'status N', 'status waiting' or 'beeps N', each at most once"};
            }
            return std::nullopt;
        }
    }
    // A line the file left out stays nullopt, and run_differences then skips that comparison.
    return run;
}

std::string run_differences(const ExpectedRun& expected, const Snapshot& actual) {
    std::string out;
    // Brings the run to the file's encoding, so that waiting (-1) and an exit with status 0
    // compare as different.
    int status = actual.ended ? actual.status : -1;
    if (expected.status && *expected.status != status)
        out +=
            "the program: expected it " + ended(*expected.status) + ", it " + ended(status) + "\n";
    if (expected.beeps && *expected.beeps != actual.beeps.size())
        out += "beeps: expected " + std::to_string(*expected.beeps) + ", actual " +
               std::to_string(actual.beeps.size()) + "\n";
    return out + textscreen::describe_differences(expected.video, actual.video);
}

int check_screen(const Program& program, std::vector<textscreen::keyboard::ListedKey> keys,
                 const std::string& path, std::ostream& out,
                 const std::function<void(const std::string&)>& say) {
    // Read as the font is: a regular file of a bounded size, never a FIFO or a device.
    std::string why;
    std::optional<std::string> text =
        textscreen::files::read_regular_file(path, max_screen_file_size, why);
    if (!text) {
        say("cannot read " + path + ": " + why);
        return 2;
    }
    textscreen::ScreenFault fault;
    std::optional<ExpectedRun> expected = parse_expected_run(*text, &fault);
    if (!expected) {
        say(path + ": " + fault.text());
        return 2;
    }
    Snapshot s = take_snapshot(program, std::move(keys));
    // The account of the run is given before the comparison, so it appears for a matching run too.
    for (const std::string& line : describe(s))
        say(line);
    std::string differences = run_differences(*expected, s);
    if (differences.empty()) return 0;
    // The path goes through shown here because this text is written straight to the stream and not
    // through say.
    out << s.program << " differs from " << textscreen::files::shown(path) << ":\n" << differences;
    out.flush();
    return 1;
}

}  // namespace snapshot
