// The grader's own rules: an assignment's cases.txt read, and text from students' programs made
// safe for the XML and HTML reports.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "assignment.hpp"
#include "reports.hpp"
#include "sandbox.hpp"
#include "table_case.hpp"

namespace {

// A case as "NAME=KEYS", with " [screen]" where only the screen counts; the cases joined by '|',
// or "error: " and the reason.
std::string cases_of(const std::string& text) {
    std::string why;
    std::optional<std::vector<grade::Case>> cases = grade::parse_cases(text, why);
    if (!cases) return "error: " + why;
    std::string out;
    for (const grade::Case& c : *cases)
        out +=
            (out.empty() ? "" : "|") + c.name + "=" + c.keys + (c.screen_only ? " [screen]" : "");
    return out;
}

TEST(Cases, AreReadLineByLine) {
    for_each_row<std::string, std::string>(
        {
            {"start:\n", "start="},
            {"keys: a <F1>\nesc: <Esc> [screen]\n", "keys=a <F1>|esc=<Esc> [screen]"},
            {"# a comment\n\n  spaced  :  a b  \n", "spaced=a b"},
            {"esc: <Esc> # Esc ends it\r\n", "esc=<Esc>"},
            {"only: [screen]\n", "only= [screen]"},
            {"", "error: no cases"},
            {"no colon here\n", "error: line 1: not 'CASE: KEYS'"},
            {"a:\na: b\n", "error: line 2: the case 'a' comes twice"},
            {"a: <Nope>\n", "error: line 1: '<Nope>' is no key"},
            {"../up: a\n",
             "error: line 1: '../up' cannot name a case (letters, digits, '_', "
             "'-' and '.', a letter or digit first)"},
            {": a\n",
             "error: line 1: '' cannot name a case (letters, digits, '_', '-' and '.', "
             "a letter or digit first)"},
        },
        [](const auto& row) { EXPECT_EQ(cases_of(row.input), row.expected); });
}

TEST(Markup, EscapesWhatAProgramPrints) {
    for_each_row<std::string, std::string>(
        {
            {"a < b && c > \"d\" 'e'", "a &lt; b &amp;&amp; c &gt; &quot;d&quot; 'e'"},
            {"tab\tand\nline", "tab\tand\nline"},
            {std::string("bell\a esc\x1B nul") + '\0' + "!", "bell esc nul!"},
            {"caf\xC3\xA9 \xE2\x95\x90", "caf\xC3\xA9 \xE2\x95\x90"},
            {"bad \xFF\xC3 end", "bad \xEF\xBF\xBD\xEF\xBF\xBD end"},
            {"cut \xE2\x95", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
            {"</failure><x>", "&lt;/failure&gt;&lt;x&gt;"},
        },
        [](const auto& row) { EXPECT_EQ(grade::markup_escaped(row.input), row.expected); });
}

TEST(SignalWords, NameTheSignalAndItsMeaning) {
    for_each_row<int, std::string>(
        {
            {11, "SIGSEGV: a bad memory access"},
            {6, "SIGABRT: the program aborted, as an uncaught exception or a failed assert does"},
            {8, "SIGFPE: an arithmetic fault, such as a division by zero"},
            {24, "SIGXCPU: its processor time ran out"},
            {10, "SIGUSR1"},
        },
        [](const auto& row) { EXPECT_EQ(grade::signal_words(row.input), row.expected); });
}

}  // namespace
