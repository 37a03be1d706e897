#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "pty_output.hpp"
#include "table_case.hpp"
#include "terminal/renderer.hpp"
#include "terminal/terminal_environment.hpp"
#include "terminal/terminal_firmware.hpp"

using namespace textscreen;
using textscreen::terminal::TerminalFirmware;

namespace {

// The equipment a terminal reports: a VGA, with a monochrome analog display where the terminal
// is not to show colour.
TEST(TerminalFirmware, ReportsAVgaWhoseDisplayFollowsTheWishForColour) {
    // NO_COLOR (unset: nullptr) and TERM, and what identify_display finds.
    using Case = TableCase<std::pair<const char*, const char*>, DisplayInfo>;
    const DisplayInfo mono{6, 5, 0xB800, 0x3D4, 0, 0, 0};
    const Case cases[] = {{{nullptr, "xterm-256color"}, builtin_display_info},
                          {{"", "xterm"}, builtin_display_info},
                          {{"1", "xterm-256color"}, mono},
                          {{nullptr, "dumb"}, mono}};
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    for_each_row(cases, [&](const Case& k) {
        auto [no_colour, term] = k.input;
        if (no_colour) {
            setenv("NO_COLOR", no_colour, 1);
        } else {
            unsetenv("NO_COLOR");
        }
        setenv("TERM", term, 1);
        TerminalFirmware terminal("test", fds[0], fds[1]);
        install_firmware(terminal);
        reset_state();
        identify_display();
        EXPECT_EQ(display_info, k.expected);
        // Its ports behave as a colour CRT controller.
        terminal.port_out(0x3D4, 0x0F);
        terminal.port_out(0x3D5, 0x55);
        EXPECT_EQ(terminal.port_in(0x3D5), 0x55);
    });
    unsetenv("NO_COLOR");
    reset_state();
    close(fds[0]);
    close(fds[1]);
}

// A lone ESC waits 10 ms on a local terminal, 50 ms over ssh, where a network may split a key's
// sequence.
TEST(TerminalEnvironment, TheEscDelayIsLongerOverSsh) {
    // SSH_CONNECTION and SSH_TTY (unset: nullptr), and the delay in milliseconds.
    using Case = TableCase<std::pair<const char*, const char*>, int>;
    const Case cases[] = {{{nullptr, nullptr}, 10},
                          {{"", ""}, 10},
                          {{"192.0.2.1 50000 192.0.2.2 22", nullptr}, 50},
                          {{nullptr, "/dev/pts/3"}, 50},
                          {{"192.0.2.1 50000 192.0.2.2 22", "/dev/pts/3"}, 50}};
    for_each_row(cases, [](const Case& c) {
        auto set = [](const char* name, const char* value) {
            if (value) {
                setenv(name, value, 1);
            } else {
                unsetenv(name);
            }
        };
        set("SSH_CONNECTION", c.input.first);
        set("SSH_TTY", c.input.second);
        EXPECT_EQ(terminal::esc_delay_ms_from_environment(), c.expected);
    });
    unsetenv("SSH_CONNECTION");
    unsetenv("SSH_TTY");
}

// What the terminal is asked at the start: nothing where TERM says dumb; all but the cursor
// style on the Linux console.
TEST(TerminalEnvironment, TheQueriesFollowTheTerminalType) {
    // TERM (unset: nullptr), and whether the queries go out and the cursor style among them.
    using Case = TableCase<const char*, std::pair<bool, bool>>;
    const Case cases[] = {{nullptr, {true, true}},
                          {"xterm-256color", {true, true}},
                          {"dumb", {false, true}},
                          {"linux", {true, false}},
                          {"linux-16color", {true, false}}};
    const char* saved = std::getenv("TERM");
    std::string term_before = saved ? saved : "";
    for_each_row(cases, [](const Case& c) {
        if (c.input) {
            setenv("TERM", c.input, 1);
        } else {
            unsetenv("TERM");
        }
        EXPECT_EQ(terminal::terminal_answers_queries(), c.expected.first);
        EXPECT_EQ(terminal::cursor_style_answered(), c.expected.second);
    });
    if (saved) {
        setenv("TERM", term_before.c_str(), 1);
    } else {
        unsetenv("TERM");
    }
}

// A program for the bursts: every key's character in cell (0, 0), and a beep for '!'.
void echo_keys() {
    set_text_mode();
    cursor_hidden();
    for (;;) {
        auto character = static_cast<std::uint8_t>(read_key() & 0xFF);
        if (character == '!') beep();
        set_cursor(0, 0);
        write_cell(character);
    }
}

// All that a terminal firmware on an 80x25 pseudo-terminal writes while `echo_keys` reads
// `keys`, all of them waiting from the start, to the end of its input. It runs in a child
// process, which the end of input ends.
std::string output_of_burst(const std::string& keys, std::chrono::microseconds frame_interval) {
    int input[2];
    if (pipe(input) != 0) return "pipe failed";
    if (write(input[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        return "write failed";
    }
    close(input[1]);
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return "openpty failed";
    std::fflush(nullptr);  // nothing buffered is written twice
    pid_t child = fork();
    if (child == 0) {
        close(master);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);  // the line about the end of input
        TerminalFirmware terminal("burst", input[0], slave, frame_interval);
        install_firmware(terminal);
        echo_keys();
        _exit(99);  // the end of input ends it before this
    }
    close(input[0]);
    close(slave);
    std::string out;
    if (!read_pty_to_end(master, out)) kill(child, SIGKILL);
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) return "did not end at the end of input";
    return out;
}

// What the terminal must receive: each picture in turn as the renderer draws it from the one
// before (`characters` in cell (0, 0), the first one the blank screen where `blank_first`), with
// `between` after each but the last, then the restore.
std::string expected_frames(const std::string& characters, std::string_view between,
                            bool blank_first = false) {
    terminal::Renderer renderer(terminal::colour_mode_from_environment(),
                                terminal::erase_uses_background());
    renderer.set_terminal_size(25, 80);
    VideoMemory video;
    video.set_mode();
    video.shape = hidden_cursor;
    std::string out;
    if (blank_first) renderer.frame(video, out);
    video.cursor = {0, 1};
    for (std::size_t i = 0; i < characters.size(); ++i) {
        video.cells[0][0].character = static_cast<std::uint8_t>(characters[i]);
        video.cells[0][0].attribute = 0x0F;
        renderer.frame(video, out);
        if (i + 1 < characters.size()) out += between;
    }
    return out + renderer.restore_sequence(video.cursor);
}

constexpr std::chrono::microseconds kNeverDue = std::chrono::hours(1);

// Keys that wait from the start are answered without a frame each: the terminal gets one
// picture, the final one, when the program waits with no key left.
TEST(TerminalFirmwareBurst, GivesOneFrameWithTheFinalPicture) {
    EXPECT_EQ(output_of_burst("abcdef", kNeverDue), expected_frames("f", ""));
}

// A beep in a burst still sounds, once each, after the picture that precedes it: the program
// beeps on '!' before it writes the '!'.
TEST(TerminalFirmwareBurst, ABeepWritesThePictureUpToItThenBel) {
    EXPECT_EQ(output_of_burst("ab!cd!!ef", kNeverDue), expected_frames("bd!f", "\a"));
}

// A burst longer than the frame interval shows frames while it lasts: with an interval of zero,
// the start screen and a frame for every key.
TEST(TerminalFirmwareBurst, ShowsAFrameWheneverTheFrameIntervalHasPassed) {
    EXPECT_EQ(output_of_burst("abc", std::chrono::microseconds(0)),
              expected_frames("abc", "", true));
}

// What a program gets of `keys` typed while the terminal is 40x10, once it is 80x25: the
// characters of the keys read (each sent by the program on `report`), and the beeps the
// terminal got. It runs in a child process, which the end of input ends.
std::pair<std::string, std::size_t> keys_held_while_too_small(const std::string& keys) {
    int input[2], report[2];
    if (pipe(input) != 0 || pipe(report) != 0) return {"pipe failed", 0};
    if (write(input[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        return {"write failed", 0};
    }
    close(input[1]);
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = 10;
    size.ws_col = 40;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return {"openpty failed", 0};
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(master);
        close(report[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);  // the line about the end of input
        TerminalFirmware terminal("held", input[0], slave);
        install_firmware(terminal);
        set_text_mode();
        for (;;) {
            char character = static_cast<char>(read_key() & 0xFF);
            if (write(report[1], &character, 1) != 1) _exit(98);
        }
    }
    close(slave);
    close(report[1]);
    // Once the program has read all the keys, the terminal grows to 80x25 (the program is not
    // in the terminal's process group: it is told as its own).
    std::string out;
    for (int waited = 0; waited < 10000; ++waited) {
        int unread = 0;
        if (ioctl(input[0], FIONREAD, &unread) != 0 || unread == 0) break;
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 1) > 0) {
            char buffer[4096];
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(input[0]);
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(master, TIOCSWINSZ, &size);
    kill(child, SIGWINCH);
    std::string read;
    std::thread reader([&] {
        char c;
        while (::read(report[0], &c, 1) == 1)
            read += c;
    });
    if (!read_pty_to_end(master, out)) kill(child, SIGKILL);
    reader.join();
    close(report[0]);
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1)
        return {"did not end at the end of input", 0};
    return {read, static_cast<std::size_t>(std::count(out.begin(), out.end(), '\a'))};
}

// While the too-small notice shows, the keys typed are held for the picture up to the 15 of the
// PC's type-ahead buffer; the rest are dropped with a beep, so that what is held never grows.
TEST(TerminalFirmwareTooSmall, HoldsFifteenKeysAndDropsTheRestWithABeep) {
    std::string letters;
    for (int i = 0; i < 20000; ++i)
        letters += static_cast<char>('a' + i % 26);
    // How many keys are typed (the first of `letters`), and how many of them the program reads.
    using Case = TableCase<std::size_t, std::size_t>;
    const Case cases[] = {{3, 3}, {15, 15}, {16, 15}, {20000, 15}};
    for_each_row(cases, [&](const Case& c) {
        auto [read, beeps] = keys_held_while_too_small(letters.substr(0, c.input));
        EXPECT_EQ(read, letters.substr(0, c.expected));
        EXPECT_EQ(beeps > 0, c.input > c.expected) << beeps << " beeps";
        // One beep at most for each read of the input.
        EXPECT_LE(beeps, c.input / 512 + 1);
    });
}

}  // namespace
