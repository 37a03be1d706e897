#include "textscreen/textscreen.hpp"

#include <cstdio>
#include <cstdlib>

#include "textscreen/firmware.hpp"
#include "textscreen/operation_scope.hpp"

namespace textscreen {

namespace {
constexpr std::uint8_t page = 0;
constexpr std::uint8_t text_mode = 3;
Firmware* installed = nullptr;
}  // namespace

void install_firmware(Firmware& fw) {
    installed = &fw;
}

Firmware& firmware() {
    if (installed == nullptr) {
        // An operation before install_firmware: a fault of the caller, said plainly.
        std::fputs("textscreen: no firmware installed: install_firmware() comes first\n", stderr);
        std::abort();
    }
    return *installed;
}

void reset_state() {
    current_attribute = 0x0F;
    display_info = builtin_display_info;
}

void set_text_mode() {
    OperationScope scope("set_text_mode");
    firmware().set_video_mode(text_mode);
}

void cursor_hidden() {
    OperationScope scope("cursor_hidden");
    firmware().set_cursor_shape(0x20, 0x00);
}

void cursor_normal() {
    OperationScope scope("cursor_normal");
    firmware().set_cursor_shape(6, 7);
}

void set_cursor(std::uint8_t row, std::uint8_t column) {
    OperationScope scope("set_cursor");
    firmware().set_cursor_position(page, {row, column});
}

void write_cell(std::uint8_t character) {
    OperationScope scope("write_cell");
    CursorPosition p = firmware().read_cursor_position(page);
    firmware().write_character_attribute(character, current_attribute, page, 1);
    // The screen never scrolls: the cell after (24, 79) is (0, 0).
    ++p.column;
    if (p.column == 80) {
        p.column = 0;
        ++p.row;
        if (p.row == 25) p.row = 0;
    }
    firmware().set_cursor_position(page, p);
}

void write_space() {
    OperationScope scope("write_space");
    write_cell(' ');
}

void write_string(const char* text) {
    OperationScope scope("write_string");
    for (; *text != '\0'; ++text)
        write_cell(static_cast<std::uint8_t>(*text));
}

KeyCode read_key() {
    OperationScope scope("read_key");
    return firmware().read_key();
}

void teletype(std::uint8_t character) {
    OperationScope scope("teletype");
    firmware().teletype(character, page);
}

void beep() {
    OperationScope scope("beep");
    teletype(0x07);
}

void new_line() {
    OperationScope scope("new_line");
    teletype(0x0A);
    teletype(0x0D);
}

void adapt_attribute() {
    if (display_info.adapter < 3 || display_info.is_colour != 1) {
        current_attribute = monochrome_rendition(current_attribute);
    }
}

void exit_program(std::uint8_t status) {
    OperationScope scope("exit_program");
    cursor_normal();
    set_cursor(23, 0);
    firmware().terminate(status);
    std::abort();  // terminate never returns
}

}  // namespace textscreen
