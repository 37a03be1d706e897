/*
 * Opens, reads and writes files through raw descriptors, and words sizes, failures and doubtful
 * text for messages. An output path is opened with no symbolic link followed, checked on the open
 * descriptor to be a regular file, switched back to blocking writes and moved clear of the
 * standard streams. Opening does not truncate; emptying the file is a separate call on the
 * descriptor. The helpers pass failures along in errno, so cleanup saves it around close, and the
 * functions that open a path by name turn it into a `why` text.
 */
#include "files/files.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "textscreen/utf8.hpp"

namespace textscreen::files {

namespace {

// Opened for writing without waiting: a FIFO without a reader fails at once (ENXIO) rather than
// hang, one with a reader or a device is seen for what it is before a byte goes to it.
constexpr int write_flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Returns a descriptor, or -1 with errno set. The name must not be empty, since the walk looks at
// its first character.
int open_without_links(const char* name, int flags, mode_t mode, LinkCheck how) {
    if (how == LinkCheck::best) {
#ifdef SYS_openat2
        open_how h{};
        h.flags = static_cast<std::uint64_t>(flags);
        // openat2 refuses a nonzero mode with EINVAL when nothing is to be created.
        h.mode = (flags & O_CREAT) ? mode : 0;
        h.resolve = RESOLVE_NO_SYMLINKS;
        long fd = ::syscall(SYS_openat2, AT_FDCWD, name, &h, sizeof h);
        // A kernel before 5.6, or a sandbox that forbids the call: the walk below.
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
#endif
    }
    // One directory at a time, none through a link; then the file itself, not through a link.
    std::string path(name);
    std::vector<std::string> parts;
    // The bound is <= so that a trailing slash yields an empty last part: "a/b/" gives "a", "b"
    // and "", while "/x" gives "" and "x".
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    int here = ::open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (here < 0) return -1;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        // Empty parts come from a leading or doubled slash and, like ".", stay in the same
        // directory. ".." is opened like a name.
        if (parts[i].empty() || parts[i] == ".") continue;
        int next = ::openat(here, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // O_PATH opens a link itself, and O_DIRECTORY then fails: say it is a link.
            int saved = errno;
            struct stat st {};
            if (::fstatat(here, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode)) {
                saved = ELOOP;
            }
            ::close(here);
            errno = saved;
            return -1;
        }
        ::close(here);
        here = next;
    }
    const std::string& last = parts.back();
    int fd = -1;
    // Such a path can only name a directory, so "out/" gives EISDIR whether or not it exists.
    if (last.empty() || last == "." || last == "..") {
        errno = EISDIR;
    } else {
        fd = ::openat(here, last.c_str(), flags | O_NOFOLLOW, mode);
    }
    // close may overwrite errno, and the caller chooses its next step by EEXIST, ELOOP and ENXIO.
    int saved = errno;
    ::close(here);
    errno = saved;
    return fd;
}

// Looks at the path again after the open has failed, so the answer affects only the wording.
std::string link_reason(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return "A symbolic link";
    return "A symbolic link in the path";
}

}  // namespace

// If standard input was closed, open can return 0; the file then moves to 3 or higher and 0 is
// closed again, so that output meant for a standard stream cannot land in it. A negative fd passes
// through with errno untouched; if the duplication fails, the original is closed and -1 returned.
int above_standard_streams(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    int saved = errno;
    ::close(fd);
    errno = saved;
    return moved;
}

