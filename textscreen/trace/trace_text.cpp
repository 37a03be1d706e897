/*
 * Turns recorded calls into text in three forms: padded lines under key headings, a count of
 * services for each group of keys, and JSON objects. The free functions and the small line
 * builders only append to strings; TextSink drives them for a live trace. There a call goes from
 * take through the builder of the sink's form to add, which enforces the limit and gathers a
 * batch, and then through flush to the emit function. Once the sink has stopped, at its limit or
 * on a failed write, later calls are dropped, and finish closes the trace once.
 */
#include "trace/trace_text.hpp"

#include <cerrno>
#include <cstdio>
#include <utility>

namespace textscreen::trace {

namespace {

// The registers part of a line is padded to this many characters, so that the words line up.
constexpr std::size_t registers_width = 54;

// Counts UTF-8 characters by leaving out the continuation bytes (10xxxxxx), so the arrow that
// registers() writes, three bytes long, counts as one and the columns still line up.
std::size_t characters_in(const std::string& utf8) {
    std::size_t n = 0;
    for (char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string registers(const Call& c) {
    std::string out = c.instruction;
    for (const std::string* part : {&c.function, &c.passed}) {
        if (!part->empty()) out += " " + *part;
    }
    if (!c.given_back.empty()) out += " → " + c.given_back;
    return out;
}

}  // namespace

namespace {

// `s` as a JSON string, appended to `out`: the runs of characters that need no escape are
// copied whole (a trace of a thousand keys writes some 50,000 objects).
void append_json_string(std::string& out, std::string_view s) {
    out += '"';
    // Start of the stretch not yet copied. For a"b the quote at index 1 copies a, sets run to 2
    // and writes the escaped quote; the append after the loop copies b.
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Unsigned, so that bytes of UTF-8 sequences compare above 0x20 and are copied as they
        // are.
        auto u = static_cast<unsigned char>(s[i]);
        if (u >= 0x20 && u != '"' && u != '\\') continue;
        out.append(s, run, i - run);
        run = i + 1;
        if (u >= 0x20) {
            out += '\\';
            out += s[i];
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", u);
            out += b;
        }
    }
    out.append(s, run);
    out += '"';
}

}  // namespace

std::string json_string(std::string_view s) {
    std::string out;
    append_json_string(out, s);
    return out;
}

std::string group_heading(int group, KeyCode key) {
    if (group == 0) return "-- start --";
    return "-- key " + std::to_string(group) + ": " + key_label(key) + " --";
}

std::string line(const Call& call) {
    std::string out = registers(call);
    std::size_t n = characters_in(out);
    // "INT 16h AH=00h" has 14 characters and gets 40 spaces. A longer registers part gets none,
    // and the two spaces that follow still part it from the words.
    out.append(n < registers_width ? registers_width - n : 0, ' ');
    out += "  ";
    out += call.words;
    if (!call.from.empty()) {
        out += "  [";
        for (std::size_t i = 0; i < call.from.size(); ++i) {
            if (i != 0) out += " → ";
            out += call.from[i];
        }
        out += "]";
    }
    if (call.place) {
        out += "  ";
        out += place_label(call.place);
    }
    return out;
}

void TextLines::add(const Call& call, std::string& out) {
    // The legend and the start heading wait for the first call, so a trace without calls stays
    // empty in this form.
    if (!started_) {
        out += legend;
        out += group_heading(0, 0) + "\n";
        started_ = true;
    }
    out += line(call) + "\n";
    // The key read is the last call of its own group, so the heading for the next group, one
    // number higher, follows it at once.
    if (call.key) out += group_heading(call.group + 1, *call.key) + "\n";
}

std::string full_text(const std::vector<Call>& calls) {
    std::string out;
    TextLines lines;
    for (const Call& c : calls)
        lines.add(c, out);
    return out;
}

std::string place_label(const std::optional<ProgramLine>& place) {
    if (!place) return "(no line known)";
    return place->file + ":" + std::to_string(place->line);
}

void ServiceCounts::add(const Call& call) {
    // Only the video services are told apart by function; the calls of any other instruction share
    // one count under an empty service.
    std::string service = call.instruction == "INT 10h" ? call.function : "";
    Instruction* in = nullptr;
    for (Instruction& i : instructions_) {
        if (i.name == call.instruction) in = &i;
    }
    // New entries go to the end, so the text lists instructions and services in the order they
    // first came up.
    if (!in) in = &instructions_.emplace_back(Instruction{call.instruction, {}});
    Count* count = nullptr;
    for (Count& k : in->counts) {
        if (k.service == service) count = &k;
    }
    if (!count) count = &in->counts.emplace_back(Count{service, 0});
    ++count->n;
}

// Gives, for example, "INT 10h AH=02h x3, AH=09h x2; INT 16h x1".
std::string ServiceCounts::text() const {
    std::string parts;
    for (const Instruction& i : instructions_) {
        std::string part = i.name;
        for (std::size_t k = 0; k < i.counts.size(); ++k) {
            const Count& c = i.counts[k];
            part += (k == 0 ? " " : ", ") + (c.service.empty() ? "" : c.service + " ") + "x" +
                    std::to_string(c.n);
        }
        parts += (parts.empty() ? "" : "; ") + part;
    }
    return parts;
}

void GroupSummary::add(const Call& call) {
    total.add(call);
    // The label is the key of the search, so all calls without a known line are counted together
    // under "(no line known)".
    std::string label = place_label(call.place);
    for (auto& [place, counts] : by_line) {
        if (place == label) return counts.add(call);
    }
    by_line.emplace_back(std::move(label), ServiceCounts{}).second.add(call);
}

std::vector<std::string> GroupSummary::lines() const {
    std::vector<std::string> out{heading + "  " + total.text()};
    for (const auto& [place, counts] : by_line)
        out.push_back("    " + place + "  " + counts.text());
    return out;
}

void SummaryLines::add(const Call& call, std::string& out) {
    // Counted before the key is looked at, so a key read belongs to the group it ends and not to
    // the one it opens.
    group_.add(call);
    if (call.key) {
        finish(out);
        group_ = GroupSummary{group_heading(call.group + 1, *call.key), {}, {}};
    }
}

// The last group ends with the trace: its line, even when it holds no call yet (the program
// waits for a key it never had, or made no call at all).
void SummaryLines::finish(std::string& out) {
    for (const std::string& line : group_.lines())
        out += line + "\n";
}

// Keeps just the heading line of each group, which GroupSummary::lines puts first. The result has
// one entry more than there are key reads, so even an empty list of calls gives one.
std::vector<std::string> summary_lines(const std::vector<Call>& calls) {
    std::vector<std::string> out;
    GroupSummary group{group_heading(0, 0), {}, {}};
    for (const Call& c : calls) {
        group.add(c);
        if (c.key) {
            out.push_back(group.lines().front());
            group = GroupSummary{group_heading(c.group + 1, *c.key), {}, {}};
        }
    }
    out.push_back(group.lines().front());
    return out;
}

std::string summary(const std::vector<Call>& calls) {
    std::string out;
    SummaryLines lines;
    for (const Call& c : calls)
        lines.add(c, out);
    lines.finish(out);
    return out;
}

namespace {

// `,"name":"value"`, the value escaped.
void append_field(std::string& out, const char* name, std::string_view value) {
    // The name comes with its comma, quotes and colon and is copied unescaped, so a field must
    // already stand before it in the object.
    out += name;
    append_json_string(out, value);
}

// The fields both objects end with: the mark, the key, and the file and line of the program.
void append_marks(std::string& out, const Call& call) {
    if (const std::optional<Mark>& m = call.mark) {
        out += ",\"mark\":{\"row\":" + std::to_string(m->at.row) +
               ",\"column\":" + std::to_string(m->at.column) +
               ",\"count\":" + std::to_string(m->count) +
               ",\"cursor\":" + (m->cursor ? "true" : "false") + "}";
    }
    if (call.key) append_field(out, ",\"key\":", key_label(*call.key));
    if (call.place) {
        append_field(out, ",\"file\":", call.place->file);
        out += ",\"line\":";
        out += std::to_string(call.place->line);
    }
}

}  // namespace

std::string json(const Call& call) {
    std::string out;
    out.reserve(512);
    out += "{\"group\":";
    out += std::to_string(call.group);
    append_field(out, ",\"instruction\":", call.instruction);
    append_field(out, ",\"function\":", call.function);
    append_field(out, ",\"passed\":", call.passed);
    append_field(out, ",\"given_back\":", call.given_back);
    append_field(out, ",\"words\":", call.words);
    append_field(out, ",\"text\":", line(call));
    out += ",\"from\":[";
    for (std::size_t i = 0; i < call.from.size(); ++i) {
        if (i != 0) out += ',';
        append_json_string(out, call.from[i]);
    }
    out += "]";
    append_marks(out, call);
    if (call.place) append_field(out, ",\"caller\":", call.place->function);
    out += '}';
    return out;
}

std::string row_json(const Call& call) {
    std::string out;
    out.reserve(256);
    out += "{\"group\":";
    out += std::to_string(call.group);
    append_field(out, ",\"text\":", line(call));
    append_marks(out, call);
    out += '}';
    return out;
}

TextSink::TextSink(Form form, Emit emit, std::uint64_t limit, std::string limit_words)
    : form_(form), emit_(std::move(emit)), limit_(limit), limit_words_(std::move(limit_words)) {}

// May still emit and call on_stop, so whatever those two use must outlive the sink.
TextSink::~TextSink() {
    finish();
}

std::string TextSink::closing_line() const {
    std::string words = "the trace stops here: it reached its limit of " + limit_words_;
    return form_ == Form::json ? "{\"stopped\":" + json_string(words) + "}\n" : "; " + words + "\n";
}

void TextSink::add(const std::string& text) {
    if (stopped_ != Stop::none || text.empty()) return;
    // Room is kept for the closing line, so that it too is within the limit; a limit smaller
    // than the closing line itself leaves the trace empty.
    std::uint64_t room = limit_ - taken_;
    // With a limit of 1000, a closing line of 100 and 850 taken, a text of 50 just fits (50 + 100
    // = 150). That leaves room for 100, so the next text is refused and the closing line ends the
    // trace at exactly 1000.
    if (limit_ != no_limit && text.size() + closing_line().size() > room) {
        if (std::string closing = closing_line(); closing.size() <= room) pending_ += closing;
        // Flushed before stop, which clears what is pending. If this write fails, flush stops the
        // sink as failed and the stop below changes nothing, so the failure is what gets reported.
        flush();
        stop(Stop::limit);
        return;
    }
    taken_ += text.size();
    pending_ += text;
    if (pending_.size() >= batch) flush();
}

void TextSink::take(const Call& call) {
    if (stopped_ != Stop::none) return;
    std::string text;
    switch (form_) {
        case Form::full:
            lines_.add(call, text);
            break;
        case Form::summary:
            summary_.add(call, text);
            break;
        case Form::json:
            text = json(call) + "\n";
            break;
    }
    add(text);
}

void TextSink::flush() {
    if (pending_.empty() || stopped_ == Stop::failed) return;
    Result<void> written = emit_(pending_);
    // Cleared whether or not the write worked: a failed batch is not tried again.
    pending_.clear();
    if (!written) {
        error_ = written.error().code;
        stop(Stop::failed);
    }
}

void TextSink::finish() {
    // The destructor calls this too, so an earlier explicit call must not write the last summary
    // group twice.
    if (finished_) return;
    finished_ = true;
    if (form_ == Form::summary && stopped_ == Stop::none) {
        std::string text;
        summary_.finish(text);
        add(text);
    }
    flush();
}

void TextSink::stop(Stop why) {
    if (stopped_ != Stop::none) return;
    // Set before on_stop runs, so a call made back into the sink from there is dropped. The first
    // reason stays, and on_stop is called once at most.
    stopped_ = why;
    pending_.clear();
    if (on_stop) on_stop(why);
}

}  // namespace textscreen::trace
