// Real terminals for the tests: an X server of the test's own (Xvfb, on a display number it finds
// free), xterm or kitty on it running a command, keys pressed as X key events (xdotool), and the
// log of a program's output (written by terminal_tap in the terminal) read back through the
// terminal emulator.
//
// Every process started here is stopped by its pid when its object goes, and killed as well when
// the test process ends by a signal or dies: nothing is left behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "emulator.hpp"

namespace real_terminals {

using Millis = std::chrono::milliseconds;
using Env = std::vector<std::pair<std::string, std::string>>;

// A process of the test. `env` is added to the test's own environment (an empty value removes a
// variable); its standard input is /dev/null, its output and error go to `output_fd`, and it
// inherits `inherited_fd` too.
class Child {
  public:
    Child(const std::vector<std::string>& argv, const Env& env, int output_fd,
          int inherited_fd = -1);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // Its exit status (128 + the signal if one ended it), once it has ended within `timeout`.
    std::optional<int> wait(Millis timeout);
    // SIGTERM, then SIGKILL if it has not ended within a few seconds; reaped either way.
    void stop();

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs a short tool to its end and returns what it wrote to standard output; throws
// std::runtime_error when it fails or does not end within `timeout`.
std::string run_tool(const std::vector<std::string>& argv, const Env& env, Millis timeout);

// Waits for `done` with short pauses; false if it still does not hold after `timeout`.
bool wait_for(const std::function<bool()>& done, Millis timeout);

// Xvfb on the first free display number, which the server itself picks (-displayfd).
class XServer {
  public:
    explicit XServer(const std::filesystem::path& dir);
    const std::string& display() const { return display_; }

  private:
    std::optional<Child> server_;
    std::string display_;
};

enum class TerminalKind { xterm, kitty };
const char* name_of(TerminalKind kind);

// An 80x25 terminal window running `command` (through /bin/sh), with the input focus. Its home,
// configuration and runtime folders are the test's own, so no user setting reaches it.
class TerminalWindow {
  public:
    TerminalWindow(TerminalKind kind, const XServer& x, const std::filesystem::path& dir,
                   const std::string& command);
    ~TerminalWindow();
    TerminalWindow(const TerminalWindow&) = delete;
    TerminalWindow& operator=(const TerminalWindow&) = delete;

    // X key events to the focused window, as xdotool's arguments: {"key", "alt+a"}, {"keydown",
    // "Alt_L"}, {"key", "84"} (a key code). xdotool runs to its end: the events are in the
    // server's queue when this returns.
    void press(const std::vector<std::string>& xdotool_arguments);

  private:
    Env x_env_;
    std::optional<Child> terminal_;
};

// A log of what a program wrote to its terminal, as it grows, fed to a terminal emulator of the
// terminal's size.
class TerminalLog {
  public:
    TerminalLog(std::filesystem::path path, int rows, int cols);
    // Reads what the log holds beyond what was read; true if anything came.
    bool pump();
    const std::string& bytes() const { return bytes_; }
    const e2e::Emulator& screen() const { return screen_; }

  private:
    std::filesystem::path path_;
    std::size_t offset_ = 0;
    std::string bytes_;
    e2e::Emulator screen_;
};

}  // namespace real_terminals
