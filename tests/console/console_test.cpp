// The console firmware on a real console (Wine's, in the tests): key events put into the
// console's input with WriteConsoleInputW, the programs' run() on the firmware, the cells and
// attributes read back with ReadConsoleOutputW. Prints a line for each check that fails and
// "N passed, N failed" at the end; the exit status is 1 where any failed.
//
// console_tests GOLDEN_DIR: started with no console of its own (as under Wine with no terminal),
// it starts itself again in a new console with no window and passes on that one's status.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console_colours.hpp"
#include "console/console_firmware.hpp"
#include "program_list.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/textscreen.hpp"
#include "virtual/screen_file.hpp"
#include "virtual/virtual_pc.hpp"

using textscreen::virtual_pc::CursorRule;
using textscreen::virtual_pc::describe_differences;
using textscreen::virtual_pc::format_screen;
using textscreen::virtual_pc::read_screen_file;
using textscreen::virtual_pc::VirtualPc;

using namespace textscreen;
using textscreen::console::ConsoleFirmware;

namespace {

int passed = 0;
int failed = 0;

void check(bool ok, const std::string& what, const std::string& detail = {}) {
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("FAILED: %s\n%s%s", what.c_str(), detail.c_str(),
                detail.empty() || detail.back() == '\n' ? "" : "\n");
    std::fflush(stdout);
}

std::string hex(unsigned value, int digits = 4) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

HANDLE open_console(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// The firmware of a test: the wait for a key that was never written ends the run, and so does
// the program's end, as exceptions that the test catches.
struct Waiting {};
struct Ended {
    unsigned status;
};

class TestFirmware : public ConsoleFirmware {
  public:
    TestFirmware() : ConsoleFirmware("console_tests") {}
    KeyCode read_key() override {
        ++key_reads;
        return ConsoleFirmware::read_key();
    }
    int key_reads = 0;
    // The colour table the firmware gave its screen buffer (Wine's console takes the call, and
    // reads back no table).
    std::optional<std::array<COLORREF, 16>> colours;

  protected:
    void set_colour_table(HANDLE screen, CONSOLE_SCREEN_BUFFER_INFOEX& info) override {
        colours.emplace();
        std::copy(std::begin(info.ColorTable), std::end(info.ColorTable), colours->begin());
        ConsoleFirmware::set_colour_table(screen, info);
    }
    void before_wait() override { throw Waiting{}; }
    [[noreturn]] void exit_process(unsigned status) override { throw Ended{status}; }
};

// Key events as the console reports them.
using Events = std::vector<INPUT_RECORD>;

constexpr DWORD numlock = NUMLOCK_ON;

INPUT_RECORD key_event(bool down, WORD vk, WORD scan, wchar_t character, DWORD state,
                       WORD repeats = 1) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& k = record.Event.KeyEvent;
    k.bKeyDown = down ? TRUE : FALSE;
    k.wRepeatCount = repeats;
    k.wVirtualKeyCode = vk;
    k.wVirtualScanCode = scan;
    k.uChar.UnicodeChar = character;
    k.dwControlKeyState = state;
    return record;
}

// A key pressed and released with the modifiers `state` held (their own presses included).
Events tap(WORD vk, WORD scan, wchar_t character, DWORD state = 0) {
    Events events;
    DWORD held = state & NUMLOCK_ON;
    auto modifier = [&](DWORD bit, WORD mvk, WORD mscan, DWORD flags) {
        if (!(state & bit)) return;
        held |= bit;
        events.push_back(key_event(true, mvk, mscan, 0, held | flags));
    };
    modifier(SHIFT_PRESSED, VK_SHIFT, 0x2A, 0);
    modifier(LEFT_CTRL_PRESSED, VK_CONTROL, 0x1D, 0);
    modifier(RIGHT_ALT_PRESSED, VK_MENU, 0x38, ENHANCED_KEY);
    modifier(LEFT_ALT_PRESSED, VK_MENU, 0x38, 0);
    events.push_back(key_event(true, vk, scan, character, state));
    events.push_back(key_event(false, vk, scan, character, state));
    if (state & LEFT_ALT_PRESSED)
        events.push_back(key_event(false, VK_MENU, 0x38, 0, held &= ~LEFT_ALT_PRESSED));
    if (state & RIGHT_ALT_PRESSED)
        events.push_back(
            key_event(false, VK_MENU, 0x38, 0, (held &= ~RIGHT_ALT_PRESSED) | ENHANCED_KEY));
    if (state & LEFT_CTRL_PRESSED)
        events.push_back(key_event(false, VK_CONTROL, 0x1D, 0, held &= ~LEFT_CTRL_PRESSED));
    if (state & SHIFT_PRESSED)
        events.push_back(key_event(false, VK_SHIFT, 0x2A, 0, held &= ~SHIFT_PRESSED));
    return events;
}

// Alt held while the keypad's digits of `number` are typed (NumLock on), then released: as the
// console reports it, with the character on the release of Alt.
Events alt_keypad(const char* number, wchar_t character) {
    constexpr WORD keypad_scans[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    Events events{key_event(true, VK_MENU, 0x38, 0, LEFT_ALT_PRESSED | numlock)};
    for (const char* d = number; *d; ++d) {
        int digit = *d - '0';
        WORD vk = static_cast<WORD>(VK_NUMPAD0 + digit);
        events.push_back(key_event(true, vk, keypad_scans[digit], 0, LEFT_ALT_PRESSED | numlock));
        events.push_back(key_event(false, vk, keypad_scans[digit], 0, LEFT_ALT_PRESSED | numlock));
    }
    events.push_back(key_event(false, VK_MENU, 0x38, character, numlock));
    return events;
}

Events operator+(Events a, const Events& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

HANDLE input() {
    static HANDLE handle = open_console(L"CONIN$");
    return handle;
}

void put_input(const Events& events) {
    FlushConsoleInputBuffer(input());
    DWORD written = 0;
    if (!events.empty()) {
        WriteConsoleInputW(input(), events.data(), static_cast<DWORD>(events.size()), &written);
    }
    check(written == events.size(), "all key events are written into the console's input");
}

// The screen as the console holds it: cells, cursor position and whether the cursor shows.
VideoMemory read_back(HANDLE screen) {
    VideoMemory video;
    CHAR_INFO cells[screen_rows * screen_columns]{};
    SMALL_RECT region{0, 0, screen_columns - 1, screen_rows - 1};
    ReadConsoleOutputW(screen, cells, COORD{screen_columns, screen_rows}, COORD{0, 0}, &region);
    for (int r = 0; r < screen_rows; ++r) {
        for (int c = 0; c < screen_columns; ++c) {
            const CHAR_INFO& cell = cells[r * screen_columns + c];
            auto code = cp437_code_of(cell.Char.UnicodeChar);
            video.cells[r][c] = {code.value_or(0x3F), static_cast<std::uint8_t>(cell.Attributes)};
        }
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen, &info);
    video.cursor = {static_cast<std::uint8_t>(info.dwCursorPosition.Y),
                    static_cast<std::uint8_t>(info.dwCursorPosition.X)};
    CONSOLE_CURSOR_INFO cursor{};
    GetConsoleCursorInfo(screen, &cursor);
    video.shape = cursor.bVisible ? normal_cursor : hidden_cursor;
    return video;
}

// The console as the user had it: buffer, window, cursor, code pages, input mode.
struct ConsoleState {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    CONSOLE_CURSOR_INFO cursor{};
    UINT input_cp = 0;
    UINT output_cp = 0;
    DWORD mode = 0;

    static ConsoleState now() {
        ConsoleState state;
        HANDLE active = open_console(L"CONOUT$");  // the active screen buffer
        GetConsoleScreenBufferInfo(active, &state.info);
        GetConsoleCursorInfo(active, &state.cursor);
        CloseHandle(active);
        state.input_cp = GetConsoleCP();
        state.output_cp = GetConsoleOutputCP();
        GetConsoleMode(input(), &state.mode);
        return state;
    }
    std::string describe() const {
        const SMALL_RECT& w = info.srWindow;
        return "buffer " + std::to_string(info.dwSize.X) + "x" + std::to_string(info.dwSize.Y) +
               " window " + std::to_string(w.Left) + "," + std::to_string(w.Top) + "-" +
               std::to_string(w.Right) + "," + std::to_string(w.Bottom) + " cursor " +
               std::to_string(info.dwCursorPosition.X) + "," +
               std::to_string(info.dwCursorPosition.Y) + " size " + std::to_string(cursor.dwSize) +
               (cursor.bVisible ? " shown" : " hidden") + " code pages " +
               std::to_string(input_cp) + "/" + std::to_string(output_cp) + " input mode " +
               hex(mode) + "\n";
    }
};

// A user's console unlike the program's: a larger buffer scrolled down, a tall cursor
// elsewhere, code page 850, the input edited line by line.
ConsoleState make_user_console() {
    HANDLE user = open_console(L"CONOUT$");
    SMALL_RECT corner{0, 0, 0, 0};
    SetConsoleWindowInfo(user, TRUE, &corner);
    SetConsoleScreenBufferSize(user, COORD{100, 60});
    SMALL_RECT window{0, 10, 89, 39};
    SetConsoleWindowInfo(user, TRUE, &window);
    SetConsoleCursorPosition(user, COORD{7, 12});
    CONSOLE_CURSOR_INFO cursor{50, TRUE};
    SetConsoleCursorInfo(user, &cursor);
    SetConsoleCP(850);
    SetConsoleOutputCP(850);
    SetConsoleMode(input(), ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                ENABLE_INSERT_MODE | ENABLE_EXTENDED_FLAGS);
    CloseHandle(user);
    return ConsoleState::now();
}

bool same(const ConsoleState& a, const ConsoleState& b) {
    const SMALL_RECT& w = a.info.srWindow;
    const SMALL_RECT& v = b.info.srWindow;
    return a.info.dwSize.X == b.info.dwSize.X && a.info.dwSize.Y == b.info.dwSize.Y &&
           w.Left == v.Left && w.Top == v.Top && w.Right == v.Right && w.Bottom == v.Bottom &&
           a.info.dwCursorPosition.X == b.info.dwCursorPosition.X &&
           a.info.dwCursorPosition.Y == b.info.dwCursorPosition.Y &&
           a.cursor.dwSize == b.cursor.dwSize && a.cursor.bVisible == b.cursor.bVisible &&
           a.input_cp == b.input_cp && a.output_cp == b.output_cp && a.mode == b.mode;
}

// What a run on the console came to.
struct Run {
    bool ended = false;
    unsigned status = 0;
    VideoMemory screen;  // as the console showed it when the program waited or ended
    bool window_80x25 = false;
    int key_reads = 0;
    unsigned long writes = 0;
    ULONGLONG ms = 0;       // how long the program ran before it waited or ended
    DWORD cursor_size = 0;  // the console cursor's height, percent of the cell
    std::optional<CONSOLE_CURSOR_INFO> user_cursor;   // the user's buffer's, while the program ran
    std::optional<std::array<COLORREF, 16>> colours;  // the table it gave its screen buffer
    ConsoleState after;                               // the console once the firmware has let it go
};

// The events are typed once the program has started, the console's input taken by the firmware.
Run run_on_console(void (*program)(), const Events& events) {
    Run run;
    HANDLE user = open_console(L"CONOUT$");  // the user's buffer, active before the program's
    {
        TestFirmware firmware;
        put_input(events);
        install_firmware(firmware);
        reset_state();
        ULONGLONG began = GetTickCount64();
        try {
            program();
        } catch (const Waiting&) {
        } catch (const Ended& end) {
            run.ended = true;
            run.status = end.status;
        }
        run.ms = GetTickCount64() - began;
        run.screen = read_back(firmware.screen_buffer());
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(firmware.screen_buffer(), &info);
        run.window_80x25 = info.dwSize.X == 80 && info.dwSize.Y == 25 && info.srWindow.Left == 0 &&
                           info.srWindow.Top == 0 && info.srWindow.Right == 79 &&
                           info.srWindow.Bottom == 24;
        run.key_reads = firmware.key_reads;
        run.writes = firmware.screen_writes();
        CONSOLE_CURSOR_INFO cursor{};
        GetConsoleCursorInfo(firmware.screen_buffer(), &cursor);
        run.cursor_size = cursor.dwSize;
        CONSOLE_CURSOR_INFO user_cursor{};
        if (GetConsoleCursorInfo(user, &user_cursor)) run.user_cursor = user_cursor;
        run.colours = firmware.colours;
    }
    CloseHandle(user);
    run.after = ConsoleState::now();
    return run;
}

// The same program on the virtual PC, with the codes that the events should give.
VideoMemory on_virtual_pc(void (*program)(), std::initializer_list<KeyCode> keys) {
    VirtualPc pc;
    pc.press(keys);
    pc.run(program);
    return pc.video;
}

// What each program shows first: its golden screen.
struct StartScreen {
    const char* program;
    const char* golden;
};
constexpr StartScreen start_screens[] = {
    {"rowcol", "rowcol"},
    {"frame", "frame"},
    {"frameinline", "frame"},
    {"keytest", "keytest_start"},
    {"keymenu", "keymenu_start"},
    {"digitfield", "digitfield_start"},
    {"exercise2", "exercise2"},
    {"exercise3", "exercise3"},
    {"tris", "tris"},
    {"battleship", "battleship"},
    {"grid", "grid"},
};

void start_screens_match_their_golden_screens(const std::string& golden_dir) {
    static_assert(std::size(start_screens) == program_list::all.size());
    for (const StartScreen& s : start_screens) {
        const program_list::Program* program = program_list::find(s.program);
        auto golden = read_screen_file(golden_dir + "/" + s.golden + ".screen");
        check(bool(golden), std::string(s.program) + ": its golden screen reads", golden.why());
        if (!program || !golden) continue;
        ConsoleState user = make_user_console();
        Run run = run_on_console(program->run, {});
        check(!run.ended && run.window_80x25,
              std::string(s.program) + " waits on a screen buffer and window of 80x25");
        std::string differences = describe_differences(*golden, run.screen, CursorRule::exactly);
        check(differences.empty(), std::string(s.program) + ": the console shows " + s.golden,
              differences + format_screen(run.screen));
        // One write, but where drawing the start screen outlasts a frame's time (1/60 s, a loaded
        // machine), the frame that the time asks for.
        check(run.writes <= 2,
              std::string(s.program) + ": its start screen is one console write, or two",
              std::to_string(run.writes) + " writes");
        // No cursor shows but the program's: the user's buffer's is hidden while it runs, since
        // a console may go on drawing it over the program's screen.
        check(run.user_cursor && !run.user_cursor->bVisible,
              std::string(s.program) + ": the user's cursor is hidden while the program runs",
              run.user_cursor ? "shown" : "cannot be read");
        // The VGA's colours in the program's buffer's colour table.
        constexpr auto vga = console::vga_colour_table();
        check(run.colours && std::equal(vga.begin(), vga.end(), run.colours->begin()),
              std::string(s.program) + ": its screen buffer's colour table is the VGA's",
              run.colours
                  ? "blue " + hex((*run.colours)[1], 6) + ", yellow " + hex((*run.colours)[14], 6)
                  : "cannot be read");
        check(same(user, run.after), std::string(s.program) + ": the user's console is back",
              "before: " + user.describe() + "after:  " + run.after.describe());

        // Esc ends every program (keytest after its exit prompt): status 27, console back.
        Run ended =
            run_on_console(program->run, tap(VK_ESCAPE, 0x01, 0x1B) + tap(VK_ESCAPE, 0x01, 0x1B));
        check(ended.ended && ended.status == 27,
              std::string(s.program) + " ends on Esc with status 27",
              "ended " + std::to_string(ended.ended) + " status " + std::to_string(ended.status));
        check(same(user, ended.after),
              std::string(s.program) + ": the user's console is back after its end",
              "before: " + user.describe() + "after:  " + ended.after.describe());
        // exit_program's end: the underline cursor (scan lines 6 and 7 of 8, a quarter of the
        // cell) at (23, 0); the three smallest programs leave theirs hidden where they drew.
        const std::string name = s.program;
        bool direct = name == "rowcol" || name == "frame" || name == "frameinline";
        bool underline = ended.screen.shape.visible() && ended.cursor_size == 25 &&
                         ended.screen.cursor == CursorPosition{23, 0};
        check(direct ? !ended.screen.shape.visible() : underline,
              name + ": the console's cursor at the end is the program's",
              "cursor " + std::to_string(ended.screen.cursor.row) + "," +
                  std::to_string(ended.screen.cursor.column) + " size " +
                  std::to_string(ended.cursor_size) +
                  (ended.screen.shape.visible() ? " shown" : " hidden"));
    }
}

// Key events in, the codes of the basic read out.
struct KeyRow {
    const char* name;
    Events events;
    std::vector<KeyCode> codes;
};

std::vector<KeyRow> key_rows() {
    const wchar_t e_acute = 0x00E9;
    return {
        {"a", tap('A', 0x1E, 'a'), {0x1E61}},
        {"Shift+A", tap('A', 0x1E, 'A', SHIFT_PRESSED), {0x1E41}},
        {"Ctrl+A", tap('A', 0x1E, 0x01, LEFT_CTRL_PRESSED), {0x1E01}},
        {"Alt+A", tap('A', 0x1E, 'a', LEFT_ALT_PRESSED), {0x1E00}},
        {"F1", tap(VK_F1, 0x3B, 0), {0x3B00}},
        {"Shift+F1", tap(VK_F1, 0x3B, 0, SHIFT_PRESSED), {0x5400}},
        {"F10", tap(VK_F10, 0x44, 0), {0x4400}},
        {"F11 and F12, not delivered", tap(VK_F11, 0x57, 0) + tap(VK_F12, 0x58, 0), {}},
        {"Left", tap(VK_LEFT, 0x4B, 0, ENHANCED_KEY), {0x4B00}},
        {"Ctrl+Left", tap(VK_LEFT, 0x4B, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY), {0x7300}},
        {"Alt+Space", tap(VK_SPACE, 0x39, ' ', LEFT_ALT_PRESSED), {0x3920}},
        {"Enter", tap(VK_RETURN, 0x1C, 0x0D), {0x1C0D}},
        {"Ctrl+Enter", tap(VK_RETURN, 0x1C, 0x0A, LEFT_CTRL_PRESSED), {0x1C0A}},
        {"the keypad's Enter", tap(VK_RETURN, 0x1C, 0x0D, ENHANCED_KEY), {0x1C0D}},
        {"Ctrl+C, a key and not a signal", tap('C', 0x2E, 0x03, LEFT_CTRL_PRESSED), {0x2E03}},
        // Wine's console window passes Ctrl+Break as a key event, never as the signal.
        {"Ctrl+Break as a key event",
         tap(VK_CANCEL, 0x46, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY),
         {0x0000}},
        {"Esc", tap(VK_ESCAPE, 0x01, 0x1B), {0x011B}},
        {"Tab, Shift+Tab",
         tap(VK_TAB, 0x0F, 0x09) + tap(VK_TAB, 0x0F, 0x09, SHIFT_PRESSED),
         {0x0F09, 0x0F00}},
        {"BackSpace", tap(VK_BACK, 0x0E, 0x08), {0x0E08}},
        {"keypad 1, NumLock on", tap(VK_NUMPAD1, 0x4F, '1', numlock), {0x4F31}},
        {"keypad 1, NumLock off", tap(VK_END, 0x4F, 0), {0x4F00}},
        // With NumLock on, Windows reports Shift on the keypad as released.
        {"Shift+keypad 1, NumLock on", tap(VK_END, 0x4F, 0, numlock), {0x4F00}},
        {"Shift+keypad 1, NumLock off", tap(VK_END, 0x4F, 0, SHIFT_PRESSED), {0x4F31}},
        {"keypad 5, NumLock off", tap(VK_CLEAR, 0x4C, 0), {}},
        {"keypad . and /, NumLock on",
         tap(VK_DECIMAL, 0x53, '.', numlock) + tap(VK_DIVIDE, 0x35, '/', ENHANCED_KEY | numlock),
         {0x532E, 0x352F}},
        {"the grey End, NumLock on", tap(VK_END, 0x4F, 0, ENHANCED_KEY | numlock), {0x4F00}},
        {"Ctrl+Home on the keypad", tap(VK_HOME, 0x47, 0, LEFT_CTRL_PRESSED), {0x7700}},
        {"Alt+130 on the keypad: é", alt_keypad("130", e_acute), {0x0082}},
        {"Alt+0 on the keypad: nothing", alt_keypad("0", 0), {}},
        {"é typed (Shift+è, Italian layout)", tap(0xBA, 0x1A, e_acute, SHIFT_PRESSED), {0x1A82}},
        {"AltGr+ò: @ (Italian layout)",
         tap(VK_OEM_3, 0x27, '@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED),
         {0x2740}},
        {"a character outside the code page",
         tap('E', 0x12, 0x20AC, RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED),
         {}},
        {"pasted text with no scan code", tap(0, 0, 'x'), {0x0078}},
        {"a key held: its repeat count",
         Events{key_event(true, 'A', 0x1E, 'a', 0, 3), key_event(false, 'A', 0x1E, 'a', 0)},
         {0x1E61, 0x1E61, 0x1E61}},
    };
}

void key_events_give_the_pc_codes() {
    for (const KeyRow& row : key_rows()) {
        std::vector<KeyCode> codes;
        {
            TestFirmware firmware;
            put_input(row.events);
            try {
                for (;;)
                    codes.push_back(firmware.read_key());
            } catch (const Waiting&) {
            }
        }
        std::string got;
        for (KeyCode code : codes)
            got += " " + hex(code);
        std::string wanted;
        for (KeyCode code : row.codes)
            wanted += " " + hex(code);
        check(codes == row.codes, std::string("key ") + row.name,
              "wanted" + wanted + ", got" + got);
    }
    // Events other than keys are passed over.
    Events focus(1);
    focus[0].EventType = FOCUS_EVENT;
    focus[0].Event.FocusEvent.bSetFocus = TRUE;
    TestFirmware firmware;
    put_input(focus + tap('A', 0x1E, 'a'));
    KeyCode code = 0;
    try {
        code = firmware.read_key();
    } catch (const Waiting&) {
    }
    check(code == 0x1E61, "a focus event is passed over", hex(code));
}

// keytest on the console and on the virtual PC, a key at a time: the same screens.
void keytest_shows_the_keys(const std::string& golden_dir) {
    auto keytest = program_list::find("keytest")->run;
    struct Step {
        const char* name;
        Events events;
        KeyCode code;
    };
    const Step steps[] = {
        {"Shift+A", tap('A', 0x1E, 'A', SHIFT_PRESSED), 0x1E41},
        {"a", tap('A', 0x1E, 'a'), 0x1E61},
        {"F1", tap(VK_F1, 0x3B, 0), 0x3B00},
        {"Ctrl+Left", tap(VK_LEFT, 0x4B, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY), 0x7300},
        {"Alt+Space", tap(VK_SPACE, 0x39, ' ', LEFT_ALT_PRESSED), 0x3920},
        {"Ctrl+Enter", tap(VK_RETURN, 0x1C, 0x0A, LEFT_CTRL_PRESSED), 0x1C0A},
        {"keypad 7, NumLock on", tap(VK_NUMPAD7, 0x47, '7', numlock), 0x4737},
        {"keypad 7, NumLock off", tap(VK_HOME, 0x47, 0), 0x4700},
        {"Alt+130", alt_keypad("130", 0x00E9), 0x0082},
        {"Esc", tap(VK_ESCAPE, 0x01, 0x1B), 0x011B},
    };
    unsigned long writes = 0;
    int key_reads = 0;
    for (const Step& step : steps) {
        Run run = run_on_console(keytest, step.events);
        writes += run.writes;
        key_reads += run.key_reads;
        VideoMemory expected = on_virtual_pc(keytest, {step.code});
        std::string differences = describe_differences(expected, run.screen, CursorRule::exactly);
        check(!run.ended && differences.empty(),
              std::string("keytest after ") + step.name + " shows what the PC shows for " +
                  hex(step.code),
              differences + format_screen(run.screen));
        // Besides a write a key read, the frames of the 1/60 s rhythm that a drawing slower
        // than that (a loaded machine) is due.
        const unsigned long rhythm = static_cast<unsigned long>(run.ms / 17);
        check(run.writes <= static_cast<unsigned long>(run.key_reads) + rhythm,
              std::string("keytest after ") + step.name + ": one console write a key at most",
              std::to_string(run.writes) + " writes, " + std::to_string(run.key_reads) +
                  " key reads, in " + std::to_string(run.ms) + " ms");
    }
    std::printf("keytest, each key a run of its own: %lu console writes for %d key reads\n", writes,
                key_reads);
    auto prompt = read_screen_file(golden_dir + "/keytest_exit_prompt.screen");
    const std::string error = prompt.why();
    Run run = run_on_console(keytest, tap(VK_ESCAPE, 0x01, 0x1B));
    check(prompt && describe_differences(*prompt, run.screen, CursorRule::exactly).empty(),
          "keytest after Esc shows its exit prompt",
          error + (prompt ? describe_differences(*prompt, run.screen, CursorRule::exactly) : ""));
    ConsoleState user = make_user_console();
    Run ended = run_on_console(keytest, tap(VK_ESCAPE, 0x01, 0x1B) + tap(VK_RETURN, 0x1C, 0x0D));
    check(ended.ended && ended.status == 13, "keytest ends on Enter at its exit prompt with 13",
          "status " + std::to_string(ended.status));
    check(same(user, ended.after), "keytest: the user's console is back after its end",
          "before: " + user.describe() + "after:  " + ended.after.describe());
}

// keymenu refuses a key with its message and a beep: the console's bell changes no cell.
void a_refused_key_beeps_and_changes_no_cell() {
    auto keymenu = program_list::find("keymenu")->run;
    Run run = run_on_console(keymenu, tap('X', 0x2D, 'x'));
    VideoMemory expected = on_virtual_pc(keymenu, {0x2D78});
    std::string differences = describe_differences(expected, run.screen, CursorRule::exactly);
    check(!run.ended && differences.empty(), "keymenu after x shows its refusal, as the PC",
          differences + format_screen(run.screen));
}

// Ctrl+Break comes as the console's signal: a key of code 0000h, the program not stopped. Where
// the console cannot raise the signal (Wine's with no window), the handler is called as the
// system would call it, on a thread of its own.
DWORD WINAPI raise_ctrl_break(void*) {
    return console::console_control_handler(CTRL_BREAK_EVENT);
}

void ctrl_break_is_a_key() {
    TestFirmware firmware;
    put_input({});
    if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) {
        std::printf(
            "not checked: Ctrl+Break raised by the console itself (this console cannot "
            "raise the signal); the firmware's handler is called instead\n");
        HANDLE thread = CreateThread(nullptr, 0, raise_ctrl_break, nullptr, 0, nullptr);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    KeyCode code = 0xFFFF;
    for (int tries = 0; tries < 100 && code == 0xFFFF; ++tries) {
        try {
            code = firmware.read_key();
        } catch (const Waiting&) {
            Sleep(10);  // the signal comes on a thread of its own
        }
    }
    check(code == 0x0000, "Ctrl+Break reads as 0000h", hex(code));
    bool more = false;
    try {
        firmware.read_key();
        more = true;
    } catch (const Waiting&) {
    }
    check(!more, "one Ctrl+Break is one key");
}

// Ctrl+C and Ctrl+Break as the console delivers them: as its control signal (Ctrl+C so on Wine's
// console on a terminal, whose tty keeps its interrupt character), as a key event, or both for
// one press. Each press reads as one key. The signals are raised by calling the handler on a
// thread of its own, as the system calls it, before the events are read.
DWORD WINAPI raise_ctrl_c(void*) {
    return console::console_control_handler(CTRL_C_EVENT);
}

void signalled_keys_read_once_a_press() {
    const Events ctrl_c = tap('C', 0x2E, 0x03, LEFT_CTRL_PRESSED);
    const Events ctrl_break = tap(VK_CANCEL, 0x46, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY);
    struct Row {
        const char* name;
        std::vector<LPTHREAD_START_ROUTINE> signals;
        Events events;
        std::vector<KeyCode> codes;
    };
    const Row rows[] = {
        {"Ctrl+C as the signal", {raise_ctrl_c}, {}, {0x2E03}},
        {"Ctrl+C twice as the signal", {raise_ctrl_c, raise_ctrl_c}, {}, {0x2E03, 0x2E03}},
        {"Ctrl+C as the signal and its key event", {raise_ctrl_c}, ctrl_c, {0x2E03}},
        {"Ctrl+C twice as key events, the first also as the signal",
         {raise_ctrl_c},
         ctrl_c + ctrl_c,
         {0x2E03, 0x2E03}},
        {"Ctrl+Break as the signal and its key event", {raise_ctrl_break}, ctrl_break, {0x0000}},
        {"Ctrl+C and Ctrl+Break as signals, a key between",
         {raise_ctrl_c, raise_ctrl_break},
         tap('A', 0x1E, 'a'),
         {0x2E03, 0x0000, 0x1E61}},
    };
    for (const Row& row : rows) {
        std::vector<KeyCode> codes;
        {
            TestFirmware firmware;
            put_input(row.events);
            for (LPTHREAD_START_ROUTINE raise : row.signals) {
                HANDLE thread = CreateThread(nullptr, 0, raise, nullptr, 0, nullptr);
                WaitForSingleObject(thread, INFINITE);
                CloseHandle(thread);
            }
            try {
                for (;;)
                    codes.push_back(firmware.read_key());
            } catch (const Waiting&) {
            }
        }
        std::string got, wanted;
        for (KeyCode code : codes)
            got += " " + hex(code);
        for (KeyCode code : row.codes)
            wanted += " " + hex(code);
        check(codes == row.codes, row.name, "wanted" + wanted + ", got" + got);
    }
}

// The window closed while a program waits: the console is handed back at once, before the
// system ends the process (the test calls the handler as the system would).
DWORD WINAPI raise_close(void*) {
    return console::console_control_handler(CTRL_CLOSE_EVENT);
}

void closing_the_window_hands_the_console_back() {
    ConsoleState user = make_user_console();
    TestFirmware firmware;
    firmware.set_video_mode(3);
    try {
        firmware.read_key();
    } catch (const Waiting&) {
    }
    HANDLE thread = CreateThread(nullptr, 0, raise_close, nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    DWORD passed_on = 1;
    GetExitCodeThread(thread, &passed_on);
    CloseHandle(thread);
    ConsoleState after = ConsoleState::now();
    check(passed_on == FALSE, "the close event goes on to the system's handler, which ends us");
    check(same(user, after), "the user's console is back when the window is closed",
          "before: " + user.describe() + "after:  " + after.describe());
}

// The program's end on the paths that are not its own: a fault it throws (handed back by
// run_on_console, status 70), and the crashes (handed back by the unhandled-exception filter,
// which names the fault as the terminal does and ends with the exception's code). Each runs in a
// process of its own on this console, through run_on_console as a program's main does.
void fault_in_program() {
    set_text_mode();
    throw std::runtime_error("a fault of the program");
}

void crash_in_program() {
    set_text_mode();
    write_string("about to crash");
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

void divide_by_zero_in_program() {
    set_text_mode();
    // Both unknown to the compiler: the processor divides.
    volatile int one = 1;
    volatile int zero = 0;
    volatile int quotient = one / zero;
    (void)quotient;
}

// Unknown to the compiler, so that the recursion is neither cut short nor made a loop: each call
// a frame of its own, until the stack is full.
int never_reached = 0;

int fill_the_stack(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth == never_reached) return 0;
    return fill_the_stack(depth + 1) + frame[0];
}

void stack_overflow_in_program() {
    set_text_mode();
    fill_the_stack(1);
}

void abort_in_program() {
    set_text_mode();
    std::abort();
}

void illegal_instruction_in_program() {
    set_text_mode();
    __builtin_trap();
}

// Ends with its first key's character code, as a program's own key ends it.
void end_on_a_key() {
    set_text_mode();
    cursor_hidden();
    exit_program(character_code(read_key()));
}

// Computes for ever without asking for a key.
void compute_for_ever() {
    set_text_mode();
    write_string("computing");
    for (;;)
        Sleep(50);
}

// A program of this test, started in a process of its own by its mode.
struct ChildProgram {
    const char* mode;
    void (*run)();
    const char* name;  // the name its lines on standard error start with
};

const ChildProgram child_programs[] = {
    {"--fault", fault_in_program, "console_tests"},
    {"--crash", crash_in_program, "console_tests"},
    {"--divide", divide_by_zero_in_program, "console_tests"},
    {"--stack-overflow", stack_overflow_in_program, "console_tests"},
    {"--illegal", illegal_instruction_in_program, "console_tests"},
    {"--abort", abort_in_program, "console_tests"},
    {"--end-on-a-key", end_on_a_key, "console_tests"},
    {"--compute", compute_for_ever, "console_tests"},
    {"--keytest", nullptr, "keytest"},
};

// Runs this test's program in `mode`, its standard error in a file: whether it started, its
// status and what it wrote there.
struct ChildRun {
    bool started = false;
    DWORD status = 0;
    std::string errors;
};

// Keys typed into a child's console once its input mode is `mode`: the firmware's own while it
// reads keys (not the user's processed input, which would make Ctrl+C the console's signal
// instead of a key), or with the console's Ctrl+C on, once the program has not asked for a key
// for a second.
struct Typing {
    Events keys;
    DWORD mode = ENABLE_EXTENDED_FLAGS;
};
constexpr DWORD interrupt_on = ENABLE_EXTENDED_FLAGS | ENABLE_PROCESSED_INPUT;

int run_child(const char* mode, DWORD& status, HANDLE input = nullptr, HANDLE error = nullptr,
              const Typing* typing = nullptr) {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring command =
        L"\"" + std::wstring(path) + L"\" " + std::wstring(mode, mode + std::strlen(mode));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Standard input the console's own input unless told otherwise, as when typed at a prompt.
    SetHandleInformation(::input(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input ? input : ::input();
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = error ? error : GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return 0;
    }
    if (typing) {
        // First the program's own mode, then the one to type in.
        for (DWORD wanted : {DWORD{ENABLE_EXTENDED_FLAGS}, typing->mode}) {
            DWORD now = 0;
            for (int tries = 0; tries < 1000 && now != wanted; ++tries) {
                if (WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0) break;
                GetConsoleMode(::input(), &now);
            }
        }
        put_input(typing->keys);
    }
    // A child that hangs is stopped by its handle after a minute.
    if (WaitForSingleObject(process.hProcess, 60'000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 1;
}

ChildRun run_child_saying(const char* mode, HANDLE input = nullptr,
                          const Typing* typing = nullptr) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    std::wstring errors = std::wstring(folder) + L"console_tests_errors.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE error = CreateFileW(errors.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                               &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    ChildRun run;
    run.started = run_child(mode, run.status, input, error, typing);
    run.errors.assign(400, '\0');
    DWORD read = 0;
    SetFilePointer(error, 0, nullptr, FILE_BEGIN);
    ReadFile(error, run.errors.data(), static_cast<DWORD>(run.errors.size()), &read, nullptr);
    run.errors.resize(read);
    CloseHandle(error);
    DeleteFileW(errors.c_str());
    return run;
}

void the_console_is_handed_back_after_a_fault_and_a_crash() {
    struct Row {
        const char* mode;
        const char* name;
        DWORD status;
        const char* line;  // on standard error
    };
    const Row rows[] = {
        {"--fault", "a fault of the program", 70, "console_tests: a fault of the program\n"},
        {"--crash", "a bad memory access", EXCEPTION_ACCESS_VIOLATION,
         "console_tests: crashed (EXCEPTION_ACCESS_VIOLATION: a bad memory access)\n"},
        {"--divide", "a division by zero", EXCEPTION_INT_DIVIDE_BY_ZERO,
         "console_tests: crashed (EXCEPTION_INT_DIVIDE_BY_ZERO: an arithmetic error, such as a "
         "division by zero)\n"},
        {"--stack-overflow", "a stack overflow", EXCEPTION_STACK_OVERFLOW,
         "console_tests: crashed (EXCEPTION_STACK_OVERFLOW: the stack overflowed)\n"},
        {"--illegal", "an illegal instruction", EXCEPTION_ILLEGAL_INSTRUCTION,
         "console_tests: crashed (EXCEPTION_ILLEGAL_INSTRUCTION: an illegal instruction)\n"},
        {"--abort", "an abort", 3, "console_tests: crashed (SIGABRT: the program aborted)\n"},
    };
    for (const Row& row : rows) {
        ConsoleState user = make_user_console();
        ChildRun run = run_child_saying(row.mode);
        ConsoleState after = ConsoleState::now();
        check(run.started, std::string("the program with ") + row.name + " starts");
        check(run.status == row.status && run.errors == row.line,
              std::string("the program ends after ") + row.name + " with its line and status",
              "status " + hex(run.status, 8) + ", standard error: " + run.errors);
        check(same(user, after), std::string("the user's console is back after ") + row.name,
              "before: " + user.describe() + "after:  " + after.describe());
    }
}

// Every end that runs in the process puts the user's cursor back, shown as it was (the
// program hides the user's buffer's cursor while its own screen shows): a program's own key,
// Ctrl+C and Ctrl+Break read as keys, keytest's Esc and Enter, and the console's Ctrl+C that
// stops a program which has not asked for a key for a second (status 130). The window's close, a
// fault and the crashes are checked with the rest of the user's console above.
void the_users_cursor_is_back_after_each_end() {
    struct Row {
        const char* name;
        const char* mode;
        Typing typing;
        DWORD status;
        const char* line = "";  // on standard error
    };
    const Events ctrl_c = tap('C', 0x2E, 0x03, LEFT_CTRL_PRESSED);
    const Row rows[] = {
        {"Esc", "--end-on-a-key", {tap(VK_ESCAPE, 0x01, 0x1B)}, 27},
        {"Ctrl+C, 2E03h", "--end-on-a-key", {ctrl_c}, 3},
        {"Ctrl+Break, 0000h",
         "--end-on-a-key",
         {tap(VK_CANCEL, 0x46, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY)},
         0},
        {"keytest's Esc and Enter",
         "--keytest",
         {tap(VK_ESCAPE, 0x01, 0x1B) + tap(VK_RETURN, 0x1C, 0x0D)},
         13},
        {"Ctrl+C while it computes",
         "--compute",
         {ctrl_c, interrupt_on},
         130,
         "console_tests: stopped with Ctrl+C while it was not reading keys\n"},
    };
    for (const Row& row : rows) {
        ConsoleState user = make_user_console();
        ChildRun run = run_child_saying(row.mode, nullptr, &row.typing);
        FlushConsoleInputBuffer(input());
        ConsoleState after = ConsoleState::now();
        check(
            run.started && run.status == row.status && run.errors == row.line,
            std::string("the program ends on ") + row.name + " with " + std::to_string(row.status),
            "status " + std::to_string(run.status) + ", standard error: " + run.errors);
        check(user.cursor.bVisible && after.cursor.bVisible &&
                  after.cursor.dwSize == user.cursor.dwSize &&
                  after.info.dwCursorPosition.X == user.info.dwCursorPosition.X &&
                  after.info.dwCursorPosition.Y == user.info.dwCursorPosition.Y,
              std::string("the user's cursor shows again where it was after ") + row.name,
              "before: " + user.describe() + "after:  " + after.describe());
    }
}

// Keys come from the console: one with no window, with standard input a file (as `wine
// keytest.exe < README.txt` runs it), has none to deliver. The program says so and ends at once
// instead of waiting for ever. The test's console has no window.
void a_console_with_no_keys_is_refused() {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    std::wstring text = std::wstring(folder) + L"console_tests_input.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE file = CreateFileW(text.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    DWORD written = 0;
    WriteFile(file, "keys\r\n", 6, &written, nullptr);
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    struct Row {
        const char* name;
        HANDLE input;
        bool keys;
    };
    const Row rows[] = {
        {"standard input the console", input(), true},
        {"standard input a file", file, false},
    };
    for (const Row& row : rows) {
        check(console::console_has_keys(row.input) == row.keys,
              std::string("a console with no window and ") + row.name +
                  (row.keys ? " has keys" : " has none"));
    }
    // keytest itself with standard input the file: one line on standard error, status 1.
    ChildRun run = run_child_saying("--keytest", file);
    CloseHandle(file);
    DeleteFileW(text.c_str());
    check(run.started && run.status == 1 && run.errors.find("keytest: no keys to read") == 0,
          "keytest with standard input a file and no window says so and ends with 1",
          "status " + std::to_string(run.status) + ", standard error: " + run.errors);
}

// A forced end (taskkill /F) runs nothing in the process: what it leaves is what the console
// itself does as the process goes. The user's buffer was never written: its text and size are as
// they were, and making it active again brings them back.
void a_forced_end_leaves_the_users_text() {
    ConsoleState user = make_user_console();
    HANDLE screen = open_console(L"CONOUT$");
    const wchar_t marker[] = L"the user's own line";
    DWORD count = 0;
    WriteConsoleOutputCharacterW(screen, marker, 19, COORD{0, 12}, &count);
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(path) + L"\" --keytest";
    SetHandleInformation(input(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input();
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &process) != 0;
    // Killed once its screen shows: the active buffer is no longer the user's.
    bool shown = false;
    for (int tries = 0; started && tries < 200 && !shown; ++tries) {
        HANDLE active = open_console(L"CONOUT$");
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(active, &info);
        CloseHandle(active);
        shown = info.dwSize.X == 80 && info.dwSize.Y == 25;
        if (!shown) Sleep(20);
    }
    if (started) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    SetConsoleActiveScreenBuffer(screen);
    wchar_t text[19]{};
    ReadConsoleOutputCharacterW(screen, text, 19, COORD{0, 12}, &count);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen, &info);
    CloseHandle(screen);
    check(started && shown, "keytest starts and shows its screen before it is killed");
    check(std::wstring(text, 19) == marker && info.dwSize.X == user.info.dwSize.X &&
              info.dwSize.Y == user.info.dwSize.Y,
          "after keytest is killed the user's buffer has its text and size",
          "buffer " + std::to_string(info.dwSize.X) + "x" + std::to_string(info.dwSize.Y));
}

// TEXTMODE_TRACE on the console: keytest's trace of two keys written to a file in `folder` (a
// folder of the Unix tree under Wine's Z:, which must not be taken for a link), and refused
// through a symbolic link: links made on the Unix side (by under_wine.sh: file_link.trace to a
// file, folder_link to a folder), which Wine's Z: shows as the file or folder they lead to, and
// one made by CreateSymbolicLinkW where the system makes one.
void keytest_writes_its_trace(const std::string& folder) {
    std::string windows_link = folder + "\\windows_link.trace";
    std::string target = folder + "\\real\\target.trace";
    bool made = CreateSymbolicLinkA(windows_link.c_str(), target.c_str(), 0) != 0 &&
                GetFileAttributesA(windows_link.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!made) std::printf("not checked: a link made by CreateSymbolicLinkW (none is made here)\n");
    struct Row {
        const char* file;
        DWORD status;
        const char* what;
        bool check = true;
    };
    const Row rows[] = {
        {"console_keytest.trace", 13, "keytest traced to a file under Z: ends on Enter with 13"},
        {"file_link.trace", 1, "a trace named by a Unix link to a file is refused"},
        {"folder_link\\new.trace", 1, "a trace in a Unix link to a folder is refused"},
        {"windows_link.trace", 1, "a trace named by a link of CreateSymbolicLinkW is refused",
         made},
    };
    for (const Row& row : rows) {
        if (!row.check) continue;
        std::string path = folder + "\\" + row.file;
        SetEnvironmentVariableA("TEXTMODE_TRACE", path.c_str());
        put_input(tap('A', 0x1E, 'a') + tap('B', 0x30, 'b') + tap(VK_ESCAPE, 0x01, 0x1B) +
                  tap(VK_RETURN, 0x1C, 0x0D));
        ChildRun run = run_child_saying("--keytest");
        SetEnvironmentVariableA("TEXTMODE_TRACE", nullptr);
        FlushConsoleInputBuffer(input());
        bool said = row.status == 13 || run.errors.find("symbolic link") != std::string::npos;
        check(run.started && run.status == row.status && said, row.what,
              "status " + std::to_string(run.status) + ", standard error: " + run.errors);
    }
    if (made) DeleteFileA(windows_link.c_str());
}

// With no console (Wine with no terminal): the test again, in a console of its own with no
// window, its output passed on.
int run_in_new_console() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(path) + L"\" --in-console " +
                           std::wstring(GetCommandLineW()).substr(0, 0);
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; i < argc; ++i)
        command += L" \"" + std::wstring(argv[i]) + L"\"";
    LocalFree(argv);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // A group of its own: the console signals that the test raises stay in its console.
    SetConsoleCtrlHandler(nullptr, TRUE);
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                        &process)) {
        std::printf("cannot start the test in a console of its own (error %lu)\n", GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 2;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    for (const ChildProgram& child : child_programs) {
        if (argc == 2 && std::string(argv[1]) == child.mode) {
            // Ctrl+C on as for a program started at a prompt (the test's own process group has
            // it off, and passes that on).
            SetConsoleCtrlHandler(nullptr, FALSE);
            console::run_on_console(child.name,
                                    child.run ? child.run : program_list::find(child.name)->run);
        }
    }
    bool in_console = argc > 1 && std::string(argv[1]) == "--in-console";
    if (!in_console) return run_in_new_console();
    if (argc != 4) {
        std::printf("usage: console_tests GOLDEN_DIR TRACE_FOLDER\n");
        return 2;
    }
    std::string golden_dir = argv[2];
    start_screens_match_their_golden_screens(golden_dir);
    key_events_give_the_pc_codes();
    keytest_shows_the_keys(golden_dir);
    a_refused_key_beeps_and_changes_no_cell();
    ctrl_break_is_a_key();
    signalled_keys_read_once_a_press();
    closing_the_window_hands_the_console_back();
    the_console_is_handed_back_after_a_fault_and_a_crash();
    the_users_cursor_is_back_after_each_end();
    a_console_with_no_keys_is_refused();
    a_forced_end_leaves_the_users_text();
    keytest_writes_its_trace(argv[3]);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
