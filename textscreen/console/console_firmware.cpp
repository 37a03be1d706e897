#include "console/console_firmware.hpp"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "console/console_colours.hpp"
#include "crash/fault_meanings.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/keys.hpp"
#include "textscreen/run_program.hpp"
#include "trace/trace_file.hpp"
#include "trace/tracing_firmware.hpp"

namespace textscreen::console {

namespace {

bool trace_lost = false;

// The console firmware, but that a program that ends well after its trace could not be written
// ends with status 1, as the trace it was asked for is not whole.
class TracedConsoleFirmware : public ConsoleFirmware {
  public:
    using ConsoleFirmware::ConsoleFirmware;
    [[noreturn]] void terminate(std::uint8_t status) override {
        ConsoleFirmware::terminate(status == 0 && trace_lost ? 1 : status);
    }
};

// The firmware whose console the control handler and the crash filter hand back.
std::atomic<ConsoleFirmware*> active_firmware{nullptr};

constexpr COORD screen_size{screen_columns, screen_rows};

HANDLE open_console(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

void write_error(const std::string& line) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// The console's cursor for a shape of scan lines 0 to 7 (mode 3's cursor as the programs set
// it): its height as a share of the cell, and whether it shows. A shape whose end lies above its
// start fills the cell.
CONSOLE_CURSOR_INFO cursor_info(CursorShape shape, bool shown) {
    int start = shape.start & 0x1F;
    int end = shape.end & 0x1F;
    int lines = end >= start ? end - start + 1 : 8;
    DWORD percent = static_cast<DWORD>(std::clamp(lines * 100 / 8, 1, 100));
    return {percent, shown ? TRUE : FALSE};
}

// Window and buffer to 80x25 in an order the console accepts: the window may never be larger
// than the buffer, so it shrinks first.
void size_to_screen(HANDLE screen) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(screen, &info)) {
        SMALL_RECT small{0, 0,
                         static_cast<SHORT>(std::min<int>(info.srWindow.Right - info.srWindow.Left,
                                                          screen_columns - 1)),
                         static_cast<SHORT>(std::min<int>(info.srWindow.Bottom - info.srWindow.Top,
                                                          screen_rows - 1))};
        SetConsoleWindowInfo(screen, TRUE, &small);
    }
    SetConsoleScreenBufferSize(screen, screen_size);
    SMALL_RECT whole{0, 0, screen_columns - 1, screen_rows - 1};
    SetConsoleWindowInfo(screen, TRUE, &whole);
}

// A fault by which a program crashes on Windows: its exception code, its name as Windows gives
// it, and what it means in the words of a crash on the terminal.
struct Fault {
    DWORD code;
    const char* name;
    const char* meaning;
};

// Each by the name of its code and the meaning's name in crash/fault_meanings.hpp.
#define TEXTSCREEN_CONSOLE_FAULT(code, words) \
    { code, #code, crash::meaning::words }
constexpr Fault faults[] = {
    TEXTSCREEN_CONSOLE_FAULT(EXCEPTION_ACCESS_VIOLATION, bad_access),
    TEXTSCREEN_CONSOLE_FAULT(EXCEPTION_IN_PAGE_ERROR, hardware_access),
    TEXTSCREEN_CONSOLE_FAULT(EXCEPTION_DATATYPE_MISALIGNMENT, hardware_access),
    TEXTSCREEN_CONSOLE_FAULT(EXCEPTION_ARRAY_BOUNDS_EXCEEDED, bad_access),
    TEXTSCREEN_CONSOLE_FAULT(EXCEPTION_STACK_OVERFLOW, stack_overflow),
    TEXTSCREEN_CONSOLE_FAULT(EXCEPTION_INT_DIVIDE_BY_ZERO, arithmetic),
    TEXTSCREEN_CONSOLE_FAULT(EXCEPTION_INT_OVERFLOW, arithmetic),
    TEXTSCREEN_CONSOLE_FAULT(EXCEPTION_FLT_DIVIDE_BY_ZERO, arithmetic),
    TEXTSCREEN_CONSOLE_FAULT(EXCEPTION_FLT_INVALID_OPERATION, arithmetic),
    TEXTSCREEN_CONSOLE_FAULT(EXCEPTION_FLT_OVERFLOW, arithmetic),
    TEXTSCREEN_CONSOLE_FAULT(EXCEPTION_FLT_UNDERFLOW, arithmetic),
    TEXTSCREEN_CONSOLE_FAULT(EXCEPTION_FLT_INEXACT_RESULT, arithmetic),
    TEXTSCREEN_CONSOLE_FAULT(EXCEPTION_FLT_DENORMAL_OPERAND, arithmetic),
    TEXTSCREEN_CONSOLE_FAULT(EXCEPTION_FLT_STACK_CHECK, arithmetic),
    TEXTSCREEN_CONSOLE_FAULT(EXCEPTION_ILLEGAL_INSTRUCTION, illegal_instruction),
    TEXTSCREEN_CONSOLE_FAULT(EXCEPTION_PRIV_INSTRUCTION, illegal_instruction),
    TEXTSCREEN_CONSOLE_FAULT(EXCEPTION_BREAKPOINT, trap),
    TEXTSCREEN_CONSOLE_FAULT(EXCEPTION_SINGLE_STEP, trap),
};
#undef TEXTSCREEN_CONSOLE_FAULT

// The line a crash says on standard error, in a buffer of its own (the heap may be what the
// fault broke): "keytest: crashed (EXCEPTION_ACCESS_VIOLATION: a bad memory access)", a fault
// of no row above by its code ("keytest: crashed (exception C0000409)").
struct CrashLine {
    char text[256];
    int size;
};

CrashLine crash_line(const char* name, const char* fault, const char* meaning) {
    CrashLine line{};
    line.size =
        std::snprintf(line.text, sizeof line.text, "%s: crashed (%s: %s)\n", name, fault, meaning);
    line.size = std::clamp(line.size, 0, static_cast<int>(sizeof line.text) - 1);
    return line;
}

CrashLine crash_line(const char* name, DWORD code) {
    for (const Fault& fault : faults) {
        if (fault.code == code) return crash_line(name, fault.name, fault.meaning);
    }
    CrashLine line{};
    line.size = std::snprintf(line.text, sizeof line.text, "%s: crashed (exception %08lX)\n", name,
                              static_cast<unsigned long>(code));
    line.size = std::clamp(line.size, 0, static_cast<int>(sizeof line.text) - 1);
    return line;
}

void write_error(const CrashLine& line) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(err, line.text, static_cast<DWORD>(line.size), &written, nullptr);
}

// The status the C runtime's abort ends a process with.
constexpr UINT aborted_status = 3;

}  // namespace

