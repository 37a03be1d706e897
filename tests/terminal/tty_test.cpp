// The terminal layer's signals and descriptors, in process.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "pty_output.hpp"
#include "terminal/tty.hpp"

using namespace textscreen::terminal;

namespace {

int open_descriptors() {
    int n = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    while (readdir(dir))
        ++n;
    closedir(dir);
    return n;
}

// However often the terminal layer starts, it holds one wake-up pipe, numbered above the
// standard streams.
TEST(Tty, EveryStartSharesOneWakeUpPipe) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    tty::start(fds[0], fds[1]);
    int after_first = open_descriptors();
    for (int i = 0; i < 5; ++i)
        tty::start(fds[0], fds[1]);
    EXPECT_EQ(open_descriptors(), after_first);
    EXPECT_GT(tty::wake_fd(), STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
}

// After a stop with Ctrl+Z and the return, the handler of the next stop is armed as before: all
// signals blocked while it runs, on the alternate stack, and a wake-up for the repaint.
TEST(Tty, AStopAndItsReturnLeaveTheStopHandlerAsItWas) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::fflush(nullptr);  // nothing buffered is written twice
    pid_t child = fork();
    if (child == 0) {
        // A group of its own, whose parent is outside it: the stop is not discarded.
        setpgid(0, 0);
        tty::start(fds[0], fds[1]);
        tty::take_wake_ups();
        raise(SIGTSTP);  // stops here until the test continues it
        struct sigaction now {};
        sigaction(SIGTSTP, nullptr, &now);
        bool as_before = now.sa_handler != SIG_DFL && (now.sa_flags & SA_ONSTACK) &&
                         sigismember(&now.sa_mask, SIGTERM) && sigismember(&now.sa_mask, SIGWINCH);
        _exit(!as_before ? 2 : tty::take_wake_ups() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    // Under valgrind the stop itself may not happen; the handler runs all the same.
    if (WIFSTOPPED(status)) {
        kill(child, SIGCONT);
        ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: armed otherwise, 3: no wake-up";
    close(fds[0]);
    close(fds[1]);
}

// A terminal left non-blocking that reads slowly gets every byte of a frame and of the last
// picture with the restore: the writer waits for it. The reader starts only after far more than
// the terminal holds has been offered to it.
TEST(Tty, ANonBlockingTerminalThatReadsSlowlyGetsEveryByte) {
    const std::string picture(1 << 20, 'x');
    const std::string restore = "\x1b[0m\x1b[1;1H\x1b[?25h";
    for (bool last_picture : {false, true}) {
        SCOPED_TRACE(last_picture ? "the last picture and the restore" : "a frame");
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios raw{};
        ASSERT_EQ(tcgetattr(slave, &raw), 0);
        cfmakeraw(&raw);
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
        std::fflush(nullptr);  // nothing buffered is written twice
        pid_t child = fork();
        if (child == 0) {
            close(master);
            fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
            tty::start(slave, slave);
            bool written = false;
            if (last_picture) {
                written = tty::set_restore_sequence(restore) && tty::hand_back(picture);
            } else {
                written = bool(tty::write_frame(slave, picture));
            }
            _exit(written ? 0 : 1);
        }
        close(slave);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::string got;
        if (!read_pty_to_end(master, got)) kill(child, SIGKILL);
        close(master);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write failed";
        std::string want = picture + (last_picture ? restore : "");
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want) << "the bytes differ";
    }
}

// A restore sequence longer than a handler can keep is refused whole, never cut.
TEST(Tty, ARestoreSequenceTooLongIsRefusedNotCut) {
    EXPECT_TRUE(tty::set_restore_sequence(std::string(tty::max_restore_length, 'r')));
    EXPECT_FALSE(tty::set_restore_sequence(std::string(tty::max_restore_length + 1, 'r')));
    tty::set_restore_sequence("");
}

}  // namespace
