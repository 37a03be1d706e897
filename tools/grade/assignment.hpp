// An assignment and a class, as a teacher's folders hold them.
//
//   ASSIGNMENT/reference/NAME.cpp (and more sources)   the teacher's own solution
//   ASSIGNMENT/cases.txt                               one case a line: "CASE: KEYS [screen]"
//   ASSIGNMENT/screens/CASE.screen                     each case's expected run (grade --screens)
//   CLASS/STUDENT/NAME.cpp (and more sources)          each student's copy
//
// In cases.txt, KEYS is a key list as the snapshot tool's --keys reads it (nothing after the
// colon: the start screen), '#' begins a comment, and " [screen]" at a line's end says that only
// the screen counts, not how the program ended: its screen file holds no status line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace grade {

struct Case {
    std::string name;
    std::string keys;
    bool screen_only = false;
};

struct Assignment {
    std::filesystem::path folder;
    std::string name;  // the program's: NAME.cpp, NAME::run(), NAME-snapshot
    std::vector<std::filesystem::path> reference_sources;
    std::vector<Case> cases;

    std::filesystem::path screen_of(const Case& c) const {
        return folder / "screens" / (c.name + ".screen");
    }
};

// The assignment in `folder`; nullopt with the reason in `why` (the file and line of a fault).
std::optional<Assignment> read_assignment(const std::filesystem::path& folder, std::string& why);

// The cases of a cases.txt's text; nullopt with "line N: ..." in `why`.
std::optional<std::vector<Case>> parse_cases(const std::string& text, std::string& why);

struct Student {
    std::string name;
    std::filesystem::path folder;
};

// The students of a class folder, by name: each folder in it but `skip` (the report's).
std::optional<std::vector<Student>> read_class(const std::filesystem::path& folder,
                                               const std::filesystem::path& skip, std::string& why);

// A copy's sources: its .cpp files, which are compiled, and its headers, which are copied beside
// them; files of any other kind are left out.
std::vector<std::filesystem::path> source_files(const std::filesystem::path& folder);

}  // namespace grade