BOOL WINAPI console_control_handler(DWORD event) {
    ConsoleFirmware* firmware = active_firmware.load();
    switch (event) {
        case CTRL_C_EVENT:
            // Only while the console processes Ctrl+C itself: the program has stopped reading.
            if (firmware && firmware->interrupt_on_.load()) {
                firmware->hand_back();
                write_error(std::string(firmware->name_) +
                            ": stopped with Ctrl+C while it was not reading keys\n");
                ExitProcess(130);
            }
            [[fallthrough]];  // else a key, as every Ctrl+C while the program reads keys
        case CTRL_BREAK_EVENT:
            if (firmware) {
                firmware->signalled_[event == CTRL_C_EVENT ? 0 : 1].signals.fetch_add(1);
                SetEvent(firmware->signal_event_);
            }
            return TRUE;
        default:
            if (firmware) firmware->hand_back();
            return FALSE;
    }
}

// A crash: the console is handed back, one line says what happened, and the process ends at
// once with the exception's code as its status, as Windows ends a process that an exception
// ends: nothing more runs in it (no exit handlers, no destructors; on a full stack they would
// fault again). On a full stack the filter runs in the room that the firmware set aside at its
// start.
LONG WINAPI console_crash_filter(EXCEPTION_POINTERS* exception) {
    ConsoleFirmware* firmware = active_firmware.load();
    if (!firmware) return EXCEPTION_CONTINUE_SEARCH;
    DWORD code = exception->ExceptionRecord->ExceptionCode;
    firmware->hand_back();
    write_error(crash_line(firmware->name_, code));
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;
}

