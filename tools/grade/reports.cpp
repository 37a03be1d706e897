/*
 * Turns the graded results into a plain text table, a JUnit XML document and an HTML page with
 * screen pictures. The text and XML forms are only returned as strings, while the HTML form also
 * writes PNG files as it goes. Results are matched to the assignment's cases by position, so a
 * built copy's results must stand in the assignment's order, one for each case. Names and messages
 * pass through one cleaning and escaping step before they enter XML or HTML, since a student's
 * program can put arbitrary bytes in them.
 */
#include "reports.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "picture/bitmap_font.hpp"
#include "picture/picture.hpp"
#include "png.hpp"
#include "study_html.hpp"

namespace grade {

namespace fs = std::filesystem;

namespace {

// The length in bytes of the multi-byte sequence starting at `at`, or 0 where the lead byte, a
// following byte or the remaining length does not fit. An ASCII byte also gives 0, so the caller
// must deal with those first. The bytes C3 A9 give 2; C3 as the last byte gives 0.
std::size_t utf8_length(std::string_view s, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(at);
    // A lead of F5 or more falls through to the 3-byte branch here, which is why the next line
    // turns it away by itself.
    std::size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (lead >= 0xF5 || n == 0 || at + n > s.size()) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        // Each following byte must have the form 10xxxxxx.
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    }
    return n;
}

// Fixed notation with three decimals, so 1.5 becomes "1.500" and a tiny time never shows an
// exponent.
std::string seconds(double s) {
    std::ostringstream out;
    out.precision(3);
    out << std::fixed << s;
    return out.str();
}

// The line of a case's text a summary shows: its first that says what differs.
std::string summary(const CaseResult& r) {
    std::istringstream in(r.message);
    std::string first;
    for (std::string line; std::getline(in, line);) {
        // Kept as the fallback for a message with no telling line: its first line that is not
        // empty, or nothing at all for an empty message.
        if (first.empty()) first = line;
        if (line.find("differs from") != std::string::npos || line.starts_with("did not end") ||
            line.starts_with("crashed"))
            return line;
    }
    return first;
}

// Counts the cases with exactly the verdict `v`, whichever it is; the callers also use it to count
// passes.
std::size_t failures(const StudentResult& r, Verdict v) {
    return static_cast<std::size_t>(std::count_if(
        r.cases.begin(), r.cases.end(), [v](const CaseResult& c) { return c.verdict == v; }));
}

// The picture of a screen with the cells that differ from `other` outlined in light red.
std::string picture_png(const textscreen::VideoMemory& video,
                        const textscreen::VideoMemory& other) {
    textscreen::picture::Picture p =
        textscreen::picture::draw_picture(video, textscreen::picture::builtin_font());
    constexpr std::uint8_t outline = 12;
    for (int row = 0; row < textscreen::screen_rows; ++row) {
        for (int col = 0; col < textscreen::screen_columns; ++col) {
            // The comparison is the same both ways round, so the expected and the actual picture
            // outline the same cells.
            if (video.cells[row][col] == other.cells[row][col]) continue;
            const int x0 = col * textscreen::picture::cell_width,
                      y0 = row * textscreen::picture::cell_height;
            // The top and bottom edges, then the left and right ones below, lie on the cell's own
            // outermost pixels, so a neighbouring cell that agrees is left untouched.
            for (int x = x0; x < x0 + textscreen::picture::cell_width; ++x) {
                p.pixels[static_cast<std::size_t>(y0) * textscreen::picture::picture_width + x] =
                    outline;
                p.pixels[static_cast<std::size_t>(y0 + textscreen::picture::cell_height - 1) *
                             textscreen::picture::picture_width +
                         x] = outline;
            }
            for (int y = y0; y < y0 + textscreen::picture::cell_height; ++y) {
                p.pixels[static_cast<std::size_t>(y) * textscreen::picture::picture_width + x0] =
                    outline;
                p.pixels[static_cast<std::size_t>(y) * textscreen::picture::picture_width + x0 +
                         textscreen::picture::cell_width - 1] = outline;
            }
        }
    }
    std::string error;
    return snapshot::encode_png(p, &error).value_or("");
}

// A file name made of a student's or a case's name: what is not a letter, a digit, '-' or '.'
// becomes '_'.
std::string file_part(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        // The cast matters: isalnum is undefined for a negative char, which bytes of 0x80 and up
        // can be. "anna b/1" becomes "anna_b_1".
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') c = '_';
    }
    return out;
}

}  // namespace

