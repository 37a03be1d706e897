/*
 * Carries out the screen, keyboard, timing and exit operations through one installed firmware
 * object, which must be in place before any of them reaches the machine. Each operation opens an
 * OperationScope with its name and the caller's location, then makes its firmware calls. Composite
 * operations such as write_string and exit_program call simpler ones, so their scopes nest. The
 * attribute for written cells is shared state, not an argument.
 */
#include "textscreen/textscreen.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "textscreen/firmware.hpp"
#include "textscreen/operation_scope.hpp"

namespace textscreen {

namespace {
constexpr std::uint8_t page = 0;
constexpr std::uint8_t text_mode = 3;
Firmware* installed = nullptr;

// The installed firmware, as the operations reach it: the place of the call is already known.
Firmware& machine() {
    if (installed == nullptr) {
        // An operation before install_firmware: a fault of the caller, said plainly.
        std::fputs("textscreen: no firmware installed: install_firmware() comes first\n", stderr);
        std::abort();
    }
    return *installed;
}
}  // namespace

void install_firmware(Firmware& fw) {
    // Only the address is kept, so the object must outlive every later operation; a second call
    // replaces the first.
    installed = &fw;
}

Firmware& firmware(SourceLocation where) {
    note_service_call(where);
    return machine();
}

// Leaves the installed firmware and the screen as they are.
void reset_state() {
    current_attribute = 0x0F;
    display_info = builtin_display_info;
}

void set_text_mode(SourceLocation where) {
    OperationScope scope("set_text_mode", where);
    machine().set_video_mode(text_mode);
}

void cursor_hidden(SourceLocation where) {
    OperationScope scope("cursor_hidden", where);
    machine().set_cursor_shape(0x20, 0x00);
}

void cursor_normal(SourceLocation where) {
    OperationScope scope("cursor_normal", where);
    machine().set_cursor_shape(6, 7);
}

void set_cursor(std::uint8_t row, std::uint8_t column, SourceLocation where) {
    OperationScope scope("set_cursor", where);
    machine().set_cursor_position(page, {row, column});
}

void write_cell(std::uint8_t character, SourceLocation where) {
    OperationScope scope("write_cell", where);
    CursorPosition p = machine().read_cursor_position(page);
    machine().write_character_attribute(character, current_attribute, page, 1);
    // The screen never scrolls: the cell after (24, 79) is (0, 0).
    ++p.column;
    // For example, after (3, 79) the column reaches 80, so the cursor goes to (4, 0).
    if (p.column == screen_columns) {
        p.column = 0;
        ++p.row;
        if (p.row == screen_rows) p.row = 0;
    }
    machine().set_cursor_position(page, p);
}

void write_space(SourceLocation where) {
    OperationScope scope("write_space", where);
    write_cell(' ');
}

void write_string(const char* text, SourceLocation where) {
    OperationScope scope("write_string", where);
    // Control characters get no special treatment: a '\n' fills a cell like any other byte. An
    // empty string writes nothing.
    for (; *text != '\0'; ++text)
        write_cell(static_cast<std::uint8_t>(*text));
}

KeyCode read_key(SourceLocation where) {
    OperationScope scope("read_key", where);
    return machine().read_key();
}

void teletype(std::uint8_t character, SourceLocation where) {
    OperationScope scope("teletype", where);
    machine().teletype(character, page);
}

void beep(SourceLocation where) {
    OperationScope scope("beep", where);
    teletype(0x07);
}

void new_line(SourceLocation where) {
    OperationScope scope("new_line", where);
    teletype(0x0A);
    teletype(0x0D);
}

void adapt_attribute() {
    // The attribute is converted in place, so one assigned later stays unconverted until the next
    // call.
    if (display_info.adapter < 3 || display_info.is_colour != 1) {
        current_attribute = monochrome_rendition(current_attribute);
    }
}

std::uint32_t tick_count(SourceLocation where) {
    OperationScope scope("tick_count", where);
    return machine().read_tick_count().ticks;
}

void delay(std::uint32_t milliseconds, SourceLocation where) {
    OperationScope scope("delay", where);
    // The wait service takes a 32-bit count of microseconds: a longer delay is several waits.
    constexpr std::uint32_t longest = 0xFFFFFFFFu / 1000;
    // The longest part is 4294967 ms, so 5000000 ms becomes waits of 4294967 and 705033 ms, and
    // the product by 1000 never overflows. A delay of 0 still makes one wait of 0.
    do {
        std::uint32_t part = std::min(milliseconds, longest);
        machine().wait(part * 1000);
        milliseconds -= part;
    } while (milliseconds > 0);
}

void exit_program(std::uint8_t status, SourceLocation where) {
    OperationScope scope("exit_program", where);
    // The cursor has to be restored and placed first, since nothing after terminate runs.
    cursor_normal();
    set_cursor(23, 0);
    machine().terminate(status);
    std::abort();  // terminate never returns
}

}  // namespace textscreen
