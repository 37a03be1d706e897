#include "cli.hpp"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <tuple>

#include "files/files.hpp"
#include "formats.hpp"
#include "png.hpp"
#include "screen_check.hpp"
#include "terminal/terminal_environment.hpp"
#include "trace/trace_text.hpp"

namespace snapshot {

namespace {

constexpr char usage[] =
    "usage: snapshot PROGRAM [--keys KEYS] [--format text|ansi|html|png|screen] [--out FILE] "
    "[--font FILE] [--trace[=full|summary|json]] [--trace-out FILE] [--calls N] "
    "[--expect FILE.screen]";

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

textscreen::trace::Form form_of(TraceForm form) {
    return form == TraceForm::summary ? textscreen::trace::Form::summary
           : form == TraceForm::json  ? textscreen::trace::Form::json
                                      : textscreen::trace::Form::full;
}

struct Options {
    std::string program;
    std::string keys;
    std::string format = "text";
    std::optional<std::string> out;
    std::optional<std::string> font;  // the built-in font unless a file is named
    TraceForm trace = TraceForm::none;
    std::optional<std::string> trace_out;
    std::optional<std::string> expect;
    std::size_t calls = 0;  // 0: the run goes on to its next key read with none left, or its end
    bool help = false;
};

struct Parser {
    CLI::App app{
        "One of the eleven programs run on a virtual PC with the keys given, its screen\n"
        "written as the program waits for its next key, or as it ended.",
        "snapshot"};
    std::string program;
    std::vector<std::string> keys, format, out, font, trace, trace_out, calls, expect;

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
        add("--calls", calls, "N",
            "the screen as it was right after the N-th firmware call, the run stopped there");
        add("--expect", expect, "FILE",
            "instead of a picture, the screen checked against FILE (the screen format)");
        app.footer(std::string("programs: ") + program_names() + "\n" + help_footer);
    }
};

// A count of calls from 1: digits only.
bool calls_of(const std::string& text, std::size_t& calls) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != text.npos) {
        return false;
    }
    calls = std::stoul(text);
    return calls > 0;
}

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
          Valued{"--calls", p.calls}, Valued{"--expect", p.expect}}) {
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
    if (!p.calls.empty() && !calls_of(p.calls[0], o.calls)) {
        why = "--calls takes a number of calls from 1, not '" + p.calls[0] + "'";
        return std::nullopt;
    }
    if (o.program.empty()) {
        why = "which program? one of: " + program_names();
        return std::nullopt;
    }
    return o;
}

// A file the tool writes: opened before the run, so that a refusal comes before any work, and
// removed again where the tool made it and then writes nothing into it.
struct Output {
    std::string path;
    textscreen::files::OutputFile file;
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() {
        if (file.fd >= 0) ::close(file.fd);
    }
    void discard() {
        if (file.fd >= 0 && file.created) ::unlink(path.c_str());
    }
};

// The bytes to a stream; false with errno where they could not be written.
bool write_to(std::ostream& stream, std::string_view bytes) {
    errno = 0;
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    stream.flush();
    if (stream) return true;
    if (errno == 0) errno = EIO;
    return false;
}

constexpr std::size_t max_font_size = std::size_t{64} << 20;

}  // namespace