// abort() (std::terminate's end too): no exception but the C runtime's SIGABRT, which ends the
// process with status 3. The console is handed back and the line says so, as on the terminal.
void console_abort(int) {
    if (ConsoleFirmware* firmware = active_firmware.load()) {
        firmware->hand_back();
        write_error(crash_line(firmware->name_, "SIGABRT", crash::meaning::aborted));
    }
    TerminateProcess(GetCurrentProcess(), aborted_status);
}

ConsoleFirmware::ConsoleFirmware(const char* name) : name_(name) {
    input_ = open_console(L"CONIN$");
    user_screen_ = open_console(L"CONOUT$");
    if (input_ == INVALID_HANDLE_VALUE || user_screen_ == INVALID_HANDLE_VALUE) {
        write_error(std::string(name_) + ": no console to run in\n");
        ExitProcess(1);
    }
    have_input_ = GetConsoleMode(input_, &user_input_mode_) != 0;
    user_input_cp_ = GetConsoleCP();
    user_output_cp_ = GetConsoleOutputCP();
    have_screen_info_ = GetConsoleScreenBufferInfo(user_screen_, &user_info_) != 0 &&
                        GetConsoleCursorInfo(user_screen_, &user_cursor_) != 0;
    signal_event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    active_firmware.store(this);
    SetConsoleCtrlHandler(console_control_handler, TRUE);
    SetUnhandledExceptionFilter(console_crash_filter);
    std::signal(SIGABRT, console_abort);
    // Room on the main thread's stack for the crash filter after a stack overflow: the console
    // handed back and the line written take a few kilobytes, more than the guard page leaves.
    ULONG guarantee = 64 * 1024;
    SetThreadStackGuarantee(&guarantee);
    // Every key as a key event: no line editing, no echo, Ctrl+C not a signal, no mouse or
    // window events, the mouse's selection (quick edit) off so that a click does not stop the
    // program.
    SetConsoleMode(input_, ENABLE_EXTENDED_FLAGS);
    running_since_ = GetTickCount64();
    reading_keys(false);
}

void CALLBACK ConsoleFirmware::interrupt_timer(void* firmware, BOOLEAN) {
    auto* self = static_cast<ConsoleFirmware*>(firmware);
    AcquireSRWLockExclusive(&self->interrupt_lock_);
    if (!self->handed_back_.load()) {
        self->interrupt_on_.store(true);
        SetConsoleMode(self->input_, ENABLE_EXTENDED_FLAGS | ENABLE_PROCESSED_INPUT);
    }
    ReleaseSRWLockExclusive(&self->interrupt_lock_);
}

void ConsoleFirmware::reading_keys(bool reading) {
    AcquireSRWLockExclusive(&interrupt_lock_);
    if (interrupt_timer_) {
        DeleteTimerQueueTimer(nullptr, interrupt_timer_, nullptr);
        interrupt_timer_ = nullptr;
    }
    if (interrupt_on_.exchange(false)) SetConsoleMode(input_, ENABLE_EXTENDED_FLAGS);
    if (!reading) {
        CreateTimerQueueTimer(&interrupt_timer_, nullptr, interrupt_timer, this, 1000, 0,
                              WT_EXECUTEONLYONCE);
    }
    ReleaseSRWLockExclusive(&interrupt_lock_);
}

ConsoleFirmware::~ConsoleFirmware() {
    reading_keys(true);
    hand_back();
    ConsoleFirmware* self = this;
    active_firmware.compare_exchange_strong(self, nullptr);
    SetConsoleCtrlHandler(console_control_handler, FALSE);
    if (screen_ != INVALID_HANDLE_VALUE) CloseHandle(screen_);
    CloseHandle(user_screen_);
    CloseHandle(input_);
    if (signal_event_) CloseHandle(signal_event_);
}

