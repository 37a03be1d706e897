// The firmware of a real terminal: the video memory shown on an xterm-compatible terminal, keys
// decoded from its input, the process ended with the terminal handed back.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include "terminal/renderer.hpp"
#include "terminal/timed_decoder.hpp"
#include "textscreen/pc_clock.hpp"
#include "textscreen/vga_firmware.hpp"

namespace textscreen::terminal {

class TerminalFirmware : public VgaFirmware {
  public:
    // The longest a burst of keys goes without a frame: a long paste is seen moving.
    static constexpr std::chrono::microseconds default_frame_interval{1'000'000 / 60};

    // `name` heads the messages on standard error.
    TerminalFirmware(const char* name, int input_fd, int output_fd,
                     std::chrono::microseconds frame_interval = default_frame_interval);

    // How long a program goes without asking for a key before Ctrl+C ends it.
    static constexpr std::chrono::milliseconds interrupt_after{1000};

    void set_video_mode(std::uint8_t mode) override;
    void teletype(std::uint8_t character, std::uint8_t page) override;
    TickCount read_tick_count() override;
    // Shows the frame, then waits, reading the input meanwhile: its keys are queued.
    void wait(std::uint32_t microseconds) override;
    // A VGA with a monochrome analog display where the terminal is not to show colour.
    DisplayCombination read_display_combination() override;
    KeyCode read_key() override;
    [[noreturn]] void terminate(std::uint8_t status) override;

    // Ends the process after a fault of the program itself, with the terminal handed back.
    [[noreturn]] void fail(const char* why);

    // For a process that ends past the firmware (std::exit, quick_exit): the final frame and the
    // hand-back as terminate gives them, the status left as the process ends with it. Does
    // nothing once the firmware has ended the program. Registered with atexit and at_quick_exit.
    void hand_back_at_exit();

  protected:
    // The frame where one is due (present_if_due).
    void after_video_service() override { present_if_due(); }

  private:
    // Presents the frame: brings the terminal up to date (or shows the too-small notice), with
    // the queries still to ask before it and `extra` bytes after the picture, in one write.
    void present(std::string_view extra = {});
    // Puts the terminal's queries, where they are still to ask, at the start of the write.
    void put_queries_first();
    void check_size();
    // After a resize or a return from a stop: the size anew and a full repaint.
    void repaint();
    // Takes the wake-ups that came and tells whether a key is already on its way: decoded, or
    // bytes readable on the input. Never waits.
    bool key_waiting();
    void wait_for_input();
    // While the program runs without reading a key: the frame, once a frame interval has passed
    // since the last one or since the program last had a key or came back from a wait; the input
    // read meanwhile, without waiting.
    void present_if_due();
    // The keys decoded from `from` on: a Ctrl+C among them ends the program once it has not
    // asked for a key for interrupt_after.
    void check_interrupt(std::size_t from);
    // The program goes on after a key read or a wait: the frame interval counts from now.
    void resume();
    // Reads what the terminal sent within `timeout_ms` (-1: until something comes), and no
    // longer than the decoder holds its bytes.
    void read_input(int timeout_ms);
    // Once the terminal has answered the queries: asks for the keyboard modes it offers.
    void take_replies();
    void set_keyboard_modes(std::string set, std::string restore);
    void update_restore_sequence();
    // Writes bytes to the terminal; output that cannot be written ends the program.
    void write_out(std::string_view bytes);
    bool output_lost(int error) const;
    [[noreturn]] void end_on_output_error(int error);
    std::string output_error_line(int error) const;
    // The final frame, the terminal handed back and the lines of the end (`message`, then an
    // output that failed); the status to end with, 74 where the output failed.
    int hand_back(int status, const char* message);
    [[noreturn]] void end(int status, const char* message);

    const char* name_;
    int input_fd_;
    int output_fd_;
    bool output_is_terminal_;
    bool input_is_terminal_;
    int output_error_ = 0;  // the error of a write to the output that failed
    bool ending_ = false;
    bool mode_set_ = false;
    bool too_small_ = false;
    bool notice_shown_ = false;
    bool input_ended_ = false;
    Renderer renderer_;
    std::deque<KeyCode> keys_;
    std::string out_;
    std::chrono::microseconds frame_interval_;
    // Since when the terminal has not been brought up to date because keys were waiting.
    std::optional<std::chrono::steady_clock::time_point> held_since_;
    // Since when the program has run without a frame (the last frame, or its last return from a
    // key read or a wait), and since when it has not asked for a key.
    std::chrono::steady_clock::time_point running_since_;
    std::chrono::steady_clock::time_point last_key_read_;
    bool reading_key_ = false;
    HostClock clock_;

    // The keyboard modes: the queries go out with the first frame; the answer decides what is
    // set, and what puts the terminal back.
    enum class Probe : std::uint8_t { off, to_ask, asked, answered };
    Probe probe_ = Probe::off;
    std::string modes_set_;
    std::string modes_restore_;
    bool ask_style_ = false;
    bool monochrome_ = false;
    // The keys decoded from the input as it comes, with the times it comes at.
    TimedDecoder input_;
};

}  // namespace textscreen::terminal
