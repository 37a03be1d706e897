// An in-memory PC: the video memory of page 0, a queue of keys, a log of beeps, the display
// equipment's answers and ports, and a clock. Tests and pictures run the programs on it.
//
// The clock starts at midnight (tick count 0) and moves only when the program waits, so that a
// run with waits is exact, the same on every run, and takes no real time. The keys are a
// timeline: a key pressed at a time enters the queue once the clock reaches it. A wait moves the
// clock by its length, the keys whose time has come entering the queue meanwhile; a key read with
// no key queued moves the clock to the next key still to come (the keyboard waits for keys
// alone). The timeline ends at `timeline_end_ms`: a wait that would carry the clock past it with
// no key queued or to come stops the run there, as the program waits (so an animation is seen
// as it stands at that time); with keys queued that the program has yet to read, its waits go
// on, up to `queued_key_grace_ms` past the end.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "textscreen/crt_controller.hpp"
#include "textscreen/firmware.hpp"
#include "textscreen/pc_clock.hpp"
#include "textscreen/vga_firmware.hpp"
#include "textscreen/video_memory.hpp"

namespace textscreen::virtual_pc {

// The display equipment: how it answers the display services and the ports.
struct Equipment {
    // A function other than 1Ah: the firmware has no display combination service.
    DisplayCombination display_combination;
    // `memory` 10h: no EGA answers the EGA information service.
    EgaInformation ega;
    // A CRT controller at 3D4h/3D5h whose registers read back what was written.
    bool colour_crtc;
    // Bit 7 of the monochrome status port 3BAh flips every this many reads (1: on every read,
    // the very first re-read included); 0: it stays still, as on an MDA.
    int status_toggle_reads;

    // A firmware that reports a display combination code (and an alternate one).
    static Equipment vga(std::uint8_t active, std::uint8_t alternate = 0) {
        return {{0x1A, active, alternate}, {0x03, 0, 0x09}, true, 0};
    }
    // An EGA without the display combination service.
    static Equipment ega_card(bool mono_mode, std::uint8_t switches) {
        return {
            {0x00, 0, 0}, {0x03, static_cast<std::uint8_t>(mono_mode), switches}, !mono_mode, 0};
    }
    // Neither service: a colour adapter found by the CRT controller probe.
    static Equipment cga() { return {{0x00, 0, 0}, {0x10, 0, 0}, true, 0}; }
    // Neither service nor a colour CRT controller: a monochrome card.
    static Equipment mono_card(int status_toggle_reads) {
        return {{0x00, 0, 0}, {0x10, 0, 0}, false, status_toggle_reads};
    }
};

class VirtualPc : public VideoServices {
  public:
    // Thrown by terminate: the program has ended with this status.
    struct Terminated {
        std::uint8_t status;
    };
    // Thrown by read_key when no key is queued: the program waits for its next key.
    struct WaitingForKey {};
    // Thrown by wait: the timeline has run out while the program waits.
    struct OutOfTime {};

    // What a run came to: ended with a status, or waiting (for a key, or in a wait that the
    // timeline's end stopped).
    struct Outcome {
        bool ended = false;
        std::uint8_t status = 0;
        bool in_wait = false;
    };

    VideoMemory video;
    std::deque<KeyCode> keys;
    int keys_read = 0;
    // One entry per beep: how many keys had been read when it sounded.
    std::vector<int> beeps;

    Equipment equipment = Equipment::vga(0x08);
    // The colour CRT controller's registers, where the equipment has one.
    CrtController colour_crtc;
    int status_port_reads = 0;

    // Observers for tests that check a program while it runs; unset, they change nothing.
    // before_read_key: called as read_key starts, before a key is taken (also when none is
    // queued), so the screen shows what every key read so far has done.
    std::function<void(const VirtualPc&)> before_read_key;
    // before_wait: called as a wait starts, before the clock moves, so the screen and the clock
    // are those the wait shows.
    std::function<void(const VirtualPc&)> before_wait;
    // on_write: called by every write of character and attribute before the cell is written,
    // with the cursor where the program writes (possibly off the screen, where nothing is
    // written).
    std::function<void(const VirtualPc&, std::uint8_t character, std::uint8_t attribute)> on_write;

    // The clock, in microseconds since midnight.
    std::uint64_t clock_us = 0;
    std::uint64_t timeline_end_ms = 0;
    static constexpr std::uint64_t queued_key_grace_ms = 60'000;
    struct TimedKey {
        std::uint64_t at_us;
        KeyCode key;
    };
    // The keys still to come, in the order of their times.
    std::deque<TimedKey> later_keys;

    void press(KeyCode key) { keys.push_back(key); }
    void press(std::initializer_list<KeyCode> ks) { keys.insert(keys.end(), ks); }
    // A key that comes `milliseconds` after midnight, after those pressed before it; one whose
    // time has come is queued at once.
    void press_at(std::uint64_t milliseconds, KeyCode key);

    // Installs this machine as the firmware, puts the library's state back to its values at
    // program start, and runs the program until it ends or waits for a key that is not queued.
    // `front`, where given, is installed instead: a firmware that passes the calls on to this
    // machine (a tracer).
    Outcome run(void (*program)(), Firmware* front = nullptr);

    // The video services are the shared ones (VideoServices) on `video`.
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

  protected:
    VideoMemory& video_memory() override { return video; }

  private:
    // The keys whose time has come, into the queue.
    void take_due_keys();
    TickClock ticks_;
};

}  // namespace textscreen::virtual_pc
