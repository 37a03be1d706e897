#include "cli.hpp"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

#include "formats.hpp"
#include "png.hpp"
#include "screen_check.hpp"
#include "trace/trace_text.hpp"

namespace snapshot {

namespace {

constexpr char usage[] =
    "usage: snapshot PROGRAM [--keys KEYS] [--format text|ansi|html|png|screen] [--out FILE] "
    "[--font FILE] [--trace[=full|summary|json]] [--trace-out FILE] [--expect FILE.screen]";

std::string program_names() {
    std::string names;
    for (const Program& p : programs())
        names += (names.empty() ? "" : " ") + std::string(p.name);
    return names;
}

constexpr char help_footer[] =
    "formats: text (the default) ansi html png screen (the screen file, as --expect reads it)\n"
    "--expect: 0 the screen is the file's, 1 it differs (the rows and cells that differ\n"
    "          follow), 2 a bad file or bad keys\n"
    "trace forms: full (the default): one line per firmware call, grouped under the key read\n"
    "             before it; summary: per key, how many calls of each service; json: one\n"
    "             object per call\n"
    "keys: a B 5 é <Space> <Enter> <LF> <Tab> <BackSpace> <Esc> <F1>..<F12> <Up> <Down>\n"
    "      <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del> <Shift+F1> <Shift+Tab>\n"
    "      <Ctrl+A>..<Ctrl+Z> <Ctrl+Left> <Ctrl+Enter> <Alt+A> <Alt+1> <Ctrl+Break> <0x1E61>";

// The usage line of the tool in place of the parser's own, first; the flag --trace shown with
// its optional form.
class Help : public CLI::Formatter {
  public:
    std::string make_description(const CLI::App*) const override { return ""; }
    std::string make_usage(const CLI::App* app, std::string) const override {
        return std::string(usage) + "\n" + app->get_description() + "\n";
    }
    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        std::string name = CLI::Formatter::make_option_name(option, positional);
        std::size_t brace = name.find('{');
        return brace == std::string::npos ? name : name.substr(0, brace) + "[=FORM]";
    }
};

enum class TraceForm { none, full, summary, json };

struct Options {
    std::string program;
    std::string keys;
    std::string format = "text";
    std::optional<std::string> out;
    std::optional<std::string> font;  // the built-in font unless a file is named
    TraceForm trace = TraceForm::none;
    std::optional<std::string> trace_out;
    std::optional<std::string> expect;
    bool help = false;
};

struct Parser {
    CLI::App app{
        "One of the eleven programs run on a virtual PC with the keys given, its screen\n"
        "written as the program waits for its next key, or as it ended.",
        "snapshot"};
    std::string program;
    std::vector<std::string> keys, format, out, font, trace, trace_out, expect;

    Parser() {
        app.formatter(std::make_shared<Help>());
        app.allow_extras();
        app.add_option("PROGRAM", program, "one of the programs below")->type_name("");
        // Each option is taken as often as it comes, so that twice is refused as such below.
        auto add = [this](const char* name, std::vector<std::string>& into, const char* type,
                          const char* what) {
            return app.add_option(name, into, what)
                ->type_name(type)
                ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                ->expected(1)
                ->allow_extra_args(false);
        };
        add("--keys", keys, "KEYS", "the keys, in order: a B <Enter> <F1> (see keys: below)");
        add("--format", format, "FORMAT", "text, ansi, html, png or screen");
        add("--out", out, "FILE", "the picture to FILE instead of standard output");
        add("--font", font, "FILE",
            "the 8x16 font of a PNG in the .hex form, instead of the built-in one (unifont's)");
        app.add_flag("--trace{full}", trace,
                     "the trace of every firmware call beside the picture, in one of the forms "
                     "below");
        add("--trace-out", trace_out, "FILE", "the trace to FILE instead of standard error");
        add("--expect", expect, "FILE",
            "instead of a picture, the screen checked against FILE (the screen format)");
        app.footer(std::string("programs: ") + program_names() + "\n" + help_footer);
    }
};

// The options, or a reason why the command line is not one.
std::optional<Options> parse(const std::vector<std::string>& args, std::string& why) {
    Parser p;
    // The parser reads the arguments from the back. "--keys=" is the empty value, as "--keys ''"
    // is, where CLI11 would take it for a missing one.
    std::vector<std::string> reversed;
    for (auto a = args.rbegin(); a != args.rend(); ++a) {
        bool empty_value =
            a->size() > 3 && a->back() == '=' && a->rfind("--", 0) == 0 && *a != "--trace=";
        if (empty_value) reversed.emplace_back();
        reversed.push_back(empty_value ? a->substr(0, a->size() - 1) : *a);
    }
    try {
        p.app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        Options o;
        o.help = true;
        return o;
    } catch (const CLI::ArgumentMismatch& e) {
        // "--keys: 1 required TEXT missing"
        std::string what = e.what();
        why = "option " + what.substr(0, what.find(':')) + " needs a value";
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        why = e.what();
        return std::nullopt;
    }
    for (const std::string& extra : p.app.remaining()) {
        if (extra.rfind("-", 0) == 0) {
            why = "unknown option " + extra.substr(0, extra.find('='));
        } else {
            why = "one program only, not '" + p.program + "' and '" + extra + "'";
        }
        return std::nullopt;
    }
    struct Valued {
        const char* name;
        const std::vector<std::string>& values;
    };
    for (const Valued& v :
         {Valued{"--keys", p.keys}, Valued{"--format", p.format}, Valued{"--out", p.out},
          Valued{"--font", p.font}, Valued{"--trace", p.trace}, Valued{"--trace-out", p.trace_out},
          Valued{"--expect", p.expect}}) {
        if (v.values.size() > 1) {
            why = "option " + std::string(v.name) + " given twice";
            return std::nullopt;
        }
    }
    Options o;
    o.program = p.program;
    if (!p.keys.empty()) o.keys = p.keys[0];
    if (!p.format.empty()) o.format = p.format[0];
    if (!p.out.empty()) o.out = p.out[0];
    if (!p.font.empty()) o.font = p.font[0];
    if (!p.expect.empty()) o.expect = p.expect[0];
    if (!p.trace_out.empty()) {
        o.trace_out = p.trace_out[0];
        o.trace = TraceForm::full;
    }
    if (!p.trace.empty()) {
        const std::string& form = p.trace[0];
        o.trace = form == "full"      ? TraceForm::full
                  : form == "summary" ? TraceForm::summary
                  : form == "json"    ? TraceForm::json
                                      : TraceForm::none;
        if (o.trace == TraceForm::none) {
            why = "unknown trace form '" + form + "'";
            return std::nullopt;
        }
    }
    if (o.program.empty()) {
        why = "which program? one of: " + program_names();
        return std::nullopt;
    }
    return o;
}

std::string trace_text(const Snapshot& s, TraceForm form) {
    using namespace textscreen::trace;
    switch (form) {
        case TraceForm::full:
            return full_text(s.trace);
        case TraceForm::summary:
            return summary(s.trace);
        case TraceForm::json: {
            std::string out;
            for (const Call& c : s.trace)
                out += json(c) + "\n";
            return out;
        }
        case TraceForm::none:
            break;
    }
    return "";
}

bool write_file(const std::string& path, const std::string& contents, std::ostream& err) {
    std::ofstream file(path, std::ios::binary);
    if (file) file << contents;
    if (file) file.close();
    if (!file) {
        err << "snapshot: cannot write " << path << ": " << std::strerror(errno) << "\n";
        return false;
    }
    return true;
}

}  // namespace

