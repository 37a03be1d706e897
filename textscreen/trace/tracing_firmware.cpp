/*
 * Passes each firmware call on to the inner firmware and describes it to the sink as the registers
 * and instruction a PC program would have used. Most methods call the inner firmware first, since
 * the record needs its answer, then build a Call through call() and hand it to take. Key reads and
 * waits build theirs beforehand, because the inner call may throw, and terminate records first
 * because control does not come back. call() fills in the shared state: the number of keys read so
 * far, and the open library operations with the program's line, which the library reports through
 * operation_listener.
 */
#include "trace/tracing_firmware.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "names/names.hpp"
#include "textscreen/cp437.hpp"
#include "textscreen/keys.hpp"
#include "textscreen/pc_clock.hpp"
#include "textscreen/video_memory.hpp"

namespace textscreen::trace {

namespace {

// A byte and a word as the trace writes them, in hex with the assembler's "h": "1Fh", "1E61h".
std::string byte_h(unsigned value) {
    return names::hex_byte(value) + "h";
}

std::string word_h(unsigned value) {
    return names::hex_word(value) + "h";
}

std::string reg(const char* name, unsigned value) {
    return std::string(name) + "=" + byte_h(value);
}

std::string reg16(const char* name, unsigned value) {
    return std::string(name) + "=" + word_h(value);
}

// The program's line that a stack names, if any.
std::optional<ProgramLine> place_of(const SourceLocation& where) {
    if (where.line() == 0) return std::nullopt;
    std::string_view file = where.file_name();
    // Either kind of slash ends a folder, so "src/rowcol.cpp" becomes "rowcol.cpp"; a name without
    // one is kept whole.
    if (auto slash = file.find_last_of("/\\"); slash != std::string_view::npos) {
        file.remove_prefix(slash + 1);
    }
    return ProgramLine{std::string(file), where.line(), where.function_name()};
}

std::string position(CursorPosition p) {
    return "(" + std::to_string(p.row) + "," + std::to_string(p.column) + ")";
}

// The glyph of a character code as code page 437 shows it, in quotes.
std::string glyph(std::uint8_t code) {
    std::string out = "'";
    append_utf8(out, cp437_glyphs[code]);
    return out + "'";
}

// "1Fh, bright white on blue"; bit 7 blinks.
std::string attribute_words(std::uint8_t attribute) {
    return byte_h(attribute) + ", " + names::colour_words(attribute);
}

std::string shape_words(std::uint8_t start, std::uint8_t end) {
    std::string lines = byte_h(start) + "-" + byte_h(end);
    if (start & 0x20) return lines + " (hidden)";
    if (start == 6 && end == 7) return lines + " (underline)";
    return lines + " (scan lines " + std::to_string(start & 0x1F) + " to " +
           std::to_string(end & 0x1F) + ")";
}

// The display combination codes a firmware reports.
std::string display_combination_words(std::uint8_t code) {
    // The position in the list is the code itself, so the reserved entries must stay: without the
    // one at 03h, code 08h would no longer give the colour VGA.
    constexpr std::array<std::string_view, 13> names = {"no display",
                                                        "MDA with a monochrome display",
                                                        "CGA with a colour display",
                                                        "reserved",
                                                        "EGA with a colour display",
                                                        "EGA with a monochrome display",
                                                        "professional graphics adapter",
                                                        "VGA with a monochrome analog display",
                                                        "VGA with a colour analog display",
                                                        "reserved",
                                                        "MCGA with a digital colour display",
                                                        "MCGA with a monochrome analog display",
                                                        "MCGA with a colour analog display"};
    if (code < names.size()) return std::string(names[code]);
    return code == 0xFF ? "unknown" : "code " + byte_h(code);
}

// The cells a write of `count` at `at` fills: on along the row and into the next ones, to the
// last cell of the screen at most; nothing off the screen.
std::optional<Mark> cells_written(CursorPosition at, int count) {
    if (!on_screen(at) || count <= 0) return std::nullopt;
    // The cells left, counting the one at the cursor. On 25 rows of 80, (23,15) is cell 1855, so
    // 2000 - 1855 = 145 remain and a count of 200 is cut to 145.
    int after = screen_rows * screen_columns - (at.row * screen_columns + at.column);
    return Mark{at, std::min(count, after), false};
}

}  // namespace

std::string key_label(KeyCode key) {
    std::string code = word_h(key);
    // A name wins over a glyph, so a named key is not shown by its character. Codes whose
    // character is a space or below it have no glyph worth showing and fall through to the bare
    // code.
    if (std::optional<std::string> name = names::key_name(key)) return "<" + *name + "> " + code;
    if (character_code(key) > 0x20) return glyph(character_code(key)) + " " + code;
    return code;
}

TracingFirmware::TracingFirmware(Firmware& inner, Sink& sink) : inner_(inner), sink_(sink) {
    // The library now reports to this object's own member, so the tracer must stay where it is
    // while it lives. The inner firmware and the sink are held by reference and must outlive it.
    operation_listener = &operations_;
}

TracingFirmware::~TracingFirmware() {
    // Cleared only while it still points here, so a listener set since then is left in place.
    if (operation_listener == &operations_) operation_listener = nullptr;
}

// To be called once for each firmware call: with no operation open it uses up the caller's line,
// and a second record for the same call would have no place.
Call TracingFirmware::call(std::string instruction, std::string function, std::string passed,
                           std::string words) {
    Call c;
    c.group = keys_read_;
    c.instruction = std::move(instruction);
    c.function = std::move(function);
    c.passed = std::move(passed);
    c.words = std::move(words);
    // The depth can count past the capacity, while names exist only up to it. The innermost
    // operations beyond that are left out of the record.
    int kept =
        operations_.depth < OperationStack::capacity ? operations_.depth : OperationStack::capacity;
    for (int i = 0; i < kept; ++i)
        c.from.emplace_back(operations_.names[i]);
    c.place = place_of(operations_.caller);
    // A program's own call of a service names its line for that call alone; the next one made
    // with no operation open names its own, or none.
    if (operations_.depth == 0) operations_.caller = {};
    return c;
}

void TracingFirmware::set_video_mode(std::uint8_t mode) {
    inner_.set_video_mode(mode);
    // Setting a mode brings the underline back, so the tracked shape must follow or later cursor
    // reads would report the old one.
    shape_start_ = 0x06;
    shape_end_ = 0x07;
    std::string words = "set mode " + byte_h(mode);
    if (mode == 3) {
        words += ": 80x25 colour text, every cell a blank in 07h, the cursor at (0,0), underline";
    }
    sink_.take(call("INT 10h", "AH=00h", reg("AL", mode), words));
}

void TracingFirmware::set_cursor_shape(std::uint8_t start, std::uint8_t end) {
    inner_.set_cursor_shape(start, end);
    shape_start_ = start;
    shape_end_ = end;
    sink_.take(call("INT 10h", "AH=01h", reg("CH", start) + " " + reg("CL", end),
                    "cursor shape " + shape_words(start, end)));
}

void TracingFirmware::set_cursor_position(std::uint8_t page, CursorPosition p) {
    inner_.set_cursor_position(page, p);
    Call c = call("INT 10h", "AH=02h",
                  reg("BH", page) + " " + reg("DH", p.row) + " " + reg("DL", p.column),
                  "cursor to " + position(p));
    // A position off the screen is a valid call and is still recorded, but has no cell to mark.
    if (on_screen(p)) c.mark = Mark{p, 1, true};
    sink_.take(c);
}

CursorPosition TracingFirmware::read_cursor_position(std::uint8_t page) {
    CursorPosition p = inner_.read_cursor_position(page);
    Call c = call(
        "INT 10h", "AH=03h", reg("BH", page),
        "read the cursor: at " + position(p) + ", shape " + shape_words(shape_start_, shape_end_));
    // The inner firmware returns just the position, so CH and CL come from the shape tracked by
    // the two setters above.
    c.given_back = reg("DH", p.row) + " " + reg("DL", p.column) + " " + reg("CH", shape_start_) +
                   " " + reg("CL", shape_end_);
    sink_.take(c);
    return p;
}

void TracingFirmware::write_character_attribute(std::uint8_t character, std::uint8_t attribute,
                                                std::uint8_t page, std::uint16_t count) {
    // Where it lands: the cursor, which the write does not move.
    CursorPosition at = inner_.read_cursor_position(page);
    // The position was read from the inner firmware directly, so that extra read does not show up
    // in the trace as a call of the program's.
    inner_.write_character_attribute(character, attribute, page, count);
    std::string words = "write " + glyph(character);
    // A count of 0 is worded as "0 times" and gets no mark, since cells_written gives none for it.
    if (count != 1) words += " " + std::to_string(count) + " times";
    words += " in " + attribute_words(attribute) + ", at " + position(at);
    if (!on_screen(at)) words += ", off the screen: nothing is written";
    Call c = call("INT 10h", "AH=09h",
                  reg("AL", character) + " " + reg("BH", page) + " " + reg("BL", attribute) + " " +
                      reg16("CX", count),
                  words);
    c.mark = cells_written(at, count);
    sink_.take(c);
}

void TracingFirmware::teletype(std::uint8_t character, std::uint8_t page) {
    // Read before the teletype call, which moves the cursor; afterwards the cell it wrote could no
    // longer be told.
    CursorPosition at = inner_.read_cursor_position(page);
    inner_.teletype(character, page);
    std::string words;
    std::optional<Mark> mark;
    // The four control codes move the cursor or beep without writing a cell, so only the default
    // case sets a mark.
    switch (character) {
        case 0x07:
            words = "teletype BEL: the speaker beeps";
            break;
        case 0x0A:
            words = "teletype LF: the cursor one row down from " + position(at);
            break;
        case 0x0D:
            words = "teletype CR: the cursor to column 0 from " + position(at);
            break;
        case 0x08:
            words = "teletype BS: the cursor one column left from " + position(at);
            break;
        default:
            words = "teletype " + glyph(character) + " at " + position(at) + ", the cursor on";
            mark = cells_written(at, 1);
    }
    Call c = call("INT 10h", "AH=0Eh", reg("AL", character) + " " + reg("BH", page), words);
    c.mark = mark;
    sink_.take(c);
}

EgaInformation TracingFirmware::ega_information(std::uint8_t subfunction) {
    EgaInformation e = inner_.ega_information(subfunction);
    // The memory field is what comes back in BL. If it equals the subfunction passed in BL,
    // nothing has changed the register, and the words say that no EGA answered.
    std::string words = e.memory == subfunction
                            ? "EGA information: BL comes back unchanged, no EGA answers"
                            : std::string("EGA information: ") +
                                  (e.mono_mode ? "monochrome" : "colour") + " mode, switches " +
                                  byte_h(e.switches);
    Call c = call("INT 10h", "AH=12h", reg("BL", subfunction), words);
    c.given_back = reg("BH", e.mono_mode) + " " + reg("BL", e.memory) + " " + reg("CL", e.switches);
    sink_.take(c);
    return e;
}

DisplayCombination TracingFirmware::read_display_combination() {
    DisplayCombination d = inner_.read_display_combination();
    // AL must come back as 1Ah for the two codes to mean anything, so they are put into words only
    // then; the registers are recorded in both cases.
    std::string words = d.function != 0x1A
                            ? "display combination: not supported (AL is not 1Ah)"
                            : "display combination: active " + display_combination_words(d.active) +
                                  ", alternate " + display_combination_words(d.alternate);
    Call c = call("INT 10h", "AX=1A00h", "", words);
    c.given_back = reg("AL", d.function) + " " + reg("BH", d.alternate) + " " + reg("BL", d.active);
    sink_.take(c);
    return d;
}

KeyCode TracingFirmware::read_key() {
    // The program may stand still in the read for as long as the user likes, so what came before
    // it must be out first.
    sink_.flush();
    // One call for the whole read: a program's own read names its line once, and the result
    // keeps it.
    Call waiting = call("INT 16h", "AH=00h", "", "wait for a key");
    sink_.key_read_starts(waiting);
    KeyCode key;
    try {
        key = inner_.read_key();
    } catch (...) {
        // A virtual PC with no key left ends the run here: the program waits for its next key.
        waiting.words += ": the program waits here";
        // Taken without a key, so no new group is opened after it. The exception then goes on to
        // end the run.
        sink_.take(waiting);
        sink_.flush();
        throw;
    }
    Call c = std::move(waiting);
    // For 1E61h the words give scan code 1Eh and character code 61h, the high and the low byte of
    // AX.
    c.words += ": " + key_label(key) + " (scan code " + byte_h(scan_code(key)) +
               ", character code " + byte_h(character_code(key)) + ")";
    c.given_back = reg16("AX", key);
    c.key = key;
    sink_.take(c);
    // Counted only after the record is taken: the first key read is itself in group 0, and the
    // calls after it are in group 1.
    ++keys_read_;
    return key;
}

TickCount TracingFirmware::read_tick_count() {
    TickCount t = inner_.read_tick_count();
    std::string words = "read the clock: " + std::to_string(t.ticks) + " ticks since midnight";
    if (t.midnight) words += ", midnight has passed";
    Call c = call("INT 1Ah", "AH=00h", "", words);
    // CX takes the part of the count above 16 bits: 70,000 ticks are 11170h, so CX is 0001h. AL
    // carries the midnight flag.
    c.given_back =
        reg16("CX", t.ticks >> 16) + " " + reg16("DX", t.ticks) + " " + reg("AL", t.midnight);
    sink_.take(c);
    return t;
}

void TracingFirmware::wait(std::uint32_t microseconds) {
    // The screen may show the calls before the wait, and the program stands still for a while.
    sink_.flush();
    WaitRegisters r = wait_registers(microseconds);
    // Built before the inner wait, so that both the normal path and the one through the exception
    // have a record to hand over, each exactly once.
    Call c = call("INT 15h", "AH=86h", reg16("CX", r.cx) + " " + reg16("DX", r.dx),
                  "wait " + std::to_string(microseconds) + " microseconds");
    try {
        inner_.wait(microseconds);
    } catch (...) {
        // A virtual PC whose key list has run out of time ends the run within the wait.
        c.words += ": the run ends within it";
        sink_.take(c);
        sink_.flush();
        throw;
    }
    sink_.take(c);
}

void TracingFirmware::terminate(std::uint8_t status) {
    // Recorded and flushed before the inner call, since nothing after it runs and a batch still
    // held by the sink could be lost with the process.
    sink_.take(call("INT 21h", "AH=4Ch", reg("AL", status),
                    "end the program with exit status " + std::to_string(status)));
    sink_.flush();
    inner_.terminate(status);
    std::abort();  // terminate never returns
}

std::uint8_t TracingFirmware::port_in(std::uint16_t port) {
    std::uint8_t value = inner_.port_in(port);
    // The port instructions have no function number, so that field stays empty; the port goes in
    // DX and the byte read comes back in AL.
    Call c =
        call("IN AL,DX", "", reg16("DX", port), "read port " + word_h(port) + ": " + byte_h(value));
    c.given_back = reg("AL", value);
    sink_.take(c);
    return value;
}

void TracingFirmware::port_out(std::uint16_t port, std::uint8_t value) {
    inner_.port_out(port, value);
    // Recorded after the write has gone through, so a write that throws in the inner firmware
    // leaves no record.
    sink_.take(call("OUT DX,AL", "", reg16("DX", port) + " " + reg("AL", value),
                    "write " + byte_h(value) + " to port " + word_h(port)));
}

}  // namespace textscreen::trace
