// The terminal layer's signals and descriptors, in process.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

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
    tty::enter(fds[0], fds[1]);
    int after_first = open_descriptors();
    for (int i = 0; i < 5; ++i)
        tty::enter(fds[0], fds[1]);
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
        tty::enter(fds[0], fds[1]);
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

}  // namespace
