// A program on the page, calling the web firmware through the tracer, which records every call
// as the PC would have made it; the page shows the trace beside the screen and the program's
// source, and can run the program one call at a time.
#include <emscripten.h>

#include <string>

#include "keyboard/key_list.hpp"
#include "trace/trace_text.hpp"
#include "trace/tracing_firmware.hpp"
#include "web/web_firmware.hpp"

namespace {

// The list of keys the page hands over, or a key's name it reads back (UTF-8, NUL-ended): room
// for the page's whole key log, a thousand keys of the longest names.
constexpr int key_list_size = 16384;
char key_list[key_list_size];

}  // namespace

// Named as web_firmware.cpp's imports are: screen_NAME calls the screen's method NAME in camel
// case.

// The text of `size` bytes of UTF-8 at `text`, decoded by the browser at once: a message is
// some 64 KB, which a byte-by-byte search for its end in JS would cost more than its decoding.
EM_JS(void, define_page_text, (), {
    const decoder = new TextDecoder();
    Module.pageText = function(text, size) {
        return decoder.decode(HEAPU8.subarray(text, text + size));
    };
});
// Lines of the trace: the calls made since the last ones sent, each group under its heading.
EM_JS(void, screen_trace, (const char* lines, int size),
      { Module.screen.trace(Module.pageText(lines, size)); });
// The calls made since the last ones handed over, `count` of them: the first as JSON objects
// of what the list of calls shows (trace::row_json), one a line, those past the page's bound only
// counted.
EM_JS(void, screen_records, (const char* lines, int size, int count),
      { Module.screen.records(Module.pageText(lines, size), count); });
// Whether the page takes the calls (the stepper is open), and how many of a run it keeps; 0
// where it takes none.
EM_JS(int, screen_kept_calls, (), { return Module.screen.records ? Module.screen.keptCalls : 0; });
// Whether the page shows the trace's lines this run: 0 where the stepper alone listens (the trace
// panel closed: opened, it has the program run again from its start), 1 otherwise.
EM_JS(int, screen_trace_shown, (),
      { return !Module.screen.traceShown || Module.screen.traceShown() ? 1 : 0; });
// Whether the program is to stop after call `i` (a step), a key read where `key_read` is 1.
EM_JS(int, screen_stops_after, (int i, int key_read),
      { return Module.screen.stopsAfter(i, key_read) ? 1 : 0; });
// The program stopped after a call, `json` (trace::json: all its fields): the module sleeps until
// the page lets it go on.
EM_ASYNC_JS(void, screen_pause, (const char* json),
            { await Module.screen.pause(UTF8ToString(json)); });
// A key read starts: the call as it stands while the program waits, as JSON.
EM_JS(void, screen_key_read_starts, (const char* json), {
    if (Module.screen.keyReadStarts) Module.screen.keyReadStarts(UTF8ToString(json));
});
// The program is about to start: the page may queue the keys of a lesson first, by their names
// as the snapshot tool's --keys takes them ("a<F1>"). queueKeys answers how many it queued, or
// -1 (nothing queued) where the list holds something that is no key or does not fit. (Not
// formatted as C++: it is JS.)
// clang-format off
EM_JS(void, screen_program_starts, (char* list, int size), {
    if (!Module.screen.programStarts) return;
    Module.screen.programStarts({
        queueKeys: function(keys) {
            const bytes = new TextEncoder().encode(keys);
            if (bytes.length >= size) return -1;
            HEAPU8.set(bytes, list);
            HEAPU8[list + bytes.length] = 0;
            return Module._textscreen_queue_keys();
        },
        writtenKey: function(code) {
            Module._textscreen_written_key(code);
            return UTF8ToString(list);
        },
    });
});
// clang-format on

namespace textscreen::web {

namespace {

// The calls and the lines go to the page in one message each when the page is about to have its
// turn (the web firmware's frame: a key read with no key queued, a wait, a frame of a program
// that computes, the end) and at each step: a burst of a lesson's keys is handed over once, at
// its end, however many calls it made, in messages of some 64 KB each (the module has 4 MB of
// memory in all).
class PageTraceSink : public trace::Sink {
  public:
    void take(const trace::Call& call) override {
        if (kept_ < 0) {
            kept_ = screen_kept_calls();
            lines_shown_ = screen_trace_shown() != 0;
        }
        // A line costs its formatting, which a lesson's link of 1,000 keys (187,000 calls) would
        // pay for nothing with the panel closed.
        if (lines_shown_) lines_.add(call, pending_);
        if (kept_ == 0) {
            if (pending_.size() >= batch_bytes) send();
            return;
        }
        int i = made_++;
        if (i < kept_) {
            records_ += trace::row_json(call);
            records_ += '\n';
        }
        ++unsent_;
        if (records_.size() >= batch_bytes || pending_.size() >= batch_bytes) send();
        if (screen_stops_after(i, call.key.has_value())) {
            send();
            page_firmware().present();
            screen_pause(trace::json(call).c_str());
        }
    }
    // The page runs only at a frame (set_before_frame) or a step: a key read that returns a key
    // already queued sends nothing.
    void flush() override {}
    void key_read_starts(const trace::Call& read) override {
        if (page_firmware().key_ready()) return;
        send();
        screen_key_read_starts(trace::json(read).c_str());
    }
    // The calls and the lines not yet handed to the page.
    void send() {
        if (unsent_ > 0)
            screen_records(records_.data(), static_cast<int>(records_.size()), unsent_);
        records_.clear();
        unsent_ = 0;
        if (pending_.empty()) return;
        screen_trace(pending_.data(), static_cast<int>(pending_.size()));
        pending_.clear();
    }

  private:
    static constexpr std::size_t batch_bytes = 64 * 1024;
    trace::TextLines lines_;
    std::string pending_;
    std::string records_;
    int kept_ = -1;  // the calls of a run the page keeps, once asked; 0 where it takes none
    bool lines_shown_ = true;  // whether the page shows the trace's lines, asked with kept_
    int made_ = 0;
    int unsent_ = 0;
};

}  // namespace

void run_on_web(void (*program)()) {
    static PageTraceSink sink;
    static trace::TracingFirmware tracer(page_firmware(), sink);
    define_page_text();
    page_firmware().set_before_frame([] { sink.send(); });
    install_firmware(tracer);
    page_firmware().start();
    screen_program_starts(key_list, key_list_size);
    program();
    tracer.terminate(0);
}

}  // namespace textscreen::web

// What the stepping page calls besides the keyboard events (through screen_program_starts).
extern "C" {

// Queues the keys of the list; returns how many, or -1 (nothing queued) where one is not a key.
EMSCRIPTEN_KEEPALIVE int textscreen_queue_keys() {
    auto keys = textscreen::keyboard::parse_key_list(key_list, nullptr);
    if (!keys) return -1;
    for (const textscreen::keyboard::ListedKey& k : *keys)
        textscreen::web::page_firmware().queue_key(k.code);
    return static_cast<int>(keys->size());
}

// Writes the name of a key code as a list holds it.
EMSCRIPTEN_KEEPALIVE void textscreen_written_key(int code) {
    std::string text = textscreen::keyboard::written_key(static_cast<textscreen::KeyCode>(code));
    std::size_t size = text.copy(key_list, key_list_size - 1);
    key_list[size] = '\0';
}
}
