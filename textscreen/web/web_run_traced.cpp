// A program on the page, calling the web firmware through the tracer, which records every call
// as the PC would have made it; the page shows the trace beside the screen.
#include <emscripten.h>

#include <string>

#include "trace/trace_text.hpp"
#include "trace/tracing_firmware.hpp"
#include "web/web_firmware.hpp"

// Lines of the trace: the calls made since the last ones sent, each group under its heading.
EM_JS(void, page_trace, (const char* lines), { Module.screen.trace(UTF8ToString(lines)); });

namespace textscreen {

namespace {

// The lines go to the page whenever the program may stop for a while: before each key read and
// before its end, so the page shows all that a key made the program do.
class PageTraceSink : public trace::Sink {
  public:
    void take(const trace::Call& call) override { lines_.add(call, pending_); }
    void flush() override {
        if (pending_.empty()) return;
        page_trace(pending_.c_str());
        pending_.clear();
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
    program();
    tracer.terminate(0);
}

}  // namespace textscreen
