// The firmware of the Windows console: the video memory shown in a console screen buffer of
// 80x25 cells, whose attribute is the PC's own byte, keys read as the console's key events with
// their scan codes, the process ended with the console handed back as it was.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>

#include "console/console_keys.hpp"
#include "textscreen/keys.hpp"
#include "textscreen/pc_clock.hpp"
#include "textscreen/vga_firmware.hpp"

namespace textscreen::console {

class ConsoleFirmware : public VgaFirmware {
  public:
    // `name` heads the messages on standard error. Takes the console's input at once (no line
    // editing, no echo, Ctrl+C as a key); the screen is the program's from the first set mode.
    explicit ConsoleFirmware(const char* name);
    ~ConsoleFirmware() override;
    ConsoleFirmware(const ConsoleFirmware&) = delete;
    ConsoleFirmware& operator=(const ConsoleFirmware&) = delete;

    void set_video_mode(std::uint8_t mode) override;
    void teletype(std::uint8_t character, std::uint8_t page) override;
    KeyCode read_key() override;
    TickCount read_tick_count() override;
    // Shows the frame, then sleeps; keys stay in the console's input for the next key read.
    void wait(std::uint32_t microseconds) override;
    [[noreturn]] void terminate(std::uint8_t status) override;

    // Ends the process after a fault of the program itself, with the console handed back.
    [[noreturn]] void fail(const char* why);

    // Hands the console back as it was before the program: its active screen buffer with that
    // buffer's size, window and cursor, the code pages and the input mode. Once only, from any
    // thread (the end, the console's close event, a crash).
    void hand_back();

    // The program's screen buffer, and how many times the screen was written to it: one write
    // for each key read at most.
    HANDLE screen_buffer() const { return screen_; }
    unsigned long screen_writes() const { return screen_writes_; }

  protected:
    // While the program runs without reading a key, the console is brought up to date at least
    // every 1/60 s.
    void after_video_service() override { present_if_due(); }
    // Called when the screen is up to date and no key is waiting, before the wait.
    virtual void before_wait() {}
    // Gives the program's screen buffer its colour table, with the rest of `info` as it is.
    virtual void set_colour_table(HANDLE screen, CONSOLE_SCREEN_BUFFER_INFOEX& info);
    // Ends the process with the status, once the console is handed back.
    [[noreturn]] virtual void exit_process(unsigned status);

  private:
    void set_up_screen();
    void present_if_due();
    // The way out of a runaway program: once it has not asked for a key for a second, a timer
    // turns on the console's own Ctrl+C (processed input), which the control handler meets as
    // CTRL_C_EVENT and ends the program with status 130; a key read turns it off again.
    void reading_keys(bool reading);
    static void CALLBACK interrupt_timer(void* firmware, BOOLEAN);
    // A key that the console delivered as its control signal and that is not read yet.
    std::optional<KeyCode> signalled_key();
    // Whether a key event's code is a key still to read: false for the key event of a Ctrl+C or
    // Ctrl+Break whose signal was read already.
    bool counts_as_key_event(KeyCode code);
    // Brings the console screen up to date: the cells that changed in one write, the cursor.
    void present();
    [[noreturn]] void end(unsigned status, const char* message);

    const char* name_;
    HANDLE input_ = INVALID_HANDLE_VALUE;
    HANDLE user_screen_ = INVALID_HANDLE_VALUE;
    HANDLE screen_ = INVALID_HANDLE_VALUE;
    // Set by the control handler on Ctrl+C and Ctrl+Break, to end the wait for a key.
    HANDLE signal_event_ = nullptr;
    // What the user had, put back at the end.
    DWORD user_input_mode_ = 0;
    UINT user_input_cp_ = 0;
    UINT user_output_cp_ = 0;
    CONSOLE_SCREEN_BUFFER_INFO user_info_{};
    CONSOLE_CURSOR_INFO user_cursor_{};
    bool have_input_ = false;
    bool have_screen_info_ = false;
    std::atomic<bool> handed_back_{false};

    // What the console shows, to write only what changed.
    Screen shown_{};
    bool shown_valid_ = false;
    CursorPosition shown_cursor_{0xFF, 0xFF};
    CursorShape shown_shape_{0xFF, 0xFF};
    bool cursor_was_shown_ = false;
    unsigned long screen_writes_ = 0;

    ConsoleKeys keys_;
    std::deque<KeyCode> pending_;

    HostClock clock_;
    ULONGLONG running_since_ = 0;  // GetTickCount64 of the last frame, key read or wait
    HANDLE interrupt_timer_ = nullptr;
    SRWLOCK interrupt_lock_ = SRWLOCK_INIT;
    std::atomic<bool> interrupt_on_{false};
    // Ctrl+C and Ctrl+Break, which a console delivers as its control signal, as a key event, or
    // as both (Ctrl+C as a signal where its terminal keeps the interrupt character, Wine's on a
    // pty; Ctrl+Break as the signal on Windows' console, as a key event in Wine's window). Each
    // press is one key: read as many times as the larger of its two counts.
    struct SignalledKey {
        KeyCode code;
        std::atomic<unsigned> signals{0};  // counted by the control handler, on its own thread
        unsigned events = 0;               // its key events read
        unsigned delivered = 0;            // read by the program
    };
    SignalledKey signalled_[2] = {{0x2E03 /* Ctrl+C: C's scan code with ETX */},
                                  {keys::ctrl_break}};

    friend BOOL WINAPI console_control_handler(DWORD event);
    friend LONG WINAPI console_crash_filter(EXCEPTION_POINTERS* exception);
    friend void console_abort(int);
};

// The console's control events, as the system calls it on a thread of its own: Ctrl+Break
// becomes a key for the firmware's read (Ctrl+C is already one); the window closed, the user
// logging off or the system shutting down hands the console back before the process ends.
BOOL WINAPI console_control_handler(DWORD event);

// Whether keys can come to a program on this console: standard input is the console itself, or
// the console has a window to type in (shown, or a pseudo console's, whose terminal types into
// it). Wine's console on a terminal has a hidden window and reads the terminal only while
// standard input is the console: with standard input a file or a pipe (`wine keytest.exe <
// README.txt`), no key ever comes.
bool console_has_keys(HANDLE standard_input);

// Runs a program on the console the process has (a new one when started from the desktop);
// never returns. Where no key can come (console_has_keys), says so on standard error and ends
// with status 1 before the screen changes.
[[noreturn]] void run_on_console(const char* name, void (*program)());

}  // namespace textscreen::console
