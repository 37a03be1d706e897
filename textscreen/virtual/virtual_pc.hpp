// An in-memory PC: the video memory of page 0, a queue of keys, a log of beeps, the display
// equipment's answers and ports. Tests and pictures run the programs on it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <vector>

#include "textscreen/firmware.hpp"
#include "textscreen/video_memory.hpp"

namespace textscreen {

class VirtualPc : public Firmware {
public:
    // Thrown by terminate: the program has ended with this status.
    struct Terminated {
        std::uint8_t status;
    };
    // Thrown by read_key when no key is queued: the program waits for its next key.
    struct WaitingForKey {};

    // What a run came to: ended with a status, or waiting for a key.
    struct Outcome {
        bool ended = false;
        std::uint8_t status = 0;
    };

    VideoMemory video;
    std::uint8_t video_mode = 3;
    std::deque<KeyCode> keys;
    int keys_read = 0;
    // One entry per beep: how many keys had been read when it sounded.
    std::vector<int> beeps;

    // Display equipment: a VGA with a colour analog display unless a test sets otherwise.
    DisplayCombination display_combination{0x1A, 0x08, 0x00};
    EgaInformation ega{0x03, 0x00, 0x09};
    // The colour CRT controller: its index register and register file.
    std::uint8_t crtc_index = 0;
    std::array<std::uint8_t, 256> crtc_registers{};

    void press(KeyCode key) { keys.push_back(key); }
    void press(std::initializer_list<KeyCode> ks) { keys.insert(keys.end(), ks); }

    // Installs this machine as the firmware, puts the library's state back to its values at
    // program start, and runs the program until it ends or waits for a key that is not queued.
    Outcome run(void (*program)());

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
    [[noreturn]] void terminate(std::uint8_t status) override;
    std::uint8_t port_in(std::uint16_t port) override;
    void port_out(std::uint16_t port, std::uint8_t value) override;
};

}  // namespace textscreen
