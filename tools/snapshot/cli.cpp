#include "cli.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <sstream>
#include <tuple>
#include <utility>

#include "command_line.hpp"
#include "files/files.hpp"
#include "formats.hpp"
#include "png.hpp"
#include "recording.hpp"
#include "screen_check.hpp"
#include "terminal/terminal_environment.hpp"
#include "trace/trace_text.hpp"

using textscreen::picture::read_font;

namespace snapshot {

namespace {

using textscreen::keyboard::ListedKey;
using textscreen::keyboard::parse_key_list;

// Which tool the command line is: the snapshot tool of every program of its table (`snapshot
// PROGRAM ...`), or NAME-snapshot, the tool of one program, which takes no program's name.
struct Tool {
    std::string name;     // as its messages begin: "snapshot", "hello-snapshot"
    std::string program;  // the one program, or empty for the tool of the table
};

// The names of the formats, each after the one before and `between`; the last after `last`.
std::string format_list(const char* between, const char* last) {
    std::string list;
    for (const FormatName& f : format_names) {
        if (!list.empty()) list += &f == std::end(format_names) - 1 ? last : between;
        list += f.name;
    }
    return list;
}

std::string usage(const Tool& tool) {
    return "usage: " + tool.name + (tool.program.empty() ? " PROGRAM" : "") +
           " [--keys KEYS] [--format " + format_list("|", "|") +
           "] [--out FILE] [--font FILE] "
           "[--trace[=full|summary|json]] [--trace-out FILE] [--calls N] [--expect FILE.screen]";
}

std::string program_names() {
    std::string names;
    for (const Program& p : programs())
        names += (names.empty() ? "" : " ") + std::string(p.name);
    return names;
}

// The formats with their notes, a line each where a note would not fit beside the others.
std::string formats_help() {
    std::string help = "formats:";
    for (const FormatName& f : format_names) {
        std::string entry = std::string(f.name) + (f.note.empty() ? "" : " " + std::string(f.note));
        std::size_t line = help.size() - (help.rfind('\n') + 1);
        help += line + 1 + entry.size() > 95 ? "\n         " + entry : " " + entry;
    }
    return help + "\n";
}

constexpr char help_footer[] =
    "--expect: 0 the screen is the file's, 1 it differs (the rows and cells that differ\n"
    "          follow), 2 a bad file or bad keys\n"
    "trace forms: full (the default): one line per firmware call, grouped under the key read\n"
    "             before it; summary: per key, how many calls of each service; json: one\n"
    "             object per call\n"
    "keys: a B 5 é <Space> <Enter> <LF> <Tab> <BackSpace> <Esc> <F1>..<F12> <Up> <Down>\n"
    "      <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del> <Shift+F1> <Shift+Tab>\n"
    "      <Ctrl+A>..<Ctrl+Z> <Ctrl+Left> <Ctrl+Enter> <Alt+A> <Alt+1> <Ctrl+Break> <0x1E61>\n"
    "      <wait 500>: the keys after it come 500 ms later on the virtual clock, which moves\n"
    "      only by the program's waits (a key read moves it to the next key's time)";

struct Options {
    std::string program;
    std::string keys;
    std::string format = "text";
    std::optional<std::string> out;
    std::optional<std::string> font;               // the built-in font unless a file is named
    std::optional<textscreen::trace::Form> trace;  // none: no trace
    std::optional<std::string> trace_out;
    std::optional<std::string> expect;
    std::size_t calls = 0;  // 0: the run goes on to its next key read with none left, or its end
    bool help = false;
};

// What the tool does, as its help says it.
std::string description(const Tool& tool) {
    std::string what =
        tool.program.empty() ? "One of the programs below" : "The program " + tool.program;
    return what +
           " run on a virtual PC with the keys given, its screen\n"
           "written as the program waits for its next key, or as it ended.";
}

// The tool's words for its command line's parser.
CommandLineText command_line_text(const Tool& tool) {
    CommandLineText text;
    text.name = tool.name;
    text.takes_program = tool.program.empty();
    text.usage = usage(tool);
    text.description = description(tool);
    text.formats = format_list(", ", " or ");
    text.footer = (tool.program.empty() ? "programs: " + program_names() + "\n" : std::string()) +
                  formats_help() + help_footer;
    return text;
}

// A count of calls from 1: digits only.
bool calls_of(const std::string& text, std::size_t& calls) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != text.npos) {
        return false;
    }
    calls = std::stoul(text);
    return calls > 0;
}

