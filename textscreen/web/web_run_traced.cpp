// A program on the page, calling the web firmware through the tracer, which records every call
// as the PC would have made it; the page shows the trace beside the screen and the program's
// source, and can run the program one call at a time.
#include <emscripten.h>

#include <string>

#include "keyboard/key_list.hpp"
#include "trace/trace_text.hpp"
#include "trace/tracing_firmware.hpp"
#include "web/web_firmware.hpp"

// Lines of the trace: the calls made since the last ones sent, each group under its heading.
EM_JS(void, page_trace, (const char* lines), { Module.screen.trace(UTF8ToString(lines)); });
// Each call as it completes, as one JSON object (trace::json); the page answers 1 where the
// program is to stop after this call (a step), 0 where it goes on.
EM_JS(int, page_record, (const char* json),
      { return Module.screen.record ? Module.screen.record(UTF8ToString(json)) : 0; });
// The program stopped after a call: the module sleeps until the page lets it go on.
EM_ASYNC_JS(void, page_pause, (), { await Module.screen.pause(); });
// A key read starts: the call as it stands while the program waits, as JSON.
EM_JS(void, page_key_read_starts, (const char* json), {
    if (Module.screen.keyReadStarts) Module.screen.keyReadStarts(UTF8ToString(json));
});
// The program is about to start: the page may queue the keys of a lesson first.
EM_JS(void, page_starts, (), {
    if (Module.screen.starts) Module.screen.starts();
});

namespace textscreen {

namespace {

// The lines go to the page whenever the program may stop for a while: before each key read, at
// each step and before its end, so the page shows all that a key made the program do.
class PageTraceSink : public trace::Sink {
  public:
    void take(const trace::Call& call) override {
        lines_.add(call, pending_);
        if (page_record(trace::json(call).c_str())) {
            flush();
            page_firmware().show_frame();
            page_pause();
        }
    }
    void flush() override {
        if (pending_.empty()) return;
        page_trace(pending_.c_str());
        pending_.clear();
    }
    void key_read_starts(const trace::Call& read) override {
        page_key_read_starts(trace::json(read).c_str());
    }

  private:
    trace::TextLines lines_;
    std::string pending_;
};

}  // namespace

void run_on_web(void (*program)()) {
    static PageTraceSink sink;
    static trace::TracingFirmware tracer(page_firmware(), sink);
    install_firmware(tracer);
    page_starts();
    program();
    tracer.terminate(0);
}

}  // namespace textscreen

// What the stepping page calls besides the keyboard events: keys by name, as the snapshot tool's
// --keys takes them ("a<F1>"), in and out through one buffer (UTF-8, NUL-ended).
extern "C" {

EMSCRIPTEN_KEEPALIVE char* web_text_buffer() {
    static char buffer[4096];
    return buffer;
}

// Queues the keys of the list in the buffer; returns how many, or -1 (nothing queued) where one
// is not a key.
EMSCRIPTEN_KEEPALIVE int web_queue_keys() {
    auto keys = textscreen::keyboard::parse_key_list(web_text_buffer(), nullptr);
    if (!keys) return -1;
    for (const textscreen::keyboard::ListedKey& k : *keys)
        textscreen::page_firmware().queue_key(k.code);
    return static_cast<int>(keys->size());
}

// Writes the name of a key code into the buffer, as a list would hold it.
EMSCRIPTEN_KEEPALIVE void web_write_key(int code) {
    std::string text = textscreen::keyboard::written_key(static_cast<textscreen::KeyCode>(code));
    text.copy(web_text_buffer(), 4095);
    web_text_buffer()[text.size() < 4095 ? text.size() : 4095] = 0;
}
}