int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                bool out_is_terminal) {
    auto refuse = [&err](const std::string& why, bool with_usage) {
        err << "snapshot: " << why << "\n";
        if (with_usage) err << usage << "\n";
        return 2;
    };
    std::string why;
    std::optional<Options> o = parse(args, why);
    if (!o) return refuse(why, true);
    if (o->help) {
        out << Parser().app.help();
        return 0;
    }
    const Program* program = find_program(o->program);
    if (!program) {
        return refuse("unknown program '" + o->program + "'; the programs: " + program_names(),
                      true);
    }
    std::optional<Format> format = format_of(o->format);
    if (!format) return refuse("unknown format '" + o->format + "'", true);
    std::string bad;
    std::optional<std::vector<Key>> keys = parse_key_list(o->keys, &bad);
    if (!keys) return refuse("unknown key " + bad + " in --keys", false);
    if (o->expect) return check_screen(*program, std::move(*keys), *o->expect, out, err);
    if (*format == Format::png && !o->out && out_is_terminal) {
        return refuse("a PNG is not for the terminal: give --out FILE or redirect the output",
                      false);
    }
    std::optional<textscreen::BitmapFont> font_file;
    if (*format == Format::png && o->font) {
        font_file = textscreen::load_font(*o->font, &why);
        if (!font_file) return refuse(why, false);
        if (font_file->missing > 0) {
            err << "snapshot: " << *o->font << " lacks " << font_file->missing
                << " of the 256 glyphs; they are drawn as hollow boxes\n";
        }
    }
    const textscreen::BitmapFont& font = font_file ? *font_file : textscreen::builtin_font();

    Snapshot s = take_snapshot(*program, std::move(*keys), o->trace != TraceForm::none);
    std::string picture;
    switch (*format) {
        case Format::text:
            picture = render_text(s.video);
            break;
        case Format::ansi:
            picture = render_ansi(s.video, textscreen::terminal::colour_mode_from_environment());
            break;
        case Format::html:
            picture = render_html(s);
            break;
        case Format::png: {
            auto png = encode_png(textscreen::draw_picture(s.video, font), &why);
            if (!png) {
                err << "snapshot: " << why << "\n";
                return 1;
            }
            picture = std::move(*png);
            break;
        }
        case Format::screen:
            picture = screen_file(s);
            break;
    }
    if (o->trace != TraceForm::none) {
        std::string trace = trace_text(s, o->trace);
        if (!o->trace_out) {
            err << trace;
        } else if (!write_file(*o->trace_out, trace, err)) {
            return 1;
        }
    }
    for (const std::string& line : describe(s))
        err << "snapshot: " << line << "\n";

    if (!o->out) {
        out << picture;
        out.flush();
        return out ? 0 : 1;
    }
    return write_file(*o->out, picture, err) ? 0 : 1;
}

}  // namespace snapshot
