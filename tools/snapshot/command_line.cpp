#include "command_line.hpp"

#include <getopt.h>

#include <array>
#include <string_view>

namespace snapshot {

namespace {

// The options that take a value, in the order of the help. --trace's value is its form, given
// only after "=" (`--trace json` is --trace and a second program).
struct ValuedOption {
    const char* name;
    const char* value;  // as the help names it; nullptr: optional, after "=" only
    const char* what;   // the help's words; nullptr: the formats, from the tool's text
    std::vector<std::string> CommandLine::*into;
};

constexpr std::array<ValuedOption, 8> valued = {{
    {"keys", "KEYS", "the keys, in order: a B <Enter> <F1> (see keys: below)", &CommandLine::keys},
    {"format", "FORMAT", nullptr, &CommandLine::format},
    {"out", "FILE", "the picture to FILE instead of standard output", &CommandLine::out},
    {"font", "FILE",
     "the 8x16 font of a PNG in the .hex form, instead of the built-in one (unifont's)",
     &CommandLine::font},
    {"trace", nullptr,
     "the trace of every firmware call beside the picture, in one of the forms below",
     &CommandLine::trace},
    {"trace-out", "FILE", "the trace to FILE instead of standard error", &CommandLine::trace_out},
    {"calls", "N", "the screen as it was right after the N-th firmware call, the run stopped there",
     &CommandLine::calls},
    {"expect", "FILE",
     "instead of a picture, the screen checked against FILE (the screen format); on its own: not "
     "with --out, --trace, --trace-out, --format, --font or --calls",
     &CommandLine::expect},
}};

// getopt_long's table: each valued option's code is 1 + its place in `valued`; --help's is 'h'
// (a value after "=" is allowed and ignored).
std::array<option, valued.size() + 2> long_options() {
    std::array<option, valued.size() + 2> table{};
    table[0] = {"help", optional_argument, nullptr, 'h'};
    for (std::size_t i = 0; i < valued.size(); ++i) {
        table[i + 1] = {valued[i].name, valued[i].value ? required_argument : optional_argument,
                        nullptr, static_cast<int>(i + 1)};
    }
    return table;  // ends with an option of zeros
}

// The name of the option that has `code`.
std::string_view name_of(int code) {
    return code == 'h' ? "help" : valued[static_cast<std::size_t>(code - 1)].name;
}

// One option's line of the help: its name, then its words from the 31st column on.
std::string help_line(std::string name, const std::string& what) {
    name.insert(0, "  ");
    if (name.size() < 30) name.resize(30, ' ');
    return name + what + "\n";
}

// Reads the command line a word at a time. A word that is not an option is the program's name
// (the first, where the tool takes one) or left over; so is every word after "--", which is left
// over itself, and an option given shorter than its name. A short option is -h or left over
// whole ("-xh"). The help is asked for by -h or --help anywhere before "--", and given unless an
// option at the end lacks its value.
class Reader {
  public:
    Reader(const CommandLineText& text, CommandLine& line) : text_(text), line_(line) {}

    bool read(const std::vector<std::string>& args, std::string& why) {
        bool help = false, words_only = false;
        for (std::size_t i = 0; i < args.size();) {
            const std::string& a = args[i];
            if (words_only || a.size() < 2 || a[0] != '-') {
                take_word(a);
            } else if (a == "--") {
                line_.remaining.push_back(a);
                words_only = true;
            } else if (a[1] != '-') {
                if (a[1] == 'h') {
                    help = true;
                } else {
                    line_.remaining.push_back(a);
                }
            } else {
                const std::string* next = i + 1 < args.size() ? &args[i + 1] : nullptr;
                switch (read_long(a, next, help, why)) {
                    case Read::missing_value:
                        return false;
                    case Read::with_value:
                        i += 2;
                        continue;
                    case Read::alone:
                        break;
                }
            }
            ++i;
        }
        line_.help = help;
        return true;
    }

  private:
    enum class Read { alone, with_value, missing_value };

    void take_word(const std::string& word) {
        if (text_.takes_program && !program_taken_) {
            line_.program = word;
            program_taken_ = true;
        } else {
            line_.remaining.push_back(word);
        }
    }

    // The long option `a`, with `next` the word after it where there is one: getopt_long reads
    // the two as a command line of their own, from its start.
    Read read_long(const std::string& a, const std::string* next, bool& help, std::string& why) {
        std::string word = a, value = next ? *next : std::string();
        std::array<char*, 4> argv = {text_name(), word.data(), next ? value.data() : nullptr,
                                     nullptr};
        const int argc = next ? 3 : 2;
        static const auto table = long_options();
        opterr = 0;  // every message is the tool's own
        optind = 0;
        int code = getopt_long(argc, argv.data(), "+:", table.data(), nullptr);
        // An unknown or ambiguous name, or a value after --help's name that it does not take.
        bool known = code != '?' && code != -1;
        int option_code = code == ':' ? optopt : code;
        std::string_view typed = std::string_view(a).substr(2, a.find('=') - 2);
        if (!known || typed != name_of(option_code)) {
            line_.remaining.push_back(a);
            return Read::alone;
        }
        if (code == ':') {
            why = "option --" + std::string(typed) + " needs a value";
            return Read::missing_value;
        }
        const bool took_next = optind == 3;
        if (option_code == 'h') {
            help = true;
        } else {
            const ValuedOption& v = valued[static_cast<std::size_t>(option_code - 1)];
            std::string given = optarg ? optarg : "";
            // --trace alone, or with an empty form, is the full trace.
            if (!v.value && given.empty()) given = "full";
            (line_.*v.into).push_back(given);
        }
        return took_next ? Read::with_value : Read::alone;
    }

    char* text_name() { return name_.data(); }

    const CommandLineText& text_;
    CommandLine& line_;
    std::string name_ = text_.name;
    bool program_taken_ = false;
};

}  // namespace

bool read_command_line(const CommandLineText& text, const std::vector<std::string>& args,
                       CommandLine& line, std::string& why) {
    return Reader(text, line).read(args, why);
}

std::string command_line_help(const CommandLineText& text) {
    std::string help = text.usage + "\n" + text.description + "\n\n";
    if (text.takes_program) {
        help += "Positionals:\n" + help_line("PROGRAM", "one of the programs below") + "\n";
    }
    help += "Options:\n" + help_line("-h,--help", "Print this help message and exit");
    for (const ValuedOption& v : valued) {
        help += help_line("--" + std::string(v.name) +
                              (v.value ? " " + std::string(v.value) : std::string("[=FORM]")),
                          v.what ? v.what : text.formats);
    }
    return help + "\n" + text.footer + "\n";
}

}  // namespace snapshot
