#include "terminal/terminal_environment.hpp"

#include <cstdlib>
#include <string_view>

namespace textscreen::terminal {

ColourMode colour_mode_from_environment() {
    const char* ct = std::getenv("COLORTERM");
    if (ct && (std::string_view(ct) == "truecolor" || std::string_view(ct) == "24bit")) {
        return ColourMode::truecolor;
    }
    return ColourMode::ansi16;
}

bool erase_uses_background() {
    // GNU screen (STY set) erases in the terminal's default colours unless told otherwise; tmux,
    // xterm, the VTE terminals and the Linux console erase in the current background.
    return std::getenv("TMUX") != nullptr || std::getenv("STY") == nullptr;
}

bool colour_unwanted() {
    const char* no_colour = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    return (no_colour && *no_colour) || (term && std::string_view(term) == "dumb");
}

}  // namespace textscreen::terminal
