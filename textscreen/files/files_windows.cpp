// The files part on the Windows console: the same rules as on Linux (no symbolic link anywhere on
// the path, a regular file only, the file known to be new before it is ever removed), kept with
// Win32 calls. A file is handed on as a C runtime descriptor, so that the callers are the same on
// both hosts.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "files/files.hpp"

namespace textscreen::files {

namespace {

std::wstring wide(const std::string& text) {
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// A Win32 error as the errno (and so the words) the Linux build gives for the same fault.
Error error_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
            return Error{ENOENT, {}};
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return Error{EACCES, {}};
        case ERROR_DISK_FULL:
            return Error{ENOSPC, {}};
        default:
            return Error{EIO, "Windows error " + std::to_string(error)};
    }
}

// Whether an open file or folder is a symbolic link itself. Only that kind of reparse point is
// refused: Wine shows every path under its drive of the Unix tree (Z:\) as a reparse point of its
// own kind, and a mount point or a cloud file is a folder or file where it stands, not a name
// that leads somewhere else. A path that cannot say is taken as no link.
bool is_symbolic_link(HANDLE h) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return false;
    return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           tag.ReparseTag == IO_REPARSE_TAG_SYMLINK;
}

bool under_wine() {
    static const bool wine =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

// A name spelled out in full: the current folder's, "." and ".." resolved, short names long.
std::wstring full_name(const std::wstring& name) {
    DWORD n = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (n == 0) return name;
    std::wstring full(n, L'\0');
    full.resize(GetFullPathNameW(name.c_str(), n, full.data(), nullptr));
    n = GetLongPathNameW(full.c_str(), nullptr, 0);
    if (n == 0) return full;
    std::wstring long_name(n, L'\0');
    long_name.resize(GetLongPathNameW(full.c_str(), long_name.data(), n));
    return long_name;
}

// Whether an open file or folder was reached through a symbolic link of the Unix side. Wine's
// drive of the Unix tree shows such a link as the file or folder it leads to, with no reparse
// point to ask; but Wine names an open file by where the links led (its real path). So under
// Wine a name that Wine names otherwise, both spelled out in full, went through a link. Windows
// itself names an open file otherwise for a mapped drive or a subst drive too, and reports its
// own links as reparse points: there only those are asked.
bool reached_through_link(HANDLE h, const std::wstring& name) {
    if (!under_wine()) return false;
    constexpr DWORD how = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    DWORD n = GetFinalPathNameByHandleW(h, nullptr, 0, how);
    if (n == 0) return false;
    std::wstring opened(n, L'\0');
    opened.resize(GetFinalPathNameByHandleW(h, opened.data(), n, how));
    if (opened.rfind(LR"(\\?\UNC\)", 0) == 0) {
        opened = LR"(\\)" + opened.substr(8);
    } else if (opened.rfind(LR"(\\?\)", 0) == 0) {
        opened = opened.substr(4);
    }
    std::wstring named = full_name(name);
    auto without_end_separator = [](std::wstring& path) {
        if (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    };
    without_end_separator(opened);
    without_end_separator(named);
    return CompareStringOrdinal(opened.data(), static_cast<int>(opened.size()), named.data(),
                                static_cast<int>(named.size()), TRUE) != CSTR_EQUAL;
}

// Whether a folder of the path, from its drive or share on, is a symbolic link: each is opened as
// itself (FILE_FLAG_OPEN_REPARSE_POINT), never through a link.
bool link_in_folders(const std::wstring& path) {
    std::size_t start = 0;
    if (path.size() >= 2 && path[1] == L':') start = 3;  // "C:\"
    if (path.rfind(L"\\\\", 0) == 0) {                   // "\\server\share\"
        start = path.find(L'\\', 2);
        start = start == std::wstring::npos ? path.size() : path.find(L'\\', start + 1);
        if (start == std::wstring::npos) start = path.size();
    }
    for (std::size_t at = path.find_first_of(L"\\/", start); at != std::wstring::npos;
         at = path.find_first_of(L"\\/", at + 1)) {
        if (at == 0 || at <= start) continue;
        std::wstring folder = path.substr(0, at);
        HANDLE h = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;  // the open of the file itself says why
        bool link = is_symbolic_link(h) || reached_through_link(h, folder);
        CloseHandle(h);
        if (link) return true;
    }
    return false;
}

HANDLE handle_of(int fd) {
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

}  // namespace

namespace {

// The file at `name` opened for writing, or why not: created where missing (and known to be new:
// `created`), else opened as it is; the name itself never followed where it is a link. DELETE, so
// that a file made here can be removed again.
Result<HANDLE> open_for_writing(const std::wstring& name, bool& created) {
    constexpr DWORD access = GENERIC_WRITE | DELETE;
    constexpr DWORD share = FILE_SHARE_READ;
    constexpr DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE h = CreateFileW(name.c_str(), access, share, nullptr, CREATE_NEW, flags, nullptr);
    created = h != INVALID_HANDLE_VALUE;
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
        h = CreateFileW(name.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
    }
    if (h != INVALID_HANDLE_VALUE) return h;
    DWORD error = GetLastError();
    // A folder cannot be opened for writing: say what it is.
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return Error{EISDIR, {}};
    }
    return error_of(error);
}

// Nothing where the open file `name` is a regular file on a disk, else why it is no place to write.
Result<void> check_regular(HANDLE h, const std::wstring& name) {
    if (is_symbolic_link(h) || reached_through_link(h, name))
        return Error{ELOOP, "A symbolic link"};
    // A device (NUL, CON, COM1) or a pipe is no place for a trace.
    if (GetFileType(h) != FILE_TYPE_DISK) return Error{0, "Not a regular file"};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return error_of(GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Error{EISDIR, {}};
    return {};
}

}  // namespace

Result<OutputFile> open_output_file(const std::string& path, mode_t mode, LinkCheck how) {
    (void)mode;  // a new file takes its folder's access rules
    (void)how;   // one way here: each folder opened as itself
    if (path.empty()) return Error{ENOENT, {}};
    std::wstring name = wide(path);
    OutputFile out;
    out.name = path;
    if (link_in_folders(name)) return Error{ELOOP, "A symbolic link in the path"};
    Result<HANDLE> h = open_for_writing(name, out.created);
    if (!h) return h.error();
    if (Result<void> regular = check_regular(*h, name); !regular) {
        CloseHandle(*h);
        return regular.error();
    }
    out.fd = _open_osfhandle(reinterpret_cast<intptr_t>(*h), _O_WRONLY | _O_BINARY);
    if (out.fd < 0) {
        Error error{errno, {}};
        CloseHandle(*h);
        return error;
    }
    return out;
}

Result<void> remove_output_file(const OutputFile& file) {
    if (file.fd < 0) return Error{EBADF, {}};
    if (!file.created) return Error{EEXIST, "Not made by this open"};
    // Removed through the handle it was made with: never another file that took its name.
    FILE_DISPOSITION_INFO gone{TRUE};
    if (!SetFileInformationByHandle(handle_of(file.fd), FileDispositionInfo, &gone, sizeof gone)) {
        return error_of(GetLastError());
    }
    return {};
}

void close_output_file(OutputFile& file) {
    if (file.fd >= 0) _close(file.fd);
    file.fd = -1;
}

int keep_only_the_file(OutputFile& file) {
    return file.fd;
}

Result<void> empty_file(int fd) {
    HANDLE h = handle_of(fd);
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(h, start, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) {
        return Error{EIO, {}};
    }
    return {};
}

bool same_file(int a, int b) {
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    HANDLE ha = handle_of(a), hb = handle_of(b);
    if (ha == INVALID_HANDLE_VALUE || hb == INVALID_HANDLE_VALUE) return false;
    // Only files on a disk have an identity; a console or a pipe is never the trace's file.
    if (GetFileType(ha) != FILE_TYPE_DISK || GetFileType(hb) != FILE_TYPE_DISK) return false;
    return GetFileInformationByHandle(ha, &ia) && GetFileInformationByHandle(hb, &ib) &&
           ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

Result<void> write_all(int fd, std::string_view bytes) {
    HANDLE h = handle_of(fd);
    while (!bytes.empty()) {
        DWORD n = 0;
        DWORD asked = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(h, bytes.data(), asked, &n, nullptr) || n == 0) {
            return Error{GetLastError() == ERROR_DISK_FULL ? ENOSPC : EIO, {}};
        }
        bytes.remove_prefix(n);
    }
    return {};
}

}  // namespace textscreen::files
