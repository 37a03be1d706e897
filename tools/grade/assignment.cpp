/*
 * Reads a teacher's folders into the values that grading works on. read_assignment lists the
 * reference's sources through source_files, settles the program's name from them and gives the
 * text of cases.txt to parse_cases; read_class lists the students' folders on its own. The faults
 * these functions look for come back as nullopt with a sentence in `why`, which is left as it was
 * on success. Both lists of files and folders are sorted, so that the order does not depend on the
 * file system. No state is kept between calls.
 */
#include "assignment.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include "keyboard/key_list.hpp"

namespace grade {

namespace fs = std::filesystem;

namespace {

std::string trimmed(const std::string& s) {
    // '\r' counts as a blank because getline leaves it at the end of a line that ends in CR LF.
    const char* blanks = " \t\r";
    std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    // The last non-blank exists, since a first one was found: "  a b " has them at 2 and 4, so 3
    // characters are kept.
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// A case's name is a screen file's name: letters, digits, '_', '-' and '.', a letter or digit
// first.
bool good_case_name(const std::string& name) {
    // isalnum is undefined for a negative char, hence the casts. With no '/' admitted, a name
    // stays a single file name when screen_of joins it to the screens folder.
    if (name.empty() || name.size() > 64 || !std::isalnum(static_cast<unsigned char>(name[0])))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
}

bool is_source(const fs::path& p) {
    const std::string e = p.extension().string();
    return e == ".cpp" || e == ".hpp" || e == ".h";
}

}  // namespace

std::optional<std::vector<Case>> parse_cases(const std::string& text, std::string& why) {
    std::vector<Case> cases;
    std::set<std::string> names;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank and comment lines are skipped, so that a message gives the line
        // number an editor shows.
        ++number;
        const std::string at = "line " + std::to_string(number) + ": ";
        if (std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        line = trimmed(line);
        if (line.empty()) continue;
        // The first colon divides the line, so the keys may hold more of them: "a: b:c" is the
        // case "a" with the keys "b:c".
        std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            why = at + "not 'CASE: KEYS'";
            return std::nullopt;
        }
        Case c;
        c.name = trimmed(line.substr(0, colon));
        c.keys = trimmed(line.substr(colon + 1));
        const std::string mark = "[screen]";
        // Comment and blanks are gone by now, so the mark is found at the very end: "quit: <F1>
        // [screen] # x" leaves the keys "<F1>" and sets screen_only.
        if (c.keys.size() >= mark.size() &&
            c.keys.compare(c.keys.size() - mark.size(), mark.size(), mark) == 0) {
            c.screen_only = true;
            c.keys = trimmed(c.keys.substr(0, c.keys.size() - mark.size()));
        }
        if (!good_case_name(c.name)) {
            why = at + "'" + c.name +
                  "' cannot name a case (letters, digits, '_', '-' and '.', a letter or digit "
                  "first)";
            return std::nullopt;
        }
        // Two cases of one name would share one screen file.
        if (!names.insert(c.name).second) {
            why = at + "the case '" + c.name + "' comes twice";
            return std::nullopt;
        }
        std::string bad;
        // Parsed only to report a bad key with its line; the case keeps the text, which the
        // program later gets as its --keys.
        if (!textscreen::keyboard::parse_key_list(c.keys, &bad)) {
            why = at + "'" + bad + "' is no key";
            return std::nullopt;
        }
        cases.push_back(std::move(c));
    }
    if (cases.empty()) {
        why = "no cases";
        return std::nullopt;
    }
    return cases;
}

std::vector<fs::path> source_files(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // Only the folder's own level is read. With `ec` given, a folder that cannot be opened yields
    // an empty list and no exception.
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        // is_regular_file follows a link, so links need their own test to be left out.
        if (e.is_regular_file() && !e.is_symlink() && is_source(e.path()))
            files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<Assignment> read_assignment(const fs::path& folder, std::string& why) {
    Assignment a;
    a.folder = folder;
    const fs::path reference = folder / "reference";
    if (!fs::is_directory(reference)) {
        why = reference.string() + ": no such folder (the reference solution, NAME.cpp)";
        return std::nullopt;
    }
    a.reference_sources = source_files(reference);
    // NAME is the one .cpp that holds "namespace STEM", or the only .cpp.
    std::vector<std::string> named, all;
    for (const fs::path& p : a.reference_sources) {
        if (p.extension() != ".cpp") continue;
        const std::string stem = p.stem().string();
        all.push_back(stem);
        std::ifstream in(p);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find("namespace " + stem) != std::string::npos) named.push_back(stem);
    }
    // A single .cpp gives the name whatever it holds. Among several, exactly one must hold
    // "namespace" and its own stem: life.cpp with "namespace life" beside a board.cpp without
    // "namespace board" gives "life".
    if (all.size() == 1) {
        a.name = all[0];
    } else if (named.size() == 1) {
        a.name = named[0];
    } else {
        why = reference.string() +
              (all.empty() ? ": no .cpp file"
                           : ": cannot tell the program's NAME.cpp (one file that holds "
                             "'namespace NAME')");
        return std::nullopt;
    }
    const fs::path cases_file = folder / "cases.txt";
    std::ifstream in(cases_file);
    if (!in) {
        why = cases_file.string() + ": cannot be read";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string fault;
    std::optional<std::vector<Case>> cases = parse_cases(text.str(), fault);
    if (!cases) {
        why = cases_file.string() + ": " + fault;
        return std::nullopt;
    }
    a.cases = std::move(*cases);
    return a;
}

std::optional<std::vector<Student>> read_class(const fs::path& folder, const fs::path& skip,
                                               std::string& why) {
    if (!fs::is_directory(folder)) {
        why = folder.string() + ": no such folder";
        return std::nullopt;
    }
    std::error_code ec;
    // Both sides are made canonical so that the report's folder is recognised however its path is
    // written; the weak form also accepts a path that does not exist yet.
    const fs::path skipped = fs::weakly_canonical(skip, ec);
    std::vector<Student> students;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        if (!e.is_directory() || e.is_symlink()) continue;
        if (fs::weakly_canonical(e.path(), ec) == skipped) continue;
        const std::string name = e.path().filename().string();
        if (name.starts_with(".")) continue;
        students.push_back({name, e.path()});
    }
    std::sort(students.begin(), students.end(),
              [](const Student& a, const Student& b) { return a.name < b.name; });
    if (students.empty()) {
        why = folder.string() + ": no student's folder in it";
        return std::nullopt;
    }
    return students;
}

}  // namespace grade
