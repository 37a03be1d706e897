// What a child process writes to a pseudo-terminal, read from its master side to the end.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

// Appends to `out` all that comes from `master` until no slave side is left open (EIO); false
// if nothing came for `silence_ms` first (a child that hangs).
inline bool read_pty_to_end(int master, std::string& out, int silence_ms = 10000) {
    char buffer[65536];
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, silence_ms) == 0) return false;
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return true;  // EIO: the child has ended and all it wrote is read
        }
    }
}
