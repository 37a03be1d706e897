// A folder of the paths a file of a program's own must not be written through, for the tables
// of path cases.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

// In `dir`: `victim` and `sub/victim` (files that hold "keep me\n"), `link` (a link to victim),
// `dangling` (a link to the missing `nowhere`), `sub/`, `sublink` (a link to sub/), `dir/` (an
// empty folder), `fifo` (a FIFO with no reader).
inline void make_path_cases(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::ofstream(dir / "victim") << "keep me\n";
    fs::create_symlink(dir / "victim", dir / "link");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    fs::create_directory(dir / "sub");
    std::ofstream(dir / "sub" / "victim") << "keep me\n";
    fs::create_directory_symlink(dir / "sub", dir / "sublink");
    fs::create_directory(dir / "dir");
    ::mkfifo((dir / "fifo").c_str(), 0600);
}