int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                bool out_is_terminal) {
    using textscreen::files::shown;
    // Every line names what it is about as the user gave it, control characters escaped, so
    // that an argument never drives the terminal that shows the message.
    auto say = [&err](const std::string& line) { err << "snapshot: " << shown(line) << "\n"; };
    auto refuse = [&](const std::string& why, bool with_usage) {
        say(why);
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
    // A font named is read and checked whatever the format: only a regular file, of a
    // font's size.
    std::optional<textscreen::BitmapFont> font_file;
    if (o->font) {
        std::optional<std::string> text =
            textscreen::files::read_regular_file(*o->font, max_font_size, why);
        if (!text) return refuse("cannot read the font file " + *o->font + ": " + why, false);
        std::istringstream in(*text);
        font_file = textscreen::read_font(in, *o->font, &why);
        if (!font_file) return refuse(why, false);
        if (*format == Format::png && font_file->missing > 0) {
            say(*o->font + " lacks " + std::to_string(font_file->missing) +
                " of the 256 glyphs; they are drawn as hollow boxes");
        }
    }
    const textscreen::BitmapFont& font = font_file ? *font_file : textscreen::builtin_font();

    // The files, opened (never through a symbolic link, only regular files) before the run and
    // emptied only once they are known to be two different files.
    const char* same = "--out and --trace-out name the same file";
    if (o->out && o->trace_out && *o->out == *o->trace_out) return refuse(same, false);
    std::optional<Output> picture_file, trace_file;
    for (auto [path, into, mode] : {std::tuple{&o->out, &picture_file, mode_t{0666}},
                                    std::tuple{&o->trace_out, &trace_file, mode_t{0600}}}) {
        if (!*path) continue;
        into->emplace();
        (*into)->path = **path;
        (*into)->file = textscreen::files::open_output_file(**path, mode);
        if ((*into)->file.fd < 0) {
            say("cannot write " + **path + ": " + (*into)->file.why);
            if (picture_file && into != &picture_file) picture_file->discard();
            return 1;
        }
    }
    if (picture_file && trace_file &&
        textscreen::files::same_file(picture_file->file.fd, trace_file->file.fd)) {
        picture_file->discard();
        return refuse(same, false);
    }
    for (std::optional<Output>* f : {&picture_file, &trace_file}) {
        if (*f && !textscreen::files::empty_file((*f)->file.fd)) {
            say("cannot write " + (*f)->path + ": " + std::strerror(errno));
            return 1;
        }
    }

    // The trace, written as it is made (for the HTML page, kept and written after the run).
    using textscreen::trace::TextSink;
    const char* trace_name = trace_file ? trace_file->path.c_str() : "standard error";
    auto trace_emit = [&](std::string_view bytes) {
        return trace_file ? textscreen::files::write_all(trace_file->file.fd, bytes)
                          : write_to(err, bytes);
    };
    std::optional<TextSink> trace;
    if (o->trace != TraceForm::none) trace.emplace(form_of(o->trace), trace_emit);
    Tracing tracing;
    tracing.keep = trace && *format == Format::html;
    if (trace && !tracing.keep) tracing.sink = &*trace;
    tracing.stop_after_calls = o->calls;
    Snapshot s;
    try {
        s = take_snapshot(*program, std::move(*keys), tracing);
    } catch (const TooLongToKeep&) {
        if (picture_file) picture_file->discard();
        if (trace_file) trace_file->discard();
        return refuse("the HTML page shows the trace of at most " + std::to_string(max_kept_keys) +
                          " keys and " + std::to_string(max_kept_calls) +
                          " calls, and this run makes more: write the trace in another form "
                          "with --trace-out, beside a picture in another format",
                      false);
    }
    int status = 0;
    if (trace) {
        for (const textscreen::trace::Call& c : s.trace)
            trace->take(c);
        trace->finish();
        if (trace->stopped() != TextSink::Stop::none) {
            say("cannot write the trace to " + std::string(trace_name) + ": " +
                std::strerror(trace->error()));
            status = 1;
        }
    }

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
                say(why);
                return 1;
            }
            picture = std::move(*png);
            break;
        }
        case Format::screen:
            picture = screen_file(s);
            break;
    }
    for (const std::string& line : describe(s))
        say(line);

    bool written = picture_file ? textscreen::files::write_all(picture_file->file.fd, picture)
                                : write_to(out, picture);
    if (!written) {
        say("cannot write the picture to " +
            (picture_file ? picture_file->path : std::string("standard output")) + ": " +
            std::strerror(errno));
        status = 1;
    }
    // An account that could not be written: the status is all that is left to tell it.
    err.flush();
    return err ? status : 1;
}

}  // namespace snapshot