void ConsoleFirmware::hand_back() {
    if (handed_back_.exchange(true)) return;
    if (screen_ != INVALID_HANDLE_VALUE) SetConsoleActiveScreenBuffer(user_screen_);
    if (have_screen_info_) {
        // The user's buffer was never written; its size and window are put back all the same,
        // in case the console resized it with the window.
        CONSOLE_SCREEN_BUFFER_INFO now{};
        if (GetConsoleScreenBufferInfo(user_screen_, &now) &&
            (now.dwSize.X != user_info_.dwSize.X || now.dwSize.Y != user_info_.dwSize.Y ||
             now.srWindow.Left != user_info_.srWindow.Left ||
             now.srWindow.Top != user_info_.srWindow.Top ||
             now.srWindow.Right != user_info_.srWindow.Right ||
             now.srWindow.Bottom != user_info_.srWindow.Bottom)) {
            SMALL_RECT corner{0, 0, 0, 0};
            SetConsoleWindowInfo(user_screen_, TRUE, &corner);
            SetConsoleScreenBufferSize(user_screen_, user_info_.dwSize);
            SetConsoleWindowInfo(user_screen_, TRUE, &user_info_.srWindow);
        }
        SetConsoleCursorPosition(user_screen_, user_info_.dwCursorPosition);
        SetConsoleCursorInfo(user_screen_, &user_cursor_);
    }
    if (user_input_cp_) SetConsoleCP(user_input_cp_);
    if (user_output_cp_) SetConsoleOutputCP(user_output_cp_);
    if (have_input_) SetConsoleMode(input_, user_input_mode_);
}

void ConsoleFirmware::set_up_screen() {
    // A screen buffer of the program's own: the user's buffer, its text and its scrollback, stay
    // as they were, and come back at the end.
    screen_ =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen_ == INVALID_HANDLE_VALUE) end(1, "cannot make the console's screen");
    // The VGA's colours in the program's buffer's own colour table, which the console draws it
    // with (Wine's console accepts the call and keeps the colours of its settings). The table
    // goes first: the call also sets the buffer's size and window, which are set after it.
    CONSOLE_SCREEN_BUFFER_INFOEX colours{};
    colours.cbSize = sizeof colours;
    if (GetConsoleScreenBufferInfoEx(screen_, &colours)) {
        constexpr std::array<std::uint32_t, 16> table = vga_colour_table();
        std::copy(table.begin(), table.end(), colours.ColorTable);
        set_colour_table(screen_, colours);
    }
    size_to_screen(screen_);
    // The program's cursor before its buffer shows: hidden until the program sets one.
    CONSOLE_CURSOR_INFO hidden{user_cursor_.dwSize ? user_cursor_.dwSize : 25, FALSE};
    SetConsoleCursorInfo(screen_, &hidden);
    // The user's cursor hidden too (it comes back with the rest): a console may go on drawing
    // the cursor of the buffer that was active, at the user's cursor cell, over the program's
    // screen. Reading the state back waits until the console has taken it.
    if (have_screen_info_) {
        SetConsoleCursorInfo(user_screen_, &hidden);
        CONSOLE_CURSOR_INFO now{};
        GetConsoleCursorInfo(user_screen_, &now);
    }
    SetConsoleActiveScreenBuffer(screen_);
    size_to_screen(screen_);
}

void ConsoleFirmware::set_video_mode(std::uint8_t mode) {
    VgaFirmware::set_video_mode(mode);
    if (screen_ == INVALID_HANDLE_VALUE) set_up_screen();
    shown_valid_ = false;
    shown_cursor_ = {0xFF, 0xFF};
    shown_shape_ = {0xFF, 0xFF};
}

