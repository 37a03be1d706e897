#include "snapshot.hpp"

#include <exception>
#include <optional>

#include "crash/crash.hpp"
#include "textscreen/run_program.hpp"
#include "virtual/virtual_pc.hpp"

namespace snapshot {

namespace {

std::string count_of(std::size_t n, const std::string& thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// Key counts start at 1 and the list at 0, hence read - 1; read must not exceed the number of keys
// in the snapshot.
std::string after_key(const Snapshot& s, int read) {
    if (read == 0) return "before the first key";
    return "after key " + std::to_string(read) + " (" + s.keys[read - 1].text + ")";
}

// The calls kept, as many as the page may show, each with what it changed on `pc`'s screen.
class KeptCalls : public textscreen::trace::Sink {
  public:
    KeptCalls(Snapshot& s, const textscreen::virtual_pc::VirtualPc& pc)
        : s_(s), pc_(pc), last_(pc.video) {}
    void take(const textscreen::trace::Call& call) override {
        if (s_.trace.size() == max_kept_calls) throw TooLongToKeep{};
        s_.trace.push_back(call);
        s_.changes.push_back(change());
        last_ = pc_.video;
    }

  private:
    // What the call just made changed since the one before it.
    CallChange change() const {
        // Compares whole screens, so a call that rewrites a cell with what it already held records
        // no change for it. Row 1, column 1 becomes index 81.
        const textscreen::VideoMemory& now = pc_.video;
        CallChange c;
        for (int r = 0; r < textscreen::screen_rows; ++r) {
            for (int col = 0; col < textscreen::screen_columns; ++col) {
                if (now.cells[r][col] != last_.cells[r][col]) {
                    c.cells.emplace_back(r * textscreen::screen_columns + col, now.cells[r][col]);
                }
            }
        }
        c.cursor = now.cursor;
        c.cursor_shown = now.cursor_shown();
        return c;
    }

    Snapshot& s_;
    const textscreen::virtual_pc::VirtualPc& pc_;
    textscreen::VideoMemory last_;
};

// The calls passed on to another sink (if any), the run stopped right after the last one wanted.
class CountedCalls : public textscreen::trace::Sink {
  public:
    struct Enough {};
    CountedCalls(textscreen::trace::Sink* inner, std::size_t wanted)
        : inner_(inner), wanted_(wanted) {}
    void take(const textscreen::trace::Call& call) override {
        // The inner sink gets the call before the count is tested, so the last call wanted is
        // still recorded when the throw ends the run.
        if (inner_) inner_->take(call);
        if (++made_ == wanted_) throw Enough{};
    }
    void flush() override {
        if (inner_) inner_->flush();
    }

  private:
    textscreen::trace::Sink* inner_;
    std::size_t wanted_;
    std::size_t made_ = 0;
};

}  // namespace

Snapshot take_snapshot(const Program& program, std::vector<textscreen::keyboard::ListedKey> keys,
                       Tracing tracing, std::uint64_t length, FrameSink* frames) {
    textscreen::virtual_pc::VirtualPc pc;
    for (const textscreen::keyboard::ListedKey& k : keys)
        pc.press_at(k.at, k.code);
    pc.timeline_end_ms = length;
    Snapshot s;
    s.start_screen = pc.video;
    KeptCalls kept(s, pc);
    textscreen::trace::Sink* sink = tracing.keep ? &kept : tracing.sink;
    CountedCalls counted(sink, tracing.stop_after_calls);
    if (tracing.stop_after_calls > 0) sink = &counted;
    std::optional<textscreen::trace::TracingFirmware> tracer;
    if (sink) tracer.emplace(pc, *sink);
    if (tracing.keep) {
        // Every group ends in a key read, but the last, which may end in terminate instead.
        pc.before_read_key = [&s](const textscreen::virtual_pc::VirtualPc& machine) {
            if (s.group_screens.size() > max_kept_keys) throw TooLongToKeep{};
            s.group_screens.push_back(machine.video);
        };
    }
    if (frames) {
        auto kept = std::move(pc.before_read_key);
        pc.before_read_key = [frames, kept](const textscreen::virtual_pc::VirtualPc& machine) {
            if (kept) kept(machine);
            frames->frame(machine.video, machine.clock_us);
        };
        pc.before_wait = [frames](const textscreen::virtual_pc::VirtualPc& machine) {
            frames->frame(machine.video, machine.clock_us);
        };
    }
    textscreen::virtual_pc::VirtualPc::Outcome outcome;
    try {
        // A crash of the program says so, as on the terminal, and ends the tool by its signal.
        textscreen::crash::Report report(program.name);
        outcome = pc.run(program.run, tracer ? &*tracer : nullptr);
    } catch (const CountedCalls::Enough&) {
        s.stopped_after_calls = tracing.stop_after_calls;
    } catch (const std::exception& e) {
        // The program failed, as a terminal's program does: ended with the failure's status.
        outcome = {true, textscreen::failure_status};
        s.failure = e.what();
    }
    if (tracing.keep && (outcome.ended || s.stopped_after_calls > 0)) {
        s.group_screens.push_back(pc.video);
    }
    // A run that waits for a key showed its last frame as that key read began.
    bool stopped_in_key_read = !outcome.ended && !outcome.in_wait && s.stopped_after_calls == 0;
    if (frames && !stopped_in_key_read) frames->frame(pc.video, pc.clock_us);
    s.program = std::string(program.name);
    s.keys = std::move(keys);
    s.video = pc.video;
    s.beeps = pc.beeps;
    s.keys_read = pc.keys_read;
    s.ended = outcome.ended;
    s.status = outcome.status;
    s.in_wait = outcome.in_wait;
    s.clock_ms = pc.clock_us / 1000;
    return s;
}

std::vector<std::string> describe(const Snapshot& s) {
    std::vector<std::string> lines;
    std::string read =
        s.keys_read == 0 ? "before any key" : "after " + count_of(s.keys_read, "key");
    if (s.stopped_after_calls > 0) {
        lines.push_back(s.program + " stopped after " + count_of(s.stopped_after_calls, "call") +
                        ", " + read);
    } else if (s.ended) {
        std::string line =
            s.program + " ended with exit status " + std::to_string(s.status) + ", " + read;
        std::size_t unread = s.keys.size() - static_cast<std::size_t>(s.keys_read);
        if (unread > 0) line += "; " + count_of(unread, "key") + " left unread";
        if (s.failure) line += "; it failed: " + *s.failure;
        lines.push_back(line);
    } else if (s.in_wait) {
        lines.push_back(s.program + " waits in a delay at " + std::to_string(s.clock_ms) +
                        " ms, the key list's end, " + read);
    } else {
        std::string at = s.clock_ms > 0 ? " at " + std::to_string(s.clock_ms) + " ms" : "";
        lines.push_back(s.program + " waits for its next key" + at + ", " + read);
    }
    lines.push_back("cursor at row " + std::to_string(s.video.cursor.row) + ", column " +
                    std::to_string(s.video.cursor.column) + ", " +
                    (s.video.shape.visible() ? "visible" : "hidden"));
    if (s.beeps.empty()) {
        lines.push_back("no beeps");
    } else {
        // Beeps come in the order the keys were read: group those after the same key.
        std::string line = count_of(s.beeps.size(), "beep") + ":";
        for (std::size_t i = 0; i < s.beeps.size();) {
            std::size_t j = i;
            while (j < s.beeps.size() && s.beeps[j] == s.beeps[i])
                ++j;
            line += (i == 0 ? " " : ", ") + std::to_string(j - i) + " " + after_key(s, s.beeps[i]);
            i = j;
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace snapshot
