// A program that crashes or fails on the virtual PC, in the snapshot tool's own process: a crash
// says what happened in the line a terminal's program says, then ends the tool by its signal; an
// exception ends the program with the failure's status and its message.
#include <signal.h>

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "snapshot.hpp"
#include "table_case.hpp"

namespace {

int crash_signal = 0;

void crashing_program() {
    raise(crash_signal);
}

void failing_program() {
    throw std::runtime_error("boom \x1b]0;PWNED\a");
}

// `text` as a regular expression that matches it alone.
std::string literally(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("()[]{}.*+?^$|\\").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

TEST(SnapshotCrash, SaysWhatHappenedAndEndsByItsSignal) {
    using Case = TableCase<int, std::string>;
    const Case cases[] = {
        {SIGSEGV, "crasher: crashed (SIGSEGV: a bad memory access)"},
        {SIGBUS, "crasher: crashed (SIGBUS: a memory access the hardware cannot make)"},
        {SIGFPE, "crasher: crashed (SIGFPE: an arithmetic error, such as a division by zero)"},
        {SIGILL, "crasher: crashed (SIGILL: an illegal instruction)"},
        {SIGABRT, "crasher: crashed (SIGABRT: the program aborted)"},
        {SIGTRAP, "crasher: crashed (SIGTRAP: a breakpoint or trap instruction)"},
        {SIGSYS, "crasher: crashed (SIGSYS: a bad system call)"},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for_each_row(cases, [](const Case& c) {
        crash_signal = c.input;
        EXPECT_EXIT(snapshot::take_snapshot({"crasher", crashing_program}, {}),
                    ::testing::KilledBySignal(c.input), literally(c.expected + "\n"));
    });
}

TEST(SnapshotCrash, AnExceptionEndsTheProgramWithTheFailuresStatus) {
    snapshot::Snapshot s = snapshot::take_snapshot({"failer", failing_program}, {});
    EXPECT_TRUE(s.ended);
    EXPECT_EQ(s.status, 70);
    EXPECT_EQ(snapshot::describe(s).front(),
              "failer ended with exit status 70, before any key; it failed: boom \x1b]0;PWNED\a");
}

}  // namespace
