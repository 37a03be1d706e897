#include "files/files.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace textscreen::files {

namespace {

// Opened for writing without waiting: a FIFO without a reader fails at once (ENXIO) rather than
// hang, one with a reader or a device is seen for what it is before a byte goes to it.
constexpr int write_flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The folder that holds the path's last name, opened (O_PATH) with no symbolic link followed
// anywhere on the way, and that last name. -1 with errno (ELOOP for a link) where it cannot be.
int open_folder_fd(const std::string& path, std::string& last, LinkCheck how) {
    std::size_t slash = path.rfind('/');
    last = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : path.substr(0, slash);
    constexpr int folder_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    if (how == LinkCheck::best) {
#ifdef SYS_openat2
        open_how h{};
        h.flags = folder_flags;
        h.resolve = RESOLVE_NO_SYMLINKS;
        long fd = ::syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &h, sizeof h);
        // A kernel before 5.6, or a sandbox that forbids the call: the walk below.
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
#endif
    }
    // One folder at a time, none through a link.
    int here = ::open(folder.front() == '/' ? "/" : ".", folder_flags);
    for (std::size_t at = 0; here >= 0 && at < folder.size();) {
        std::size_t end = folder.find('/', at);
        if (end == std::string::npos) end = folder.size();
        std::string part = folder.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        int next = ::openat(here, part.c_str(), folder_flags | O_NOFOLLOW);
        int saved = errno;
        if (next < 0) {
            // O_PATH opens a link itself, and O_DIRECTORY then fails: say it is a link.
            struct stat st {};
            if (::fstatat(here, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode)) {
                saved = ELOOP;
            }
        }
        ::close(here);
        errno = saved;
        here = next;
    }
    return here;
}

// That folder moved above the standard streams, or why it cannot be had.
Result<int> open_folder(const std::string& path, std::string& last, LinkCheck how) {
    int fd = open_folder_fd(path, last, how);
    if (fd < 0) {
        if (errno == ELOOP) return Error{ELOOP, "A symbolic link in the path"};
        return Error{errno, {}};
    }
    return above_standard_streams(fd);
}

// The file systems whose files the kernel makes up as they are read and written (its settings,
// its processes, its devices' attributes): "regular" files that are no place for a picture or a
// trace. Two of them have no name in <linux/magic.h>.
constexpr unsigned long configfs_magic = 0x62656570;
constexpr unsigned long fusectl_magic = 0x65735543;

struct KernelFileSystem {
    unsigned long magic;
    const char* name;
};
constexpr KernelFileSystem kernel_file_systems[] = {
    {PROC_SUPER_MAGIC, "proc"},
    {SYSFS_MAGIC, "sysfs"},
    {DEBUGFS_MAGIC, "debugfs"},
    {TRACEFS_MAGIC, "tracefs"},
    {SECURITYFS_MAGIC, "securityfs"},
    {CGROUP_SUPER_MAGIC, "cgroup"},
    {CGROUP2_SUPER_MAGIC, "cgroup2"},
    {configfs_magic, "configfs"},
    {BPF_FS_MAGIC, "bpf"},
    {PSTOREFS_MAGIC, "pstore"},
    {EFIVARFS_MAGIC, "efivarfs"},
    {SELINUX_MAGIC, "selinuxfs"},
    {SMACK_MAGIC, "smackfs"},
    {AAFS_MAGIC, "apparmorfs"},
    {BINFMTFS_MAGIC, "binfmt_misc"},
    {fusectl_magic, "fusectl"},
    {RDTGROUP_SUPER_MAGIC, "resctrl"},
    {NSFS_MAGIC, "nsfs"},
    {XENFS_SUPER_MAGIC, "xenfs"},
    {OPENPROM_SUPER_MAGIC, "openpromfs"},
};

// The name of the kernel's file system that holds `fd`, or nullptr.
const char* kernel_file_system(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return nullptr;
    for (const KernelFileSystem& k : kernel_file_systems) {
        if (static_cast<unsigned long>(fs.f_type) == k.magic) return k.name;
    }
    return nullptr;
}

void close_kept(int fd) {
    if (fd >= 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
    }
}

// The file opened for writing in its folder, or why not: `out.created` says whether it is new.
Result<int> open_in_folder(OutputFile& out, mode_t mode) {
    // Created where missing (and known to be new), else opened as it is; the name itself never
    // a link.
    const char* name = out.name.c_str();
    int fd = ::openat(out.folder, name, write_flags | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    out.created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::openat(out.folder, name, write_flags | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ELOOP) return Error{ELOOP, "A symbolic link"};
        if (errno == ENXIO) return Error{ENXIO, "Not a regular file"};
        return Error{errno, {}};
    }
    return fd;
}

