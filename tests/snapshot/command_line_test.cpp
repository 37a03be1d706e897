// The command line as the user types it, word for word: each row's exit status, standard output
// and standard error, for the snapshot tool and for keytest-snapshot (the tool of one program).
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "cli.hpp"
#include "table_case.hpp"

namespace {

// Which tool reads the arguments: the snapshot tool (`program` empty) or keytest-snapshot.
struct Typed {
    std::string program;
    // The tool's own name is not among them: the first element is already the first argument, so
    // `snapshot keytest` is {"keytest"} with `program` empty, and {} is the bare command.
    std::vector<std::string> args;
};

// GoogleTest finds this printer by the argument's type and uses it to show a Typed value in a
// failure message. Each argument is quoted so that an empty one stays visible: {"", {"keytest",
// "--keys", ""}} prints as snapshot 'keytest' '--keys' ''.
void PrintTo(const Typed& t, std::ostream* os) {
    *os << (t.program.empty() ? "snapshot" : t.program + "-snapshot");
    for (const std::string& a : t.args)
        *os << " '" << a << "'";
}

// A row is checked in one of two ways. Without `same_as`, both streams must equal `out` and `err`
// to the last byte. With it, `out` is not looked at, `err` is a prefix, and the streams are
// compared with those of a second run. The status is compared either way.
struct Said {
    int status;
    std::string out;  // all of standard output, unless `same_as` is given
    std::string err;  // all of standard error; with `same_as`, how it begins
    // Where the arguments run the program: the same tool's arguments that write the same
    // picture and account, whose standard output and error this row's must equal.
    std::optional<Typed> same_as = std::nullopt;
};

// What one run produced, in the order status, output, error; run() fills it by position, so the
// fields and its return statement must keep the same order.
struct Outcome {
    int status;
    std::string out, err;
};

// Each call has streams of its own, so two runs can be held side by side and compared, as the
// `same_as` rows need.
Outcome run(const Typed& t) {
    std::ostringstream out, err;
    // An empty `program` must go to run_command, which finds the program's name among the
    // arguments; run_program_command is told the name and refuses one in the arguments.
    int status = t.program.empty() ? snapshot::run_command(t.args, out, err)
                                   : snapshot::run_program_command(t.program, t.args, out, err);
    return {status, out.str(), err.str()};
}

// Shared by both help texts, which are compared byte for byte, so the column spacing counts.
// Adjacent literals join without a break: a line of the help ends only where a \n stands. The
// blank line at the end parts the options from what comes next, the list of programs or the
// footer.
const std::string options =
    "  --keys KEYS                 the keys, in order: a B <Enter> <F1> (see keys: below)\n"
    "  --format FORMAT             text, ansi, html, png, screen, cast or apng\n"
    "  --out FILE                  the picture to FILE instead of standard output\n"
    "  --font FILE                 the 8x16 font of a PNG in the .hex form, instead of the "
    "built-in one (unifont's)\n"
    "  --trace[=FORM]              the trace of every firmware call beside the picture, in one "
    "of the forms below\n"
    "  --trace-out FILE            the trace to FILE instead of standard error\n"
    "  --calls N                   the screen as it was right after the N-th firmware call, the "
    "run stopped there\n"
    "  --expect FILE               instead of a picture, the screen checked against FILE (the "
    "screen format); on its own: not with --out, --trace, --trace-out, --format, --font or "
    "--calls\n"
    "\n";

// The end of both help texts. A format, trace form or key name added to the tool's help has to be
// added here too, or the help rows fail.
const std::string footer =
    "formats: text (the default) ansi html png screen (the screen file, as --expect reads it)\n"
    "         cast (an asciicast v2 recording of the run) apng (the run as an animated PNG)\n"
    "--expect: 0 the screen is the file's, 1 it differs (the rows and cells that differ\n"
    "          follow), 2 a bad file or bad keys\n"
    "trace forms: full (the default): one line per firmware call, grouped under the key read\n"
    "             before it; summary: per key, how many calls of each service; json: one\n"
    "             object per call\n"
    "keys: a B 5 é <Space> <Enter> <LF> <Tab> <BackSpace> <Esc> <F1>..<F12> <Up> <Down>\n"
    "      <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del> <Shift+F1> <Shift+Tab>\n"
    "      <Ctrl+A>..<Ctrl+Z> <Ctrl+Left> <Ctrl+Enter> <Alt+A> <Alt+1> <Ctrl+Break> <0x1E61>\n"
    "      <wait 500>: the keys after it come 500 ms later on the virtual clock, which moves\n"
    "      only by the program's waits (a key read moves it to the next key's time)\n";

// Begins with a space because it is joined straight onto the tool's name or onto PROGRAM, and ends
// with the newline that closes the usage line.
const std::string usage_rest =
    " [--keys KEYS] [--format text|ansi|html|png|screen|cast|apng] [--out FILE] [--font FILE] "
    "[--trace[=full|summary|json]] [--trace-out FILE] [--calls N] [--expect FILE.screen]\n";
// Built from usage_rest when the program starts. Constants in one source file are initialised from
// top to bottom, so the pieces have to stay above the texts joined from them.
const std::string usage = "usage: snapshot PROGRAM" + usage_rest;
const std::string keytest_usage = "usage: keytest-snapshot" + usage_rest;
// The tail of a sentence that each help text begins in its own way: "One of the programs below" or
// "The program keytest". Its two final newlines leave the blank line before the next heading.
const std::string written =
    " run on a virtual PC with the keys given, its screen\n"
    "written as the program waits for its next key, or as it ended.\n\n";
// Kept apart from `options` because it comes first under "Options:" in both help texts.
const std::string help_line = "  -h,--help                   Print this help message and exit\n";

// Only this help has the Positionals section and the list of programs. The full list is also
// written out in three refusal rows below (no program, an empty name, the name "-"), so a new
// program changes all four places.
const std::string help =
    usage + "One of the programs below" + written +
    "Positionals:\n  PROGRAM                     one of the programs below\n\nOptions:\n" +
    help_line + options +
    "programs: rowcol frame frameinline keytest keymenu digitfield exercise2 exercise3 tris "
    "battleship grid\n" +
    footer;
// The same pieces without PROGRAM and without the list of programs, so the footer follows the
// options directly.
const std::string keytest_help =
    keytest_usage + "The program keytest" + written + "Options:\n" + help_line + options + footer;

// A refusal: the reason, then the usage line.
std::string refused(const std::string& why) {
    // Always speaks as "snapshot", so the rows for keytest-snapshot write out their messages. For
    // example, refused("unknown option -x") gives "snapshot: unknown option -x", a newline, then
    // the usage line.
    return "snapshot: " + why + "\n" + usage;
}

// Rows with two faults fix which one is reported. A missing value wins over help, over an unknown
// option and over a repeated option; help wins over an unknown option and a second program; a
// second program wins over an unknown option. After "--" neither -h nor a valueless --keys counts,
// and the "--" itself is what gets refused.
TEST(CommandLine, EachArgumentIsReadAsTheToolAlwaysHasReadIt) {
    // The run with no --keys at all, which an empty key list must match in whatever way it is
    // given.
    const Typed none = {"", {"keytest"}};
    const Typed one_key = {"", {"keytest", "--keys", "a"}};
    // Spells the expected keys apart, one by one. The row for `--keys --` is compared with keys("-
    // -"), which shows that the value was taken as two "-" keys and not as an option.
    auto keys = [](const char* list) { return Typed{"", {"keytest", "--keys", list}}; };
    // Rows are {typed, said}. Where `same_as` is given and the text before it is "", the prefix
    // check passes trivially and the comparison with the other run does the work. The font row has
    // its message written out instead of using refused(), because no usage line follows a file
    // that cannot be read.
    const std::vector<TableCase<Typed, Said>> cases = {
        // The help, whatever follows it, unless an option lacks its value.
        {{"", {"--help"}}, {0, help, ""}},
        {{"", {"-h"}}, {0, help, ""}},
        {{"", {"-hx"}}, {0, help, ""}},
        {{"", {"--help=yes"}}, {0, help, ""}},
        {{"", {"keytest", "--bogus", "-h"}}, {0, help, ""}},
        {{"", {"keytest", "extra", "--help"}}, {0, help, ""}},
        {{"", {"--keys", "a", "-h"}}, {0, help, ""}},
        {{"keytest", {"--help"}}, {0, keytest_help, ""}},
        {{"keytest", {"-h", "keytest"}}, {0, keytest_help, ""}},
        {{"", {"-h", "--keys"}}, {2, "", refused("option --keys needs a value")}},
        // Unknown options, the first one named, without its value.
        {{"", {"--bogus"}}, {2, "", refused("unknown option --bogus")}},
        {{"", {"--bogus=3", "keytest"}}, {2, "", refused("unknown option --bogus")}},
        {{"", {"keytest", "--bogus", "--zz"}}, {2, "", refused("unknown option --bogus")}},
        {{"", {"keytest", "-x"}}, {2, "", refused("unknown option -x")}},
        {{"", {"keytest", "-xh"}}, {2, "", refused("unknown option -xh")}},
        {{"", {"keytest", "-k", "a"}}, {2, "", refused("unknown option -k")}},
        {{"", {"keytest", "--tra"}}, {2, "", refused("unknown option --tra")}},
        {{"", {"keytest", "--ke", "a"}}, {2, "", refused("unknown option --ke")}},
        {{"", {"keytest", "--Keys", "a"}}, {2, "", refused("unknown option --Keys")}},
        {{"", {"keytest", "---keys", "a"}}, {2, "", refused("unknown option ---keys")}},
        {{"", {"keytest", "-keys", "a"}}, {2, "", refused("unknown option -keys")}},
        {{"", {"keytest", "-"}}, {2, "", refused("unknown option -")}},
        {{"", {"keytest", "--=x"}}, {2, "", refused("unknown option --")}},
        // "--" is no end of the options: it is refused, and so is all after it.
        {{"", {"--", "keytest"}}, {2, "", refused("unknown option --")}},
        {{"", {"keytest", "--", "-h"}}, {2, "", refused("unknown option --")}},
        {{"", {"keytest", "--", "--keys"}}, {2, "", refused("unknown option --")}},
        {{"", {"keytest", "extra", "--"}},
         {2, "", refused("one program only, not 'keytest' and 'extra'")}},
        // A value missing, or given twice.
        {{"", {"keytest", "--keys"}}, {2, "", refused("option --keys needs a value")}},
        {{"", {"--keys"}}, {2, "", refused("option --keys needs a value")}},
        {{"", {"keytest", "--bogus", "--keys"}}, {2, "", refused("option --keys needs a value")}},
        {{"", {"keytest", "--keys=a", "--keys"}}, {2, "", refused("option --keys needs a value")}},
        {{"", {"keytest", "--trace-out"}}, {2, "", refused("option --trace-out needs a value")}},
        {{"", {"keytest", "--keys=", "--calls"}}, {2, "", refused("option --calls needs a value")}},
        {{"", {"keytest", "--keys", "a", "--keys", "b"}},
         {2, "", refused("option --keys given twice")}},
        {{"", {"keytest", "--keys=a", "--keys="}}, {2, "", refused("option --keys given twice")}},
        {{"", {"keytest", "--keys", "", "--keys=b"}},
         {2, "", refused("option --keys given twice")}},
        {{"", {"keytest", "--trace", "--trace"}}, {2, "", refused("option --trace given twice")}},
        {{"", {"keytest", "--trace=full", "--keys", "a", "--trace=json"}},
         {2, "", refused("option --trace given twice")}},
        {{"", {"keytest", "--calls=3", "--calls", "4"}},
         {2, "", refused("option --calls given twice")}},
        // The program's name: once, and only to the snapshot tool.
        {{"", {"keytest", "extra"}},
         {2, "", refused("one program only, not 'keytest' and 'extra'")}},
        {{"", {"keytest", "extra", "--bogus"}},
         {2, "", refused("one program only, not 'keytest' and 'extra'")}},
        {{"", {"keytest", "--keys", "a", "b"}},
         {2, "", refused("one program only, not 'keytest' and 'b'")}},
        {{"", {"keytest", "--trace", "json"}},
         {2, "", refused("one program only, not 'keytest' and 'json'")}},
        {{"", {}},
         {2, "",
          refused("which program? one of: rowcol frame frameinline keytest keymenu digitfield "
                  "exercise2 exercise3 tris battleship grid")}},
        {{"", {""}},
         {2, "",
          refused("which program? one of: rowcol frame frameinline keytest keymenu digitfield "
                  "exercise2 exercise3 tris battleship grid")}},
        {{"", {"-"}},
         {2, "",
          refused("unknown program '-'; the programs: rowcol frame frameinline keytest keymenu "
                  "digitfield exercise2 exercise3 tris battleship grid")}},
        {{"keytest", {"keytest"}},
         {2, "",
          "keytest-snapshot: this tool runs keytest alone and takes no program's name: "
          "'keytest'\n" +
              keytest_usage}},
        {{"keytest", {"--bogus"}},
         {2, "", "keytest-snapshot: unknown option --bogus\n" + keytest_usage}},
        // Values: after "=" or as the next argument, empty or beginning with "-".
        {{"", {"keytest", "--trace=bogus"}}, {2, "", refused("unknown trace form 'bogus'")}},
        {{"", {"keytest", "--trace=Full"}}, {2, "", refused("unknown trace form 'Full'")}},
        {{"", {"keytest", "--calls="}},
         {2, "", refused("--calls takes a number of calls from 1, not ''")}},
        {{"", {"keytest", "--calls=-3"}},
         {2, "", refused("--calls takes a number of calls from 1, not '-3'")}},
        {{"", {"keytest", "--keys="}}, {0, "", "", none}},
        {{"", {"keytest", "--keys", ""}}, {0, "", "", none}},
        {{"", {"--keys", "", "keytest"}}, {0, "", "", none}},
        {{"", {"--keys=a", "keytest"}}, {0, "", "", one_key}},
        {{"", {"keytest", "--keys", "-"}}, {0, "", "", Typed{"", {"keytest", "--keys=-"}}}},
        {{"", {"keytest", "--keys", "--"}}, {0, "", "", keys("- -")}},
        {{"", {"keytest", "--keys", "-h"}}, {0, "", "", keys("- h")}},
        {{"", {"keytest", "--keys", "--format"}}, {0, "", "", keys("- - f o r m a t")}},
        {{"", {"keytest", "--keys=a=b"}}, {0, "", "", keys("a = b")}},
        {{"", {"keytest", "--keys", "a="}}, {0, "", "", keys("a =")}},
        // A value after "=" that ends in "=" is the value as given, the last "=" too.
        {{"", {"keytest", "--keys=a="}}, {0, "", "", keys("a =")}},
        {{"", {"--keys=a=", "keytest"}}, {0, "", "", keys("a =")}},
        {{"keytest", {"--keys", "a"}},
         {0, "", "keytest-snapshot: keytest waits", Typed{"keytest", {"--keys=a"}}}},
        // The trace: its form after "=" only; none given or an empty one is the full trace.
        {{"", {"keytest", "--trace"}},
         {0, "", "; Every call", Typed{"", {"keytest", "--trace=full"}}}},
        {{"", {"keytest", "--trace="}},
         {0, "", "; Every call", Typed{"", {"keytest", "--trace=full"}}}},
        {{"", {"--trace", "keytest"}},
         {0, "", "; Every call", Typed{"", {"keytest", "--trace=full"}}}},
        {{"", {"keytest", "--trace=json"}},
         {0, "", "{\"group\":0,", Typed{"", {"--trace=json", "keytest"}}}},
        {{"", {"--trace=summary", "--keys", "a", "keytest"}},
         {0, "", "-- start --  INT 10h", Typed{"", {"keytest", "--keys=a", "--trace=summary"}}}},
        {{"", {"keytest", "--font="}},
         {2, "", "snapshot: cannot read the font file : No such file or directory\n"}},
    };
    for_each_row(cases, [&](const auto& k) {
        Outcome got = run(k.input);
        EXPECT_EQ(got.status, k.expected.status);
        // No other run to compare with: the row holds the complete text of both streams.
        if (!k.expected.same_as) {
            EXPECT_EQ(got.out, k.expected.out);
            EXPECT_EQ(got.err, k.expected.err);
            // Leaves the lambda for this row alone; the checks below would dereference an empty
            // `same_as`.
            return;
        }
        // rfind from position 0 can match only at the very start, so this is a "begins with" test.
        // It pins what kind of output came: for `--trace`, the text must open with "; Every call",
        // which equality with the second run alone would not show.
        EXPECT_EQ(got.err.rfind(k.expected.err, 0), 0u) << got.err;
        Outcome same = run(*k.expected.same_as);
        // Without this, two runs that failed with the same message would pass as equal.
        EXPECT_EQ(same.status, 0);
        // The picture and the account must match in full, so two spellings such as `--keys a` and
        // `--keys=a` may not differ in a single byte.
        EXPECT_EQ(got.out, same.out);
        EXPECT_EQ(got.err, same.err);
    });
}

}  // namespace
