/*
 * Runs a program against simulated display, keyboard and ports, with exceptions as the way out of
 * it. terminate and read_key throw through the program's own frames back to run, which turns what
 * it catches into an Outcome.
 */
#include "virtual/virtual_pc.hpp"

namespace textscreen {

VirtualPc::Outcome VirtualPc::run(void (*program)(), Firmware* front) {
    install_firmware(front ? *front : *this);
    reset_state();
    try {
        program();
    } catch (const Terminated& t) {
        return {true, t.status};
    } catch (const WaitingForKey&) {
        // The throw has unwound the program, so it cannot be resumed; another run calls it from
        // its beginning.
        return {false, 0};
    }
    // A program that returns instead of terminating has still ended.
    return {true, 0};
}

void VirtualPc::write_character_attribute(std::uint8_t character, std::uint8_t attribute,
                                          std::uint8_t page, std::uint16_t count) {
    if (on_write) on_write(*this, character, attribute);
    VideoServices::write_character_attribute(character, attribute, page, count);
}

void VirtualPc::teletype(std::uint8_t character, std::uint8_t) {
    if (video.teletype(character)) beeps.push_back(keys_read);
}

EgaInformation VirtualPc::ega_information(std::uint8_t subfunction) {
    EgaInformation answer = equipment.ega;
    if (answer.memory == 0x10) answer.memory = subfunction;  // nobody answered
    return answer;
}

DisplayCombination VirtualPc::read_display_combination() {
    return equipment.display_combination;
}

KeyCode VirtualPc::read_key() {
    // The hook comes before the empty check, so it can still queue the key this read takes.
    if (before_read_key) before_read_key(*this);
    if (keys.empty()) throw WaitingForKey{};
    KeyCode key = keys.front();
    keys.pop_front();
    ++keys_read;
    return key;
}

void VirtualPc::terminate(std::uint8_t status) {
    throw Terminated{status};
}

std::uint8_t VirtualPc::port_in(std::uint16_t port) {
    std::uint8_t value = 0xFF;  // nothing answers on this port
    if (equipment.colour_crtc && colour_crtc.read(0x3D4, port, value)) return value;
    if (port == 0x3BA) {
        int period = equipment.status_toggle_reads;
        // With a period of 3, counts 0 to 2 give 7Fh and 3 to 5 give FFh; a period of 0 or less
        // skips the division and stays at 7Fh.
        value = period > 0 && (status_port_reads / period) % 2 ? 0xFF : 0x7F;
        ++status_port_reads;
    }
    return value;
}

void VirtualPc::port_out(std::uint16_t port, std::uint8_t value) {
    if (equipment.colour_crtc) colour_crtc.write(0x3D4, port, value);
}

}  // namespace textscreen
