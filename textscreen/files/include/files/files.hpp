// The files a program or a tool writes of its own (a trace, a picture) and the files it reads
// (a font): opened so that a name can never make it write somewhere else or wait forever, and
// named in messages so that a name can never drive the terminal that shows the message.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textscreen/result.hpp"

namespace textscreen::files {

// On Windows the files are C runtime descriptors over Win32 handles (files_windows.cpp), opened
// by the same rules with the host's calls; the folder is not kept there (-1), and the parts
// marked "Linux only" are not built. Every call that can fail gives back a Result
// (textscreen/result.hpp): the value, or the Error with its errno and its words.

// Linux only. `fd` moved to the lowest free descriptor from 3 up (close-on-exec) and the old one
// closed; `fd` itself where it is already 3 or more, or -1. With standard input, output or error
// closed, a file or pipe opened now would take its number, and what goes to that stream would land
// in it. The error of the move where it fails (`fd` closed all the same).
Result<int> above_standard_streams(int fd);

// A file opened for writing.
struct OutputFile {
    int fd = -1;           // from 3 up, never standard input, output or error; close-on-exec
    int folder = -1;       // the folder it was opened in (O_PATH), from 3 up; close-on-exec
    std::string name;      // its name in that folder
    bool created = false;  // the file did not exist before
};

// How the links of a path are refused: by the kernel (openat2 with RESOLVE_NO_SYMLINKS) where it
// offers that, else by opening the path one directory at a time, each without following a link.
enum class LinkCheck { best, walk };

// Opens `path` for writing: created with `mode` (less the umask) where it is missing. Refused
// where any part of the path is a symbolic link, where it is not a regular file (a directory,
// a FIFO, a device: never waited for, since it is opened without blocking and looked at before
// any write), where it is a file the kernel makes up (on proc, sysfs, debugfs, cgroup ...: a
// setting such as the host's name, written by a write), or where it cannot be opened. The file
// is not emptied: see empty_file. The error's words say why it is refused: "Not a regular file",
// "A symbolic link", "A symbolic link in the path", "Is a directory", ...
Result<OutputFile> open_output_file(const std::string& path, mode_t mode,
                                    LinkCheck how = LinkCheck::best);

// Removes a file that open_output_file created, from the folder it was opened in and only while
// its name there is still that file: a folder of the path renamed or replaced by a link since
// the open never makes it remove another file. An error where it removed nothing.
Result<void> remove_output_file(const OutputFile& file);

// Closes the file and its folder.
void close_output_file(OutputFile& file);

// Closes the folder alone, for a file that is kept for the life of the process and never
// removed; the file's descriptor.
int keep_only_the_file(OutputFile& file);

// Empties a file opened by open_output_file.
Result<void> empty_file(int fd);

// Whether two open files are the same file.
bool same_file(int a, int b);

// Writes all of `bytes`, going on after a signal; where `fd` is non-blocking and full (a
// terminal or a pipe that reads slowly, or that a crashed program left O_NONBLOCK), it waits for
// room with poll, so that nothing is cut short. Allocates nothing, its error included, and is
// async-signal-safe: the terminal's signal handlers write with it.
Result<void> write_all(int fd, std::string_view bytes);

// Linux only. The whole of a regular file of at most `limit` bytes, or the error whose words say
// why not ("No such file or directory", "Is a directory", "Not a regular file", "Larger than
// 64 MB").
Result<std::string> read_regular_file(const std::string& path, std::size_t limit);

// A name or an argument as a message shows it: control characters (C0, DEL, C1) and bytes that
// are not UTF-8 as \xNN, the backslash doubled, every other character as it is.
std::string shown(std::string_view text);

// A number of bytes for a reader: "256 MB", "64 KB", "100 bytes".
std::string size_words(std::uint64_t bytes);

}  // namespace textscreen::files
