// Arbitrary text through the reader of golden-screen files, which the screen checks read from
// outside. For every input: the reader never reads past what it is given (the sanitizers watch),
// and a text it takes is a screen: written out again and read back, it is the same screen, and
// the text written is written the same again; cut short after any of its lines, it is refused
// with a reason; a text refused is refused at a place within it. A violated invariant prints what
// happened and aborts, which libFuzzer reports as a finding. Every screen is written in one form
// or the other, whatever its attributes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "textscreen/utf8.hpp"
#include "virtual/screen_file.hpp"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "\nscreen_file_fuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// A fault is placed in the text: on one of its lines, or on the one after its last where lines
// are missing, at a column from 1 to one past that line's last character.
bool within(std::string_view text, const textscreen::virtual_pc::ScreenFault& fault) {
    int line = 1;
    std::size_t start = 0;
    for (; line < fault.line && start < text.size(); ++line) {
        std::size_t end = text.find('\n', start);
        start = end == std::string_view::npos ? text.size() : end + 1;
    }
    if (line != fault.line) return false;
    std::string_view rest = text.substr(start);
    std::string_view here = rest.substr(0, rest.find('\n'));
    int characters = 0;
    for (std::size_t i = 0; i < here.size(); ++characters)
        i += std::max<std::size_t>(textscreen::decode_utf8(here, i).length, 1);
    return fault.column >= 1 && fault.column <= characters + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    textscreen::virtual_pc::ScreenFault fault;
    auto screen = textscreen::virtual_pc::parse_screen(input, &fault);
    if (!screen) {
        if (fault.why.empty()) fail("a text refused without a reason", std::string(input));
        if (!within(input, fault)) fail("a fault placed outside the text", fault.text());
        return 0;
    }
    // Every cut after a line but the last.
    for (std::size_t end = input.find('\n'); end != std::string_view::npos && end + 1 < size;
         end = input.find('\n', end + 1)) {
        std::string_view cut = input.substr(0, end + 1);
        fault = {};
        // A cut that still holds a whole screen is one with lines after the screen.
        if (textscreen::virtual_pc::parse_screen(cut, &fault)) continue;
        if (fault.why.empty()) fail("a text cut short refused without a reason", std::string(cut));
        if (!within(cut, fault)) fail("a fault placed outside the cut text", fault.text());
    }
    const std::string written = textscreen::virtual_pc::format_screen(*screen);
    auto back = textscreen::virtual_pc::parse_screen(written, &fault);
    if (!back) fail("the screen written does not read back", fault.text() + "\n" + written);
    std::string differences = textscreen::virtual_pc::describe_differences(
        *screen, *back, textscreen::virtual_pc::CursorRule::exactly);
    if (!differences.empty()) fail("the screen read back differs", differences);
    if (textscreen::virtual_pc::format_screen(*back) != written)
        fail("written twice, two texts", written);
    return 0;
}
