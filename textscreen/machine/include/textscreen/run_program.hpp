// How a program runs on the terminal and on the Windows console to its end: `front` installed
// (the firmware itself, or a tracer in front of it), an exception that escapes the program the
// firmware's failure, and a program that returns ended with status 0. The web page's
// run_on_web does not use it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <exception>

#include "textscreen/firmware.hpp"

namespace textscreen {

// The exit status of a program that a failure ended (EX_SOFTWARE): what every host firmware's
// fail(why) ends with.
inline constexpr std::uint8_t failure_status = 70;

// `firmware` is the host's firmware, whose fail(why) ends the program with its message.
template <typename HostFirmware>
[[noreturn]] void run_program(void (*program)(), Firmware& front, HostFirmware& firmware) {
    install_firmware(front);
    try {
        program();
    } catch (const std::exception& e) {
        firmware.fail(e.what());
    } catch (...) {
        firmware.fail("unexpected failure");
    }
    front.terminate(0);
    std::abort();  // terminate never returns
}

}  // namespace textscreen
