#include "virtual/virtual_pc.hpp"

#include <algorithm>

#ifdef TEXTSCREEN_RUN_ENDS_BY_LONGJMP
#include <csetjmp>
#include <cstdlib>
#include <typeinfo>

#include "textscreen/run_program.hpp"
#endif

namespace textscreen::virtual_pc {

#ifdef TEXTSCREEN_RUN_ENDS_BY_LONGJMP
// Built where C++ has no exception handling (the editor's check, wasm32-wasip1 without it): a
// throw comes here instead, ends the run at once and goes back to run() with what it came to.
// Nothing between the throw and run() is unwound: the check's instance ends with its run.
namespace {
std::jmp_buf* run_end = nullptr;
VirtualPc::Outcome ended_with;
}  // namespace

extern "C" void* __cxa_allocate_exception(std::size_t size) noexcept {
    return std::malloc(size);
}

extern "C" [[noreturn]] void __cxa_throw(void* thrown, std::type_info* type, void (*)(void*)) {
    if (*type == typeid(VirtualPc::Terminated))
        ended_with = {true, static_cast<VirtualPc::Terminated*>(thrown)->status};
    else if (*type == typeid(VirtualPc::WaitingForKey))
        ended_with = {false, 0};
    else if (*type == typeid(VirtualPc::OutOfTime))
        ended_with = {false, 0, true};
    else  // the program's own exception: it failed, as a terminal's program does
        ended_with = {true, failure_status};
    if (!run_end) std::abort();
    std::longjmp(*run_end, 1);
}
#endif

VirtualPc::Outcome VirtualPc::run(void (*program)(), Firmware* front) {
    install_firmware(front ? *front : *this);
    reset_state();
#ifdef TEXTSCREEN_RUN_ENDS_BY_LONGJMP
    std::jmp_buf end;
    run_end = &end;
    if (setjmp(end)) {
        run_end = nullptr;
        return ended_with;
    }
#endif
    try {
        program();
    } catch (const Terminated& t) {
        return {true, t.status};
    } catch (const WaitingForKey&) {
        return {false, 0};
    } catch (const OutOfTime&) {
        return {false, 0, true};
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

void VirtualPc::press_at(std::uint64_t milliseconds, KeyCode key) {
    std::uint64_t at = milliseconds * 1000;
    if (!later_keys.empty()) at = std::max(at, later_keys.back().at_us);
    if (at <= clock_us && later_keys.empty()) {
        keys.push_back(key);
    } else {
        later_keys.push_back({at, key});
    }
}

void VirtualPc::take_due_keys() {
    while (!later_keys.empty() && later_keys.front().at_us <= clock_us) {
        keys.push_back(later_keys.front().key);
        later_keys.pop_front();
    }
}

KeyCode VirtualPc::read_key() {
    if (before_read_key) before_read_key(*this);
    // The keyboard waits for the next key to come, the clock running meanwhile.
    if (keys.empty() && !later_keys.empty()) {
        clock_us = std::max(clock_us, later_keys.front().at_us);
        take_due_keys();
    }
    if (keys.empty()) throw WaitingForKey{};
    KeyCode key = keys.front();
    keys.pop_front();
    ++keys_read;
    return key;
}

TickCount VirtualPc::read_tick_count() {
    return ticks_.read(clock_us / 1000);
}

void VirtualPc::wait(std::uint32_t microseconds) {
    if (before_wait) before_wait(*this);
    std::uint64_t until = clock_us + microseconds;
    // Keys the program has yet to read keep it going past the timeline's end, for a while.
    bool keys_left = !keys.empty() || !later_keys.empty();
    std::uint64_t end = (timeline_end_ms + (keys_left ? queued_key_grace_ms : 0)) * 1000;
    clock_us = std::min(until, std::max(end, clock_us));
    take_due_keys();
    if (until > clock_us) throw OutOfTime{};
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

}  // namespace textscreen::virtual_pc
