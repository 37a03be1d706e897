// What a grading came to: the table on the terminal, the JUnit XML report that CI services and
// classroom autograders read, and one HTML page with each case's screens side by side.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "assignment.hpp"
#include "grading.hpp"

namespace grade {

// Student by case, a verdict a cell; a copy that did not build says so on its row.
std::string verdict_table(const Assignment& a, const std::vector<StudentResult>& results);

// testsuites > a testsuite a student > a testcase a case, each failure with the checker's text.
std::string junit_report(const Assignment& a, const std::vector<StudentResult>& results);

// The page; the pictures it shows are written into `pictures` (a folder beside it, which the page
// names by `pictures_name`).
std::string html_report(const Assignment& a, const std::vector<StudentResult>& results,
                        const std::filesystem::path& pictures, const std::string& pictures_name);

// `s` as XML or HTML text or a value in double quotes: & < > " escaped, control codes other than
// tab and new line left out, and bytes that are not UTF-8 each taken as U+FFFD.
std::string markup_escaped(std::string_view s);

}  // namespace grade
