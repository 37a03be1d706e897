// A firmware in front of another (the virtual PC, the terminal's or the web page's firmware)
// that passes every call on and records it as the PC would have made it: the interrupt or port
// instruction, the registers passed and given back, what it did in words, and the library
// operations it came from. Key reads are the boundaries: a call belongs to the group of the keys
// read before it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "textscreen/firmware.hpp"
#include "textscreen/operation_scope.hpp"

namespace textscreen::trace {

// A line of the program's code: the file's name without its folders ("rowcol.cpp"), the line,
// and the function as the compiler names it ("void rowcol::run()").
struct ProgramLine {
    std::string file;
    unsigned line = 0;
    std::string function;
    friend bool operator==(const ProgramLine&, const ProgramLine&) = default;
};

// The cells a call wrote, or the place it moved the cursor to: `count` cells from `at` on, along
// its row and on into the next ones, as a write's repeat count runs (1 for the cursor's place).
struct Mark {
    CursorPosition at;
    int count = 1;
    bool cursor = false;  // the place the cursor moved to, where nothing was written
    friend bool operator==(const Mark&, const Mark&) = default;
};

struct Call {
    int group = 0;            // keys read before this call: 0 for the start, k after the k-th key
    std::string instruction;  // "INT 10h", "INT 16h", "INT 1Ah", "INT 15h", "INT 21h",
                              // "IN AL,DX", "OUT DX,AL"
    std::string function;     // "AH=09h", "AX=1A00h"; empty for the port instructions
    std::string passed;       // the other registers passed: "AL=50h BH=00h BL=1Fh CX=0001h"
    std::string given_back;   // registers given back: "DH=17h DL=0Fh CH=20h CL=00h", or empty
    std::string words;        // "write 'P' in 1Fh, bright white on blue, at (23,15)"
    std::vector<std::string> from;  // the library operations open, outermost first; empty when
                                    // the program called the firmware itself
    std::optional<KeyCode> key;     // what a key read gave back; none while it waits
    // What it wrote on the screen, or where it put the cursor; none for a call that did neither,
    // or did it off the screen.
    std::optional<Mark> mark;
    // The line of the program's code that called the library (or the service itself); none
    // where it is not known.
    std::optional<ProgramLine> place;
};

// Where the calls go, one by one as they complete.
class Sink {
  public:
    virtual ~Sink() = default;
    virtual void take(const Call& call) = 0;
    // Called before the program may stop for a while or for good: before a key read and before
    // terminate.
    virtual void flush() {}
    // Called as a key read starts, before the firmware is asked for a key: `read` is the call as
    // it stands while the program waits (its line of the program's code, no key yet).
    virtual void key_read_starts(const Call& read) { (void)read; }
};

// The calls kept in order.
class Recording : public Sink {
  public:
    std::vector<Call> calls;
    void take(const Call& call) override { calls.push_back(call); }
};

// A key for a reader: its name where it has one ("<F1>", "<Esc>", "<Ctrl+A>"), else its glyph
// where it types a character that shows ("'a'"), then its code: "'a' 1E61h", "<F1> 3B00h",
// "5400h".
std::string key_label(KeyCode key);

class TracingFirmware : public Firmware {
  public:
    // Listens to the library's operations while it lives; one tracer at a time.
    TracingFirmware(Firmware& inner, Sink& sink);
    ~TracingFirmware() override;
    TracingFirmware(const TracingFirmware&) = delete;
    TracingFirmware& operator=(const TracingFirmware&) = delete;

    void set_video_mode(std::uint8_t mode) override;
    void set_cursor_shape(std::uint8_t start, std::uint8_t end) override;
    void set_cursor_position(std::uint8_t page, CursorPosition position) override;
    CursorPosition read_cursor_position(std::uint8_t page) override;
    void write_character_attribute(std::uint8_t character, std::uint8_t attribute,
                                   std::uint8_t page, std::uint16_t count) override;
    void teletype(std::uint8_t character, std::uint8_t page) override;
    EgaInformation ega_information(std::uint8_t subfunction) override;
    DisplayCombination read_display_combination() override;
    KeyCode read_key() override;
    TickCount read_tick_count() override;
    void wait(std::uint32_t microseconds) override;
    [[noreturn]] void terminate(std::uint8_t status) override;
    std::uint8_t port_in(std::uint16_t port) override;
    void port_out(std::uint16_t port, std::uint8_t value) override;

  private:
    Call call(std::string instruction, std::string function, std::string passed, std::string words);

    Firmware& inner_;
    Sink& sink_;
    OperationStack operations_;
    int keys_read_ = 0;
    // The cursor shape that the read cursor position service gives back in CH and CL. A firmware
    // changes it only by set mode (to the underline, 06h-07h) and set cursor shape, and every
    // firmware starts with the underline, so a tracer that sees every call from the program's
    // start knows it exactly.
    std::uint8_t shape_start_ = 0x06;
    std::uint8_t shape_end_ = 0x07;
};

}  // namespace textscreen::trace