std::optional<KeyCode> ConsoleFirmware::signalled_key() {
    for (SignalledKey& key : signalled_) {
        if (key.signals.load() > key.delivered) {
            ++key.delivered;
            return key.code;
        }
    }
    return std::nullopt;
}

bool ConsoleFirmware::counts_as_key_event(KeyCode code) {
    for (SignalledKey& key : signalled_) {
        if (key.code != code) continue;
        ++key.events;
        if (key.events <= key.delivered) return false;  // its signal came first
        ++key.delivered;
        return true;
    }
    return true;
}

void ConsoleFirmware::present() {
    if (screen_ == INVALID_HANDLE_VALUE) return;
    // The rectangle around the cells that changed, in one write.
    int top = screen_rows, bottom = -1, left = screen_columns, right = -1;
    for (int r = 0; r < screen_rows; ++r) {
        for (int c = 0; c < screen_columns; ++c) {
            if (shown_valid_ && video_.cells[r][c] == shown_[r][c]) continue;
            top = std::min(top, r);
            bottom = std::max(bottom, r);
            left = std::min(left, c);
            right = std::max(right, c);
        }
    }
    if (bottom >= 0) {
        CHAR_INFO cells[screen_rows * screen_columns];
        int width = right - left + 1;
        int height = bottom - top + 1;
        for (int r = 0; r < height; ++r) {
            for (int c = 0; c < width; ++c) {
                const Cell& cell = video_.cells[top + r][left + c];
                CHAR_INFO& out = cells[r * width + c];
                // Code page 437's glyph as its Unicode character (00h a blank), and the
                // attribute byte as the console's: the same bits in the same order, bit 7 the
                // bright background, since a console cell cannot blink.
                out.Char.UnicodeChar = static_cast<WCHAR>(cp437_glyphs[cell.character]);
                out.Attributes = cell.attribute;
            }
        }
        SMALL_RECT region{static_cast<SHORT>(left), static_cast<SHORT>(top),
                          static_cast<SHORT>(right), static_cast<SHORT>(bottom)};
        WriteConsoleOutputW(screen_, cells,
                            COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)},
                            COORD{0, 0}, &region);
        ++screen_writes_;
        running_since_ = GetTickCount64();
        shown_ = video_.cells;
        shown_valid_ = true;
    }
    // A cursor moved off the screen shows nowhere, as in the VGA's picture.
    bool shown = video_.cursor_shown();
    if (!(video_.shape == shown_shape_) || shown != cursor_was_shown_) {
        CONSOLE_CURSOR_INFO info = cursor_info(video_.shape, shown);
        SetConsoleCursorInfo(screen_, &info);
        shown_shape_ = video_.shape;
        cursor_was_shown_ = shown;
    }
    if (!(video_.cursor == shown_cursor_) && on_screen(video_.cursor)) {
        SetConsoleCursorPosition(screen_, COORD{video_.cursor.column, video_.cursor.row});
        shown_cursor_ = video_.cursor;
    }
}

void ConsoleFirmware::present_if_due() {
    // 1/60 s, to the millisecond the tick count gives.
    if (GetTickCount64() - running_since_ < 17) return;
    present();
}

TickCount ConsoleFirmware::read_tick_count() {
    TickCount t = clock_.read_tick_count();
    present_if_due();
    return t;
}

void ConsoleFirmware::wait(std::uint32_t microseconds) {
    present();
    Sleep(static_cast<DWORD>((static_cast<std::uint64_t>(microseconds) + 999) / 1000));
    running_since_ = GetTickCount64();
}

void ConsoleFirmware::teletype(std::uint8_t character, std::uint8_t) {
    if (!video_.teletype(character)) {
        present_if_due();
        return;
    }
    // The bell sounds after the picture that precedes it, as the console sounds it.
    present();
    DWORD written = 0;
    if (screen_ != INVALID_HANDLE_VALUE) WriteConsoleW(screen_, L"\a", 1, &written, nullptr);
}

