#include "terminal/terminal_environment.hpp"

#include <cstdlib>
#include <string_view>

namespace textscreen::terminal {

namespace {

bool set_in_environment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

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
    const char* term = std::getenv("TERM");
    return set_in_environment("NO_COLOR") || (term && std::string_view(term) == "dumb");
}

bool terminal_answers_queries() {
    const char* term = std::getenv("TERM");
    return !(term && std::string_view(term) == "dumb");
}

bool cursor_style_answered() {
    const char* term = std::getenv("TERM");
    return !(term && std::string_view(term).starts_with("linux"));
}

int esc_delay_ms_from_environment() {
    return set_in_environment("SSH_CONNECTION") || set_in_environment("SSH_TTY") ? 50 : 10;
}

}  // namespace textscreen::terminal
