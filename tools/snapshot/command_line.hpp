// The snapshot tool's command line as its parser reads it (command_line.cpp, on the C library's
// getopt_long): each option's values as given, and the tool's help. What the values mean, and
// which of them are refused, is the command's (cli.cpp).
#pragma once

#include <string>
#include <vector>

namespace snapshot {

// The tool's words for its parser: its name as its messages begin ("snapshot",
// "hello-snapshot"), whether it takes a program's name first, and its help's parts.
struct CommandLineText {
    std::string name;
    bool takes_program = true;
    std::string usage;        // the usage line, first in the help
    std::string description;  // what the tool does, under it
    std::string formats;      // the --format option's values, as its help line gives them
    std::string footer;       // the help's end: the programs, the formats, the keys
};

// Each option's values in the order given (an option given twice has two), and the words that
// are none of the options (an unknown option, a second program).
struct CommandLine {
    std::string program;
    std::vector<std::string> keys, format, out, font, trace, trace_out, calls, expect;
    std::vector<std::string> remaining;
    bool help = false;  // --help or -h: nothing else is read
};

// The arguments read; false with the parser's reason where they are not its options, or an
// option lacks its value.
bool read_command_line(const CommandLineText& text, const std::vector<std::string>& args,
                       CommandLine& line, std::string& why);

// The tool's help: the usage line, the description, each option and the footer.
std::string command_line_help(const CommandLineText& text);

}  // namespace snapshot
