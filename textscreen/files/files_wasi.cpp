// The files of a WASI instance (the editor's check of a case, wasm32-wasip1): only its reading of
// a screen file, from the folder its host gives it, which holds no links, FIFOs or devices.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/files.hpp"

namespace textscreen::files {

Result<std::string> read_regular_file(const std::string& path, std::size_t limit) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return Error{errno, {}};
    struct stat st {};
    std::string text;
    Result<std::string> result = text;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result = Error{errno ? errno : EISDIR, {}};
    } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
        result = Error{EFBIG, "Larger than " + size_words(limit)};
    } else {
        text.resize(static_cast<std::size_t>(st.st_size));
        ssize_t n = ::read(fd, text.data(), text.size());
        if (n < 0)
            result = Error{errno, {}};
        else
            result = text.substr(0, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return result;
}

}  // namespace textscreen::files