// Nothing where `fd` is a regular file of a disk's, else why it is no place to write.
Result<void> check_regular(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Error{errno, {}};
    if (S_ISDIR(st.st_mode)) return Error{EISDIR, {}};
    if (!S_ISREG(st.st_mode)) return Error{0, "Not a regular file"};
    if (const char* kernel = kernel_file_system(fd)) {
        return Error{0, std::string("A file of the kernel's (") + kernel + "), not a regular file"};
    }
    return {};
}

}  // namespace

Result<int> above_standard_streams(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    int saved = errno;
    ::close(fd);
    if (moved < 0) return Error{saved, {}};
    return moved;
}

Result<OutputFile> open_output_file(const std::string& path, mode_t mode, LinkCheck how) {
    if (path.empty()) return Error{ENOENT, {}};
    OutputFile out;
    auto refuse = [&out](Error error) {
        close_kept(out.fd);
        close_kept(out.folder);
        return error;
    };
    Result<int> folder = open_folder(path, out.name, how);
    if (!folder) return folder.error();
    out.folder = *folder;
    if (out.name.empty() || out.name == "." || out.name == "..") return refuse(Error{EISDIR, {}});
    Result<int> fd = open_in_folder(out, mode);
    if (!fd) return refuse(fd.error());
    out.fd = *fd;
    if (Result<void> regular = check_regular(out.fd); !regular) return refuse(regular.error());
    ::fcntl(out.fd, F_SETFL, ::fcntl(out.fd, F_GETFL) & ~O_NONBLOCK);
    fd = above_standard_streams(out.fd);
    out.fd = -1;  // closed by the move, whether it worked or not
    if (!fd) return refuse(fd.error());
    out.fd = *fd;
    return out;
}

Result<void> remove_output_file(const OutputFile& file) {
    if (file.fd < 0 || file.folder < 0) return Error{EBADF, {}};
    if (!file.created) return Error{EEXIST, "Not made by this open"};
    struct stat opened {
    }, named{};
    if (::fstat(file.fd, &opened) != 0 ||
        ::fstatat(file.folder, file.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        return Error{errno, {}};
    }
    if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
        return Error{0, "Its name is another file's now"};
    }
    if (::unlinkat(file.folder, file.name.c_str(), 0) != 0) return Error{errno, {}};
    return {};
}

void close_output_file(OutputFile& file) {
    close_kept(file.fd);
    close_kept(file.folder);
    file.fd = file.folder = -1;
}

int keep_only_the_file(OutputFile& file) {
    close_kept(file.folder);
    file.folder = -1;
    return file.fd;
}

Result<void> empty_file(int fd) {
    if (::ftruncate(fd, 0) != 0) return Error{errno, {}};
    return {};
}

// Inode numbers are unique only within one device, so both must match. A descriptor that cannot be
// examined counts as different.
bool same_file(int a, int b) {
    struct stat sa {
    }, sb{};
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

Result<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) return Error{EIO, {}};
        if (errno != EAGAIN && errno != EWOULDBLOCK) return Error{errno, {}};
        // Non-blocking and full: wait for room, as long as the reader is there.
        pollfd room{fd, POLLOUT, 0};
        if (::poll(&room, 1, -1) < 0) {
            if (errno == EINTR) continue;
            return Error{errno, {}};
        }
        if (room.revents & POLLNVAL) return Error{EBADF, {}};
        if ((room.revents & (POLLERR | POLLHUP)) && !(room.revents & POLLOUT)) {
            return Error{EIO, {}};
        }
    }
    return {};
}

namespace {

// The rest of an open file to its end, or why not: more than `limit` bytes is refused, so that
// a file that grows past the limit meanwhile is refused too.
Result<std::string> read_to_end(int fd, std::size_t limit) {
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Error{errno, {}};
        if (n == 0) return text;
        if (text.size() + static_cast<std::size_t>(n) > limit) {
            return Error{EFBIG, "Larger than " + size_words(limit)};
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// The whole of the regular file open on `fd`, of at most `limit` bytes, or why not.
Result<std::string> read_open_file(int fd, std::size_t limit) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Error{errno, {}};
    if (S_ISDIR(st.st_mode)) return Error{EISDIR, {}};
    if (!S_ISREG(st.st_mode)) return Error{0, "Not a regular file"};
    if (static_cast<std::uint64_t>(st.st_size) > limit) {
        return Error{EFBIG, "Larger than " + size_words(limit)};
    }
    return read_to_end(fd, limit);
}

}  // namespace

Result<std::string> read_regular_file(const std::string& path, std::size_t limit) {
    int opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0) return Error{errno, {}};
    Result<int> fd = above_standard_streams(opened);
    if (!fd) return fd.error();
    Result<std::string> contents = read_open_file(*fd, limit);
    ::close(*fd);
    return contents;
}

}  // namespace textscreen::files
