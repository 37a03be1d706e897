// The trace for a reader: one line per call under the key that was read before it, a summary of
// the services each key made the program call, and one JSON object per call for a page's
// scripts.
//
//   -- key 1: 'a' 1E61h --
//   INT 10h AH=02h BH=00h DH=17h DL=0Fh      cursor to (23,15)  [set_cursor]  keytest.cpp:150
//   INT 10h AH=03h BH=00h → DH=17h DL=0Fh CH=20h CL=00h
//                                            read the cursor: ...  [write_string → write_cell]
//                                            keytest.cpp:150
//
// (the registers are padded to one width, so the words line up; here they are folded).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textscreen/result.hpp"
#include "trace/tracing_firmware.hpp"

namespace textscreen::trace {

// How to read the lines: three lines, each begun by ';', that head a trace.
inline constexpr char legend[] =
    "; Every call of the program to the PC firmware and DOS, in order: the instruction and the\n"
    "; registers passed (→ those given back), what it did, [the library operations it came from]\n"
    "; and the program's line that called them. Under each key read, what it did with that key.\n";

// The heading of a group: "-- start --", or "-- key 2: 'a' 1E61h --" for the calls made after
// the second key read, which gave back `key`.
std::string group_heading(int group, KeyCode key);

// One call on one line, without its end of line.
std::string line(const Call& call);

// The lines of the calls as they come, after the legend, each group under its heading.
class TextLines {
  public:
    void add(const Call& call, std::string& out);

  private:
    bool started_ = false;
};

std::string full_text(const std::vector<Call>& calls);

// "keytest.cpp:150": the line of the program's code that made a call.
std::string place_label(const std::optional<ProgramLine>& place);

// How many calls of each service, by instruction, in the order they first came:
// "INT 10h AH=02h x62, AH=03h x61, AH=09h x61; INT 16h x1". A service is named by its function
// where its interrupt offers the programs several (INT 10h), by its instruction alone otherwise.
class ServiceCounts {
  public:
    void add(const Call& call);
    std::string text() const;

  private:
    struct Count {
        std::string service;
        int n;
    };
    struct Instruction {
        std::string name;
        std::vector<Count> counts;
    };
    std::vector<Instruction> instructions_;
};

// The counts of one group, in all and by the line of the program's code that made the calls, in
// the order the lines first came.
struct GroupSummary {
    std::string heading;
    ServiceCounts total;
    std::vector<std::pair<std::string, ServiceCounts>> by_line;

    void add(const Call& call);
    // "-- key 1: 'a' 1E61h --  INT 10h AH=02h x62, ...", then one line per line of the program:
    // "    keytest.cpp:150  INT 10h AH=02h x62, AH=03h x61, AH=09h x61".
    std::vector<std::string> lines() const;
};

// The summary's lines as the calls come: a group's lines once its key read has come, the last
// group's at the end.
class SummaryLines {
  public:
    void add(const Call& call, std::string& out);
    void finish(std::string& out);

  private:
    GroupSummary group_{group_heading(0, 0), {}, {}};
};

// One line per group: its heading and its counts in all.
std::vector<std::string> summary_lines(const std::vector<Call>& calls);
// Each group's line followed by its lines by line of the program, each with its end of line.
std::string summary(const std::vector<Call>& calls);

// A JSON string: `s` in double quotes, '"', '\\' and the control codes escaped.
std::string json_string(std::string_view s);

// One JSON object on one line:
// {"group":1,"instruction":"INT 10h","function":"AH=09h","passed":"AL=61h BH=00h BL=1Fh
// CX=0001h","given_back":"","words":"write 'a' ...","text":"INT 10h AH=09h ...  keytest.cpp:150",
// "from":["write_string","write_cell"],"mark":{"row":23,"column":65,"count":1,"cursor":false}},
// "text" being the call's line; with "mark" where the call has one (a cursor move's with
// "cursor":true), "key":"'a' 1E61h" on a key read that gave a key back, and "file":"keytest.cpp",
// "line":150, "caller":"void keytest::run()" where the line of the program's code is known.
std::string json(const Call& call);

// A call as a list of calls shows it, for a page that holds many: its group and line ("text"),
// then "mark", "key", "file" and "line" as json() writes them; no field the line already says
// (the registers, the words, the operations), and no caller. Some half of json()'s bytes.
std::string row_json(const Call& call);

// The forms of the trace: the full lines, the summary, one JSON object per call.
enum class Form { full, summary, json };

// The trace written as it is made, in one of its forms, through `emit` (a file, a stream, a
// page): written out whenever the program may stop (before a key read, before it ends) and
// whenever `batch` bytes wait, so that what it holds never grows with the trace, and a run that
// ends in any way keeps what it did up to its last key. At most `limit` bytes, everything
// included: a call whose lines, with the line that says where the trace stopped, would pass it
// is left out for that line, and nothing more is written ("; the trace stops here: it reached
// its limit of 256 MB", `limit_words` naming the limit; the line too is left out where the
// limit cannot hold even it); an emit that fails (its error kept: error()) stops it too. Either way
// `on_stop` hears it once, and the program goes on.
class TextSink : public Sink {
  public:
    // Writes the bytes somewhere, or says why it could not.
    using Emit = std::function<Result<void>(std::string_view)>;
    static constexpr std::uint64_t no_limit = ~std::uint64_t{0};
    enum class Stop { none, limit, failed };

    TextSink(Form form, Emit emit, std::uint64_t limit = no_limit, std::string limit_words = "");
    ~TextSink() override;
    void take(const Call& call) override;
    void flush() override;
    // What the end completes (the summary's last line), written out; once.
    void finish();

    Stop stopped() const { return stopped_; }
    int error() const { return error_; }  // the errno of a failed emit
    std::function<void(Stop)> on_stop;

    static constexpr std::size_t batch = 64 * 1024;

  private:
    void add(const std::string& text);
    std::string closing_line() const;
    void stop(Stop why);

    Form form_;
    Emit emit_;
    std::uint64_t limit_;
    std::string limit_words_;
    std::uint64_t taken_ = 0;  // bytes passed to pending_ so far
    TextLines lines_;
    SummaryLines summary_;
    std::string pending_;
    Stop stopped_ = Stop::none;
    int error_ = 0;
    bool finished_ = false;
};

}  // namespace textscreen::trace
