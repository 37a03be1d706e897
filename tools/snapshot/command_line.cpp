#include "command_line.hpp"

// The parser checks no path (CLI11's file validators are not used here): without <filesystem>,
// which CLI11 would include for them, the file compiles in a tenth less time.
#define CLI11_HAS_FILESYSTEM 0
#include <CLI/CLI.hpp>

#include <memory>
#include <utility>

namespace snapshot {

namespace {

// The usage line of the tool in place of the parser's own, first; the flag --trace shown with
// its optional form.
class Help : public CLI::Formatter {
  public:
    explicit Help(std::string usage) : usage_(std::move(usage)) {}
    std::string make_description(const CLI::App*) const override { return ""; }
    std::string make_usage(const CLI::App* app, std::string) const override {
        return usage_ + "\n" + app->get_description() + "\n";
    }
    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        std::string name = CLI::Formatter::make_option_name(option, positional);
        std::size_t brace = name.find('{');
        return brace == std::string::npos ? name : name.substr(0, brace) + "[=FORM]";
    }

  private:
    std::string usage_;
};

struct Parser {
    CLI::App app;

    Parser(const CommandLineText& text, CommandLine& line) : app(text.description, text.name) {
        app.formatter(std::make_shared<Help>(text.usage));
        app.allow_extras();
        if (text.takes_program) {
            app.add_option("PROGRAM", line.program, "one of the programs below")->type_name("");
        }
        // Each option is taken as often as it comes, so that twice is refused as such after.
        auto add = [this](const char* name, std::vector<std::string>& into, const char* type,
                          const std::string& what) {
            return app.add_option(name, into, std::string(what))
                ->type_name(type)
                ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                ->expected(1)
                ->allow_extra_args(false);
        };
        add("--keys", line.keys, "KEYS", "the keys, in order: a B <Enter> <F1> (see keys: below)");
        add("--format", line.format, "FORMAT", text.formats);
        add("--out", line.out, "FILE", "the picture to FILE instead of standard output");
        add("--font", line.font, "FILE",
            "the 8x16 font of a PNG in the .hex form, instead of the built-in one (unifont's)");
        app.add_flag("--trace{full}", line.trace,
                     "the trace of every firmware call beside the picture, in one of the forms "
                     "below");
        add("--trace-out", line.trace_out, "FILE", "the trace to FILE instead of standard error");
        add("--calls", line.calls, "N",
            "the screen as it was right after the N-th firmware call, the run stopped there");
        add("--expect", line.expect, "FILE",
            "instead of a picture, the screen checked against FILE (the screen format); on its "
            "own: not with --out, --trace, --trace-out, --format, --font or --calls");
        app.footer(text.footer);
    }
};

// The arguments from the back, as the parser reads them. "--keys=" is the empty value, as
// "--keys ''" is, where CLI11 would take it for a missing one.
std::vector<std::string> reversed_arguments(const std::vector<std::string>& args) {
    std::vector<std::string> reversed;
    for (auto a = args.rbegin(); a != args.rend(); ++a) {
        bool empty_value =
            a->size() > 3 && a->back() == '=' && a->rfind("--", 0) == 0 && *a != "--trace=";
        if (empty_value) reversed.emplace_back();
        reversed.push_back(empty_value ? a->substr(0, a->size() - 1) : *a);
    }
    return reversed;
}

}  // namespace

bool read_command_line(const CommandLineText& text, const std::vector<std::string>& args,
                       CommandLine& line, std::string& why) {
    Parser p(text, line);
    try {
        p.app.parse(reversed_arguments(args));
    } catch (const CLI::CallForHelp&) {
        line.help = true;
        return true;
    } catch (const CLI::ArgumentMismatch& e) {
        // "--keys: 1 required TEXT missing"
        std::string what = e.what();
        why = "option " + what.substr(0, what.find(':')) + " needs a value";
        return false;
    } catch (const CLI::ParseError& e) {
        why = e.what();
        return false;
    }
    line.remaining = p.app.remaining();
    return true;
}

std::string command_line_help(const CommandLineText& text) {
    CommandLine line;
    return Parser(text, line).app.help();
}

}  // namespace snapshot