KeyCode ConsoleFirmware::read_key() {
    present();
    reading_keys(true);
    // The program has its key: the frame interval and the interrupt's second count from now.
    auto got = [this](KeyCode key) {
        running_since_ = GetTickCount64();
        reading_keys(false);
        return key;
    };
    for (;;) {
        if (!pending_.empty()) {
            KeyCode key = pending_.front();
            pending_.pop_front();
            return got(key);
        }
        if (auto key = signalled_key()) return got(*key);
        DWORD count = 0;
        if (!GetNumberOfConsoleInputEvents(input_, &count)) end(1, "cannot read the console");
        if (count == 0) {
            before_wait();
            HANDLE handles[2] = {input_, signal_event_};
            DWORD waited = WaitForMultipleObjects(signal_event_ ? 2 : 1, handles, FALSE, INFINITE);
            if (waited == WAIT_FAILED) end(1, "cannot wait for the console");
            continue;
        }
        INPUT_RECORD record{};
        DWORD read = 0;
        if (!ReadConsoleInputW(input_, &record, 1, &read)) end(1, "cannot read the console");
        if (read == 0 || record.EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
        ConsoleKeyEvent event{k.bKeyDown != 0, k.wVirtualKeyCode, k.wVirtualScanCode,
                              static_cast<char16_t>(k.uChar.UnicodeChar), k.dwControlKeyState};
        WORD repeats = event.down ? std::max<WORD>(k.wRepeatCount, 1) : 1;
        for (WORD i = 0; i < repeats; ++i) {
            auto key = keys_.handle(event);
            if (key && counts_as_key_event(*key)) pending_.push_back(*key);
        }
    }
}

void ConsoleFirmware::end(unsigned status, const char* message) {
    present();
    hand_back();
    if (message) write_error(std::string(name_) + ": " + message + "\n");
    exit_process(status);
    std::abort();  // exit_process never returns
}

void ConsoleFirmware::set_colour_table(HANDLE screen, CONSOLE_SCREEN_BUFFER_INFOEX& info) {
    SetConsoleScreenBufferInfoEx(screen, &info);
}

void ConsoleFirmware::exit_process(unsigned status) {
    ExitProcess(status);
}

void ConsoleFirmware::terminate(std::uint8_t status) {
    end(status, nullptr);
}

void ConsoleFirmware::fail(const char* why) {
    end(failure_status, why);
}

bool console_has_keys(HANDLE standard_input) {
    DWORD mode = 0;
    if (GetConsoleMode(standard_input, &mode)) return true;
    HWND window = GetConsoleWindow();
    if (window == nullptr) return false;
    if (IsWindowVisible(window)) return true;
    // A pseudo console's window is never shown: its terminal types the keys into it.
    wchar_t kind[32] = L"";
    GetClassNameW(window, kind, 32);
    return std::wstring(kind) == L"PseudoConsoleWindow";
}

void run_on_console(const char* name, void (*program)()) {
    if (!console_has_keys(GetStdHandle(STD_INPUT_HANDLE))) {
        write_error(std::string(name) +
                    ": no keys to read: standard input is not the console, and the console has "
                    "no window to type in (keys come from the console, never from a "
                    "redirection)\n");
        ExitProcess(1);
    }
    Result<std::optional<trace::TraceFile>> trace = trace::open_trace(name);
    if (!trace) {
        write_error(trace.why() + "\n");
        ExitProcess(1);
    }
    static TracedConsoleFirmware firmware(name);
    Firmware* front = &firmware;
    if (*trace) {
        // The lines about the trace go to standard error, which is not the program's screen
        // buffer: they show when the console is handed back.
        static trace::TextSink& sink =
            trace::trace_sink(name, **trace, [](const std::string& line, bool lost) {
                if (lost) trace_lost = true;
                write_error(line + "\n");
            });
        // For the life of the process, as the firmware: it ends inside terminate, which writes
        // the trace out before it passes the call on.
        static trace::TracingFirmware tracer(firmware, sink);
        front = &tracer;
    }
    run_program(program, *front, firmware);
}

}  // namespace textscreen::console