// Cleans the bytes first and escapes last. XML 1.0 does not allow most control characters even
// when escaped, so they are dropped, carriage returns included; tabs and newlines stay.
std::string markup_escaped(std::string_view s) {
    std::string text;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            std::size_t n = utf8_length(s, i);
            // A byte that starts no sequence becomes U+FFFD and only that one byte is skipped, so
            // reading picks up again at the next: C3 followed by "(" gives the replacement
            // character and then "(".
            text += n ? std::string(s.substr(i, n)) : "\xEF\xBF\xBD";
            i += n ? n : 1;
            continue;
        }
        if (c == '\t' || c == '\n' || (c >= 0x20 && c != 0x7F)) text += static_cast<char>(c);
        ++i;
    }
    return snapshot::html_escaped(text);
}

std::string verdict_table(const Assignment& a, const std::vector<StudentResult>& results) {
    // The width of the heading "student", the least this column can have.
    std::size_t name_width = 7;
    for (const StudentResult& r : results)
        name_width = std::max(name_width, r.name.size());
    auto pad = [](std::string s, std::size_t width) {
        // Taking the larger size means a long text is never cut, only left unpadded.
        s.resize(std::max(width, s.size()), ' ');
        return s;
    };
    std::string out = pad("student", name_width);
    std::vector<std::size_t> widths;
    for (const Case& c : a.cases) {
        widths.push_back(std::max<std::size_t>(c.name.size(), 7));
        out += "  " + pad(c.name, widths.back());
    }
    out += "  passed\n";
    for (const StudentResult& r : results) {
        std::string line = pad(r.name, name_width);
        // Only a copy that was not built gets a phrase in place of its verdicts; a built copy with
        // a grading fault still shows its row of cases.
        if (!r.built) {
            line += "  " + std::string(r.grading_fault.empty() ? "the build failed" : "NOT GRADED");
        } else {
            for (std::size_t i = 0; i < r.cases.size(); ++i)
                line += "  " + pad(verdict_word(r.cases[i].verdict), widths[i]);
            line += "  " + std::to_string(failures(r, Verdict::pass)) + "/" +
                    std::to_string(a.cases.size());
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + "\n";
    }
    return out;
}

std::string junit_report(const Assignment& a, const std::vector<StudentResult>& results) {
    // The totals belong in the root element's attributes, ahead of the suites, so the suites are
    // gathered in a string of their own and the root is written last.
    std::size_t tests = 0, failed = 0, errors = 0;
    double time = 0;
    std::string suites;
    for (const StudentResult& r : results) {
        const std::size_t n = a.cases.size();
        // Whatever neither passed nor ended in an error is a failure, timeouts and crashes
        // included: of 5 cases with 3 passes and 1 error, 1 failed. A copy that did not build
        // fails all of them.
        std::size_t f = r.built ? n - failures(r, Verdict::pass) - failures(r, Verdict::error) : n;
        std::size_t e = r.built ? failures(r, Verdict::error) : 0;
        // Where grading itself went wrong, the cases move from failures to errors, so they do not
        // count against the student.
        if (!r.built && !r.grading_fault.empty()) f = 0, e = n;
        tests += n;
        failed += f;
        errors += e;
        time += r.seconds;
        const std::string student = markup_escaped(r.name);
        suites += "  <testsuite name=\"" + student + "\" tests=\"" + std::to_string(n) +
                  "\" failures=\"" + std::to_string(f) + "\" errors=\"" + std::to_string(e) +
                  "\" time=\"" + seconds(r.seconds) + "\">\n";
        // Runs over the assignment's cases, not the copy's, so a copy without results still lists
        // as many test cases as its suite's count says.
        for (std::size_t i = 0; i < n; ++i) {
            suites += "    <testcase classname=\"" + student + "\" name=\"" +
                      markup_escaped(a.cases[i].name) + "\"";
            if (!r.built) {
                const bool fault = !r.grading_fault.empty();
                const std::string& text = fault ? r.grading_fault : r.build_errors;
                suites += std::string(">\n      <") + (fault ? "error" : "failure") + " type=\"" +
                          (fault ? "grading" : "build") + "\" message=\"the copy did not build\">" +
                          markup_escaped(text) + "</" + (fault ? "error" : "failure") +
                          ">\n    </testcase>\n";
                continue;
            }
            const CaseResult& c = r.cases[i];
            if (c.verdict == Verdict::pass) {
                suites += "/>\n";
                continue;
            }
            const std::string element = c.verdict == Verdict::error ? "error" : "failure";
            std::string type = verdict_word(c.verdict);
            std::transform(type.begin(), type.end(), type.begin(), ::tolower);
            // The attribute carries the one telling line and the element's body the whole message.
            suites += ">\n      <" + element + " type=\"" + type + "\" message=\"" +
                      markup_escaped(summary(c)) + "\">" + markup_escaped(c.message) + "</" +
                      element + ">\n    </testcase>\n";
        }
        suites += "  </testsuite>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" +
           markup_escaped(a.name) + "\" tests=\"" + std::to_string(tests) + "\" failures=\"" +
           std::to_string(failed) + "\" errors=\"" + std::to_string(errors) + "\" time=\"" +
           seconds(time) + "\">\n" + suites + "</testsuites>\n";
}

// Two passes over the students: the table of verdicts, then a section for each with its details.
// `pictures` is the folder the files are written to and `pictures_name` the same folder as the
// page links to it, so the two must agree.
std::string html_report(const Assignment& a, const std::vector<StudentResult>& results,
                        const fs::path& pictures, const std::string& pictures_name) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
        markup_escaped(a.name) +
        ": the class's grades</title>\n<style>\n"
        "body{font-family:sans-serif;margin:1em 2em}table{border-collapse:collapse}"
        "td,th{border:1px solid #999;padding:2px 8px}.pass{background:#cfc}"
        ".bad{background:#fcc}pre{background:#f4f4f4;padding:6px;overflow-x:auto}"
        "figure{display:inline-block;margin:0 1em 1em 0}img{width:720px;image-rendering:pixelated}"
        "\n</style></head><body>\n<h1>" +
        markup_escaped(a.name) + ": the class's grades</h1>\n<table><tr><th>student</th>";
    for (const Case& c : a.cases)
        out += "<th>" + markup_escaped(c.name) + "</th>";
    out += "</tr>\n";
    for (const StudentResult& r : results) {
        // The link works only while it is built from the same file_part as the section's id
        // further down.
        out += "<tr><td><a href=\"#" + markup_escaped(file_part(r.name)) + "\">" +
               markup_escaped(r.name) + "</a></td>";
        if (!r.built) {
            out += "<td class=\"bad\" colspan=\"" + std::to_string(a.cases.size()) + "\">" +
                   (r.grading_fault.empty() ? "the build failed" : "not graded") + "</td>";
        } else {
            for (const CaseResult& c : r.cases)
                out += std::string("<td class=\"") + (c.verdict == Verdict::pass ? "pass" : "bad") +
                       "\">" + verdict_word(c.verdict) + "</td>";
        }
        out += "</tr>\n";
    }
    out += "</table>\n";
    // Must come before the pictures are written, as opening an output file does not make its
    // folder.
    fs::create_directories(pictures);
    for (const StudentResult& r : results) {
        const std::string anchor = file_part(r.name);
        out += "<h2 id=\"" + markup_escaped(anchor) + "\">" + markup_escaped(r.name) + "</h2>\n";
        if (!r.grading_fault.empty())
            out += "<p>Not graded:</p><pre>" + markup_escaped(r.grading_fault) + "</pre>\n";
        if (!r.built) {
            out += "<p>The build failed:</p><pre>" + markup_escaped(r.build_errors) + "</pre>\n";
            continue;
        }
        for (std::size_t i = 0; i < r.cases.size(); ++i) {
            const CaseResult& c = r.cases[i];
            out += "<h3>" + markup_escaped(c.name) + ": " + verdict_word(c.verdict) + "</h3>\n";
            if (c.verdict == Verdict::pass) continue;
            out += "<pre>" + markup_escaped(c.message) + "</pre>\n";
            // Each picture is outlined against the other, so both screens are needed; the
            // dereferences below rely on this check.
            if (!c.expected || !c.actual) continue;
            const std::string stem = anchor + "." + file_part(c.name);
            // The tuples hold pointers into the result, which avoids copying the screens, and the
            // second swaps the roles. A case "menu" of "anna" gives anna.menu.expected.png and
            // anna.menu.actual.png.
            for (auto [kind, video, other] : {std::tuple{"expected", &*c.expected, &*c.actual},
                                              std::tuple{"actual", &*c.actual, &*c.expected}}) {
                const std::string file = stem + "." + kind + ".png";
                std::ofstream(pictures / file, std::ios::binary) << picture_png(*video, *other);
                out += std::string("<figure><img src=\"") + markup_escaped(pictures_name) + "/" +
                       markup_escaped(file) + "\" alt=\"the " + kind + " screen\"><figcaption>" +
                       kind + "</figcaption></figure>\n";
            }
        }
    }
    return out + "</body></html>\n";
}

}  // namespace grade
