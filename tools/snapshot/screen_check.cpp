/*
 * Writes a run as a screen file, reads such a file back as an expectation, and compares a fresh
 * run with it. The check reads and parses the file before it runs the program, so a bad file is
 * refused without a run. A waiting program is the status -1 throughout the comparison, which no
 * exit status of 0 to 255 can equal. The file's status and beeps are optional, and what it leaves
 * out is not compared.
 */
#include "screen_check.hpp"

#include <cstdint>
#include <functional>
#include <sstream>
#include <vector>

#include "files/files.hpp"
#include "virtual/screen_file.hpp"

namespace snapshot {

namespace {

// A screen file is some 6 KB; anything past this is no screen file.
constexpr std::size_t max_screen_file_size = std::size_t{1} << 20;

// The most beeps a file may expect: far more than any run of a course's program sounds, and
// little enough that no count is ever read modulo a word's size.
constexpr std::uint32_t max_expected_beeps = 1'000'000;

// Completes a sentence that begins with "it" in run_differences; any negative status means
// waiting.
std::string ended(int status) {
    return status < 0 ? "waits for its next key" : "ended with status " + std::to_string(status);
}

}  // namespace

std::string screen_file(const Snapshot& s) {
    return textscreen::virtual_pc::format_screen(s.video) + "status " +
           (s.ended ? std::to_string(s.status) : std::string("waiting")) + "\nbeeps " +
           std::to_string(s.beeps.size()) + "\n";
}

std::optional<ExpectedRun> parse_expected_run(std::string_view text,
                                              textscreen::virtual_pc::ScreenFault* fault) {
    ExpectedRun run;
    int screen_lines = 0;
    // The screen part is parsed first and reports how many lines it took; the loop below goes
    // through the text again from its top and skips that many.
    std::optional<textscreen::VideoMemory> video =
        textscreen::virtual_pc::parse_screen(text, fault, &screen_lines);
    if (!video) return std::nullopt;
    run.video = *video;
    std::istringstream in{std::string(text)};
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counting from the file's first line, skipped ones included, makes the line number in a
        // fault the one an editor shows.
        if (++number <= screen_lines) continue;
        const std::vector<textscreen::virtual_pc::ScreenWord> words =
            textscreen::virtual_pc::screen_words(line);
        if (words.empty()) continue;
        // Fills the fault with the current line's number and yields nullopt, so each check below
        // can refuse with a single return.
        auto refuse = [&](int column, const std::string& why) {
            if (fault) *fault = {number, column, why};
            return std::nullopt;
        };
        const bool status = words[0].text == "status";
        if ((!status && words[0].text != "beeps") || words.size() < 2)
            return refuse(1, "not 'status N', 'status waiting' or 'beeps N', each at most once");
        // A value already set means an earlier line gave it, so a repeat is refused even when it
        // says the same.
        if (status ? run.status.has_value() : run.beeps.has_value())
            return refuse(1, "a second '" + std::string(words[0].text) +
                                 "' line: 'status' and 'beeps' come at most once each");
        if (words.size() > 2) {
            return refuse(words[2].column, "the line ends after its number: '" +
                                               std::string(words[2].text) + "' is one word more");
        }
        const std::string_view value = words[1].text;
        // Only a status may be "waiting"; "beeps waiting" goes on to the number reader and is
        // refused there.
        if (status && value == "waiting") {
            run.status = -1;
            continue;
        }
        std::optional<std::uint32_t> n =
            textscreen::virtual_pc::read_number(value, 10, status ? 255 : max_expected_beeps);
        if (!n) {
            return refuse(words[1].column,
                          (status ? std::string("the status is 'waiting' or 0 to 255")
                                  : "the beeps are 0 to " + std::to_string(max_expected_beeps)) +
                              ", not '" + std::string(value) + "'");
        }
        if (status)
            run.status = static_cast<int>(*n);
        else
            run.beeps = *n;
    }
    return run;
}

// The result is empty exactly when nothing differs, which check_screen relies on to choose between
// 0 and 1.
std::string run_differences(const ExpectedRun& expected, const Snapshot& actual) {
    std::string out;
    // Brings the run's two fields into the file's single form: a program still waiting is -1,
    // whatever its status field holds.
    int status = actual.ended ? actual.status : -1;
    if (expected.status && *expected.status != status)
        out +=
            "the program: expected it " + ended(*expected.status) + ", it " + ended(status) + "\n";
    if (expected.beeps && *expected.beeps != actual.beeps.size())
        out += "beeps: expected " + std::to_string(*expected.beeps) + ", actual " +
               std::to_string(actual.beeps.size()) + "\n";
    return out + textscreen::virtual_pc::describe_differences(expected.video, actual.video);
}

int check_screen(const Program& program, std::vector<textscreen::keyboard::ListedKey> keys,
                 std::uint64_t length, const std::string& path, std::ostream& out,
                 const std::function<void(const std::string&)>& say) {
    // Read as the font is: a regular file of a bounded size, never a FIFO or a device.
    textscreen::Result<std::string> text =
        textscreen::files::read_regular_file(path, max_screen_file_size);
    if (!text) {
        say("cannot read " + path + ": " + text.why());
        return 2;
    }
    textscreen::virtual_pc::ScreenFault fault;
    std::optional<ExpectedRun> expected = parse_expected_run(*text, &fault);
    if (!expected) {
        say(path + ": " + fault.text());
        return 2;
    }
    // The empty braces ask for no tracing: neither a sink, nor kept calls, nor a stop after some
    // number of calls.
    Snapshot s = take_snapshot(program, std::move(keys), {}, length);
    // The account of the run is given whether or not it agrees with the file; only the differences
    // depend on the comparison.
    for (const std::string& line : describe(s))
        say(line);
    std::string differences = run_differences(*expected, s);
    if (differences.empty()) return 0;
    out << s.program << " differs from " << textscreen::files::shown(path) << ":\n" << differences;
    out.flush();
    return 1;
}

}  // namespace snapshot