OutputFile open_output_file(const std::string& path, mode_t mode, LinkCheck how) {
    OutputFile out;
    if (path.empty()) {
        out.why = std::strerror(ENOENT);
        return out;
    }
    // Created where missing (and known to be new), else opened as it is.
    int fd = open_without_links(path.c_str(), write_flags | O_CREAT | O_EXCL, mode, how);
    out.created = fd >= 0;
    // In the walk, a link as the last part answers EEXIST to the exclusive create, and this second
    // open then reports ELOOP. The mode is 0 because nothing is created here.
    if (fd < 0 && errno == EEXIST) fd = open_without_links(path.c_str(), write_flags, 0, how);
    if (fd < 0) {
        out.why = errno == ELOOP   ? link_reason(path)
                  : errno == ENXIO ? "Not a regular file"
                                   : std::strerror(errno);
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        out.why = std::strerror(errno);
        ::close(fd);
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.why = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "Not a regular file";
        ::close(fd);
        return out;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    out.fd = above_standard_streams(fd);
    if (out.fd < 0) out.why = std::strerror(errno);
    return out;
}

// The descriptor's offset does not move, so a later write after earlier ones would leave a gap of
// zeros at the start.
bool empty_file(int fd) {
    return ::ftruncate(fd, 0) == 0;
}

// Inode numbers are unique only within one device, so both must match. A descriptor that cannot be
// examined counts as different.
bool same_file(int a, int b) {
    struct stat sa {
    }, sb{};
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Repeats after short writes until nothing is left. On false, errno has the reason and some of the
// bytes may already be written.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            // A write of zero bytes sets no errno, and retrying it could loop forever.
            if (n == 0) errno = EIO;
            return false;
        }
        // Non-blocking and full: wait for room, as long as the reader is there.
        pollfd room{fd, POLLOUT, 0};
        if (::poll(&room, 1, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // poll reports a bad descriptor here, not by failing.
        if (room.revents & POLLNVAL) {
            errno = EBADF;
            return false;
        }
        // With POLLOUT also set, the loop writes again and lets write give the exact error.
        if ((room.revents & (POLLERR | POLLHUP)) && !(room.revents & POLLOUT)) {
            errno = EIO;
            return false;
        }
    }
    return true;
}

std::optional<std::string> read_regular_file(const std::string& path, std::size_t limit,
                                             std::string& why) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang before the type check.
    int fd =
        above_standard_streams(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> contents;
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        why = std::strerror(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        why = "Not a regular file";
    } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
        why = "Larger than " + size_words(limit);
    } else {
        // Read to its end: a file that grows past the limit meanwhile is refused.
        std::string text;
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = std::strerror(errno);
                break;
            }
            if (n == 0) {
                // Set only at end of file, so an error or an excess never returns partial text.
                contents = std::move(text);
                break;
            }
            // The limit itself is allowed: with a limit of 100, 60 bytes and then 40 pass, 60 and
            // then 41 are refused.
            if (text.size() + static_cast<std::size_t>(n) > limit) {
                why = "Larger than " + size_words(limit);
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return contents;
}

// Makes text printable on one line: byte 1Bh becomes \x1b, and a backslash is doubled so that it
// cannot be mistaken for an escape.
std::string shown(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    auto escape = [&](unsigned char b) {
        out += "\\x";
        out += hex[b >> 4];
        out += hex[b & 15];
    };
    for (std::size_t i = 0; i < text.size();) {
        Utf8Character c = decode_utf8(text, i);
        // Length 0 is treated as a byte that does not decode. The C1 controls count too: U+0085,
        // stored as C2 85, becomes \xc2\x85.
        bool control =
            c.length == 0 || c.code_point < 0x20 || (c.code_point >= 0x7F && c.code_point < 0xA0);
        if (text[i] == '\\') {
            out += "\\\\";
        } else if (!control) {
            out.append(text.substr(i, c.length));
        } else {
            for (std::size_t k = 0; k < (c.length == 0 ? 1 : c.length); ++k)
                escape(static_cast<unsigned char>(text[i + k]));
        }
        i += c.length == 0 ? 1 : c.length;
    }
    return out;
}

// Uses the largest unit that divides exactly, so nothing is rounded: 2048 is "2 KB", 1536 stays
// "1536 bytes".
std::string size_words(std::uint64_t bytes) {
    constexpr std::uint64_t kb = 1024, mb = kb * 1024, gb = mb * 1024;
    if (bytes >= gb && bytes % gb == 0) return std::to_string(bytes / gb) + " GB";
    if (bytes >= mb && bytes % mb == 0) return std::to_string(bytes / mb) + " MB";
    if (bytes >= kb && bytes % kb == 0) return std::to_string(bytes / kb) + " KB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace textscreen::files