// The arguments read by the parser; false with the reason where they are not its options, or
// where an option is given twice. `p.help` where they ask for the help.
bool read_options(const Tool& tool, const std::vector<std::string>& args, CommandLine& p,
                  std::string& why) {
    if (!read_command_line(command_line_text(tool), args, p, why)) return false;
    if (p.help) return true;
    if (!tool.program.empty()) p.program = tool.program;
    for (const std::string& extra : p.remaining) {
        if (extra.rfind("-", 0) == 0) {
            why = "unknown option " + extra.substr(0, extra.find('='));
        } else if (!tool.program.empty()) {
            why = "this tool runs " + tool.program + " alone and takes no program's name: '" +
                  extra + "'";
        } else {
            why = "one program only, not '" + p.program + "' and '" + extra + "'";
        }
        return false;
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
            return false;
        }
    }
    return true;
}

// The options the parser read, with the trace's form and the number of calls checked.
std::optional<Options> options_of(const CommandLine& p, std::string& why) {
    Options o;
    o.program = p.program;
    if (!p.keys.empty()) o.keys = p.keys[0];
    if (!p.format.empty()) o.format = p.format[0];
    if (!p.out.empty()) o.out = p.out[0];
    if (!p.font.empty()) o.font = p.font[0];
    if (!p.expect.empty()) o.expect = p.expect[0];
    if (!p.trace_out.empty()) {
        o.trace_out = p.trace_out[0];
        o.trace = textscreen::trace::Form::full;
    }
    if (!p.trace.empty()) {
        const std::string& form = p.trace[0];
        using textscreen::trace::Form;
        if (form == "full") {
            o.trace = Form::full;
        } else if (form == "summary") {
            o.trace = Form::summary;
        } else if (form == "json") {
            o.trace = Form::json;
        } else {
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

// The options, or a reason why the command line is not one.
std::optional<Options> parse(const Tool& tool, const std::vector<std::string>& args,
                             std::string& why) {
    CommandLine p;
    if (!read_options(tool, args, p, why)) return std::nullopt;
    if (p.help) {
        Options o;
        o.help = true;
        return o;
    }
    return options_of(p, why);
}

// A file the tool writes: opened before the run, so that a refusal comes before any work, and
// removed again where the tool made it and then writes nothing into it.
struct Output {
    std::string path;
    textscreen::files::OutputFile file;
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { textscreen::files::close_output_file(file); }
    void discard() { textscreen::files::remove_output_file(file); }
};

// The bytes to a stream, or the error that kept them from it.
textscreen::Result<void> write_to(std::ostream& stream, std::string_view bytes) {
    errno = 0;
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    stream.flush();
    if (stream) return {};
    return textscreen::Error{errno == 0 ? EIO : errno, {}};
}

constexpr std::size_t max_font_size = std::size_t{64} << 20;

// One run of the command, step by step: each step that ends the command gives its exit status.
class Command {
  public:
    Command(Tool tool, std::ostream& out, std::ostream& err)
        : tool_(std::move(tool)), out_(out), err_(err) {}
    int run(const std::vector<std::string>& args, bool out_is_terminal);

  private:
    // Every line names what it is about as the user gave it, control characters escaped, so
    // that an argument never drives the terminal that shows the message.
    void say(const std::string& line) {
        err_ << tool_.name << ": " << textscreen::files::shown(line) << "\n";
    }
    int refuse(const std::string& why, bool with_usage) {
        say(why);
        if (with_usage) err_ << usage(tool_) << "\n";
        return 2;
    }
    std::optional<int> read_arguments(const std::vector<std::string>& args, bool out_is_terminal);
    std::optional<int> refuse_with_expect();
    std::optional<int> read_font();
    std::optional<int> open_files();
    std::optional<int> take(Snapshot& s);
    void write_trace(const Snapshot& s);
    std::optional<int> draw(const Snapshot& s, std::string& picture);
    void write_picture(const std::string& picture);
    const textscreen::picture::BitmapFont& font() const {
        return font_file_ ? *font_file_ : textscreen::picture::builtin_font();
    }

    Tool tool_;
    std::ostream& out_;
    std::ostream& err_;
    Options o_;
    const Program* program_ = nullptr;
    const FormatName* format_ = &format_names[0];
    std::vector<ListedKey> keys_;
    std::uint64_t length_ = 0;  // the key list's waits, in milliseconds
    std::optional<textscreen::picture::BitmapFont> font_file_;
    std::optional<Output> picture_file_, trace_file_;
    std::optional<textscreen::trace::TextSink> trace_;
    std::optional<CastRecording> cast_;
    std::optional<AnimatedRecording> animation_;
    int status_ = 0;
};

int Command::run(const std::vector<std::string>& args, bool out_is_terminal) {
    if (std::optional<int> end = read_arguments(args, out_is_terminal)) return *end;
    if (o_.expect) {
        return check_screen(*program_, std::move(keys_), length_, *o_.expect, out_,
                            [this](const std::string& line) { say(line); });
    }
    if (std::optional<int> end = read_font()) return *end;
    if (std::optional<int> end = open_files()) return *end;
    Snapshot s;
    if (std::optional<int> end = take(s)) return *end;
    write_trace(s);
    std::string picture;
    if (std::optional<int> end = draw(s, picture)) return *end;
    for (const std::string& line : describe(s))
        say(line);
    write_picture(picture);
    // An account that could not be written: the status is all that is left to tell it.
    err_.flush();
    return err_ ? status_ : 1;
}

// The options, the program, the format and the keys, each refused with its reason.
std::optional<int> Command::read_arguments(const std::vector<std::string>& args,
                                           bool out_is_terminal) {
    std::string why;
    std::optional<Options> o = parse(tool_, args, why);
    if (!o) return refuse(why, true);
    o_ = *o;
    if (o_.help) {
        out_ << command_line_help(command_line_text(tool_));
        return 0;
    }
    program_ = find_program(o_.program);
    if (!program_) {
        return refuse("unknown program '" + o_.program + "'; the programs: " + program_names(),
                      true);
    }
    format_ = format_of(o_.format);
    if (!format_) return refuse("unknown format '" + o_.format + "'", true);
    std::string bad;
    std::optional<std::vector<ListedKey>> keys = parse_key_list(o_.keys, &bad, &length_);
    if (!keys) return refuse("unknown key " + bad + " in --keys", false);
    keys_ = std::move(*keys);
    if (o_.expect) return refuse_with_expect();
    if (!format_->binary.empty() && !o_.out && out_is_terminal) {
        return refuse(std::string(format_->binary) +
                          " is not for the terminal: give --out FILE or redirect the output",
                      false);
    }
    return std::nullopt;
}

// A check writes only its account of the screen where the run waits or ends: an option that asks
// for a picture or a trace beside it, or for the screen of another moment, is refused rather than
// left unanswered.
std::optional<int> Command::refuse_with_expect() {
    const char* option = o_.out                            ? "--out"
                         : o_.trace_out                    ? "--trace-out"
                         : o_.trace                        ? "--trace"
                         : format_->format != Format::text ? "--format"
                         : o_.font                         ? "--font"
                                                           : nullptr;
    if (option) {
        return refuse(
            std::string("--expect checks the screen and writes no picture or trace: not with ") +
                option,
            false);
    }
    if (o_.calls != 0) {
        return refuse("--expect checks the screen where the run waits or ends: not with --calls",
                      false);
    }
    return std::nullopt;
}

// A font named is read and checked whatever the format: only a regular file, of a font's size.
std::optional<int> Command::read_font() {
    if (!o_.font) return std::nullopt;
    textscreen::Result<std::string> text =
        textscreen::files::read_regular_file(*o_.font, max_font_size);
    if (!text) return refuse("cannot read the font file " + *o_.font + ": " + text.why(), false);
    std::istringstream in(*text);
    textscreen::Result<textscreen::picture::BitmapFont> font =
        textscreen::picture::read_font(in, *o_.font);
    if (!font) return refuse(font.why(), false);
    font_file_ = std::move(*font);
    if (format_->drawn && font_file_->missing > 0) {
        say(*o_.font + " lacks " + std::to_string(font_file_->missing) +
            " of the 256 glyphs; they are drawn as hollow boxes");
    }
    return std::nullopt;
}

// The files, opened (never through a symbolic link, only regular files) before the run and
// emptied only once they are known to be two different files.
std::optional<int> Command::open_files() {
    const char* same = "--out and --trace-out name the same file";
    if (o_.out && o_.trace_out && *o_.out == *o_.trace_out) return refuse(same, false);
    for (auto [path, into, mode] : {std::tuple{&o_.out, &picture_file_, mode_t{0666}},
                                    std::tuple{&o_.trace_out, &trace_file_, mode_t{0600}}}) {
        if (!*path) continue;
        into->emplace();
        (*into)->path = **path;
        textscreen::Result<textscreen::files::OutputFile> opened =
            textscreen::files::open_output_file(**path, mode);
        if (opened) (*into)->file = std::move(*opened);
        if (!opened) {
            say("cannot write " + **path + ": " + opened.why());
            if (picture_file_ && into != &picture_file_) picture_file_->discard();
            return 1;
        }
    }
    if (picture_file_ && trace_file_ &&
        textscreen::files::same_file(picture_file_->file.fd, trace_file_->file.fd)) {
        picture_file_->discard();
        return refuse(same, false);
    }
    // Nor into the file that standard error already writes (the account of the run), or
    // standard output where the picture goes there: each would write over the other.
    for (auto [option, f] : {std::pair{"--out", &picture_file_}, {"--trace-out", &trace_file_}}) {
        for (auto [stream, fd] :
             {std::pair{"standard output", STDOUT_FILENO}, {"standard error", STDERR_FILENO}}) {
            if (!*f || (fd == STDOUT_FILENO && o_.out)) continue;
            if (textscreen::files::same_file((*f)->file.fd, fd)) {
                if (picture_file_) picture_file_->discard();
                if (trace_file_) trace_file_->discard();
                return refuse(std::string(option) + " and " + stream + " are the same file", false);
            }
        }
    }
    for (std::optional<Output>* f : {&picture_file_, &trace_file_}) {
        if (!*f) continue;
        if (textscreen::Result<void> emptied = textscreen::files::empty_file((*f)->file.fd);
            !emptied) {
            say("cannot write " + (*f)->path + ": " + emptied.why());
            if (picture_file_) picture_file_->discard();
            if (trace_file_) trace_file_->discard();
            return 1;
        }
    }
    return std::nullopt;
}

// The run, with the trace written as it is made (for the HTML page, kept and written after it).
std::optional<int> Command::take(Snapshot& s) {
    auto trace_emit = [this](std::string_view bytes) {
        return trace_file_ ? textscreen::files::write_all(trace_file_->file.fd, bytes)
                           : write_to(err_, bytes);
    };
    if (o_.trace) trace_.emplace(*o_.trace, trace_emit);
    Tracing tracing;
    tracing.keep = trace_ && format_->format == Format::html;
    if (trace_ && !tracing.keep) tracing.sink = &*trace_;
    tracing.stop_after_calls = o_.calls;
    // A recording's frames: the cast written as the run goes, the animated PNG after it.
    FrameSink* frames = nullptr;
    if (format_->format == Format::cast) {
        frames = &cast_.emplace(o_.program, [this](std::string_view bytes) {
            return picture_file_ ? textscreen::files::write_all(picture_file_->file.fd, bytes)
                                 : write_to(out_, bytes);
        });
    } else if (format_->format == Format::apng) {
        frames = &animation_.emplace(font());
    }
    try {
        s = take_snapshot(*program_, std::move(keys_), tracing, length_, frames);
    } catch (const TooManyFrames&) {
        if (picture_file_) picture_file_->discard();
        if (trace_file_) trace_file_->discard();
        return refuse("an animated PNG holds at most " + std::to_string(max_animated_frames) +
                          " frames, and this run makes more: end the keys sooner, or record "
                          "the run with --format cast",
                      false);
    } catch (const TooLongToKeep&) {
        if (picture_file_) picture_file_->discard();
        if (trace_file_) trace_file_->discard();
        return refuse("the HTML page shows the trace of at most " + std::to_string(max_kept_keys) +
                          " keys and " + std::to_string(max_kept_calls) +
                          " calls, and this run makes more: write the trace in another form "
                          "with --trace-out, beside a picture in another format",
                      false);
    }
    return std::nullopt;
}

// The calls kept for the page go to the trace too; a trace that could not be written is said.
void Command::write_trace(const Snapshot& s) {
    using textscreen::trace::TextSink;
    if (!trace_) return;
    for (const textscreen::trace::Call& c : s.trace)
        trace_->take(c);
    trace_->finish();
    if (trace_->stopped() != TextSink::Stop::none) {
        const char* trace_name = trace_file_ ? trace_file_->path.c_str() : "standard error";
        say("cannot write the trace to " + std::string(trace_name) + ": " +
            std::strerror(trace_->error()));
        status_ = 1;
    }
}

std::optional<int> Command::draw(const Snapshot& s, std::string& picture) {
    switch (format_->format) {
        case Format::text:
            picture = render_text(s.video);
            break;
        case Format::ansi:
            picture = render_ansi(s.video, textscreen::terminal::colour_mode_from_environment());
            break;
        case Format::html:
            picture = render_html(s);
            break;
        case Format::png:
        case Format::apng: {
            std::string why;
            auto png = format_->format == Format::png
                           ? encode_png(textscreen::picture::draw_picture(s.video, font()), &why)
                           : animation_->finish(&why);
            if (!png) {
                // The trace is written by now; the picture's file holds nothing.
                say(why);
                if (picture_file_) picture_file_->discard();
                return 1;
            }
            picture = std::move(*png);
            break;
        }
        case Format::screen:
            picture = screen_file(s);
            break;
        case Format::cast:
            break;  // written as the run went
    }
    return std::nullopt;
}

void Command::write_picture(const std::string& picture) {
    textscreen::Result<void> written;
    if (cast_) {
        if (cast_->error() != 0) written = textscreen::Error{cast_->error(), {}};
    } else {
        written = picture_file_ ? textscreen::files::write_all(picture_file_->file.fd, picture)
                                : write_to(out_, picture);
    }
    if (!written) {
        say("cannot write the picture to " +
            (picture_file_ ? picture_file_->path : std::string("standard output")) + ": " +
            written.why());
        // What the picture's file holds is not the picture: it goes, as on every refusal.
        if (picture_file_) picture_file_->discard();
        status_ = 1;
    }
}

// The command of that tool. A reader that left (a closed pipe) and the file-size limit make the
// writes fail, with EPIPE and EFBIG, as a full disk does: one line and status 1 rather than a
// silent end.
int run_tool(Tool tool, const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             bool out_is_terminal) {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    return Command(std::move(tool), out, err).run(args, out_is_terminal);
}

}  // namespace

int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                bool out_is_terminal) {
    return run_tool(Tool{"snapshot", ""}, args, out, err, out_is_terminal);
}

int run_program_command(std::string_view program, const std::vector<std::string>& args,
                        std::ostream& out, std::ostream& err, bool out_is_terminal) {
    std::string name(program);
    return run_tool(Tool{name + "-snapshot", name}, args, out, err, out_is_terminal);
}

}  // namespace snapshot
