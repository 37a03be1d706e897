#include "cli.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>

#include "formats.hpp"
#include "picture.hpp"

namespace snapshot {

namespace {

constexpr char usage[] =
    "usage: snapshot PROGRAM [--keys KEYS] [--format text|ansi|html|png] [--out FILE] "
    "[--font FILE]";

std::string program_names() {
    std::string names;
    for (const Program& p : programs())
        names += (names.empty() ? "" : " ") + std::string(p.name);
    return names;
}

struct Options {
    std::string program;
    std::string keys;
    std::string format = "text";
    std::optional<std::string> out;
    std::string font = default_font_path;
    bool help = false;
};

// The options, or a reason why the command line is not one.
std::optional<Options> parse(const std::vector<std::string>& args, std::string& why) {
    Options o;
    bool have_program = false;
    struct Valued {
        std::string_view name;
        std::string* value;
        bool given = false;
    };
    std::string out_file;
    std::array<Valued, 4> valued = {
        {{"--keys", &o.keys}, {"--format", &o.format}, {"--out", &out_file}, {"--font", &o.font}}};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            o.help = true;
            continue;
        }
        if (a.rfind("-", 0) != 0) {
            if (have_program) {
                why = "one program only, not '" + o.program + "' and '" + a + "'";
                return std::nullopt;
            }
            o.program = a;
            have_program = true;
            continue;
        }
        std::size_t eq = a.find('=');
        std::string_view name = std::string_view(a).substr(0, eq);
        Valued* option = nullptr;
        for (Valued& v : valued) {
            if (v.name == name) option = &v;
        }
        if (!option) {
            why = "unknown option " + std::string(name);
            return std::nullopt;
        }
        if (option->given) {
            why = "option " + std::string(name) + " given twice";
            return std::nullopt;
        }
        option->given = true;
        if (eq != std::string::npos) {
            *option->value = a.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            *option->value = args[++i];
        } else {
            why = "option " + std::string(name) + " needs a value";
            return std::nullopt;
        }
    }
    if (valued[2].given) o.out = out_file;
    if (!have_program && !o.help) {
        why = "which program? one of: " + program_names();
        return std::nullopt;
    }
    return o;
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
        out << usage << "\n"
            << "programs: " << program_names() << "\n"
            << "keys: a B 5 é <Space> <Enter> <LF> <Tab> <BackSpace> <Esc> <F1>..<F12> <Up> "
               "<Down>\n"
            << "      <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del> <Shift+F1> "
               "<Shift+Tab>\n"
            << "      <Ctrl+A>..<Ctrl+Z> <Ctrl+Left> <Ctrl+Enter> <Alt+A> <Alt+1> <Ctrl+Break> "
               "<0x1E61>\n";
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
    if (*format == Format::png && !o->out && out_is_terminal) {
        return refuse("a PNG is not for the terminal: give --out FILE or redirect the output",
                      false);
    }
    std::optional<BitmapFont> font;
    if (*format == Format::png) {
        font = load_font(o->font, &why);
        if (!font) return refuse(why, false);
        if (font->missing > 0) {
            err << "snapshot: " << o->font << " lacks " << font->missing
                << " of the 256 glyphs; they are drawn as hollow boxes\n";
        }
    }

    Snapshot s = take_snapshot(*program, std::move(*keys));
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
            auto png = encode_png(draw_picture(s.video, *font), &why);
            if (!png) {
                err << "snapshot: " << why << "\n";
                return 1;
            }
            picture = std::move(*png);
            break;
        }
    }
    for (const std::string& line : describe(s))
        err << "snapshot: " << line << "\n";

    if (!o->out) {
        out << picture;
        out.flush();
        return out ? 0 : 1;
    }
    std::ofstream file(*o->out, std::ios::binary);
    if (file) file << picture;
    if (file) file.close();
    if (!file) {
        err << "snapshot: cannot write " << *o->out << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    return 0;
}

}  // namespace snapshot
