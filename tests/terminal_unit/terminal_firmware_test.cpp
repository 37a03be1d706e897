#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "table_case.hpp"
#include "terminal/terminal_firmware.hpp"

using namespace textscreen;
using textscreen::terminal::TerminalFirmware;

namespace {

// The equipment a terminal reports: a VGA, with a monochrome analog display where the terminal
// is not to show colour.
TEST(TerminalFirmware, ReportsAVgaWhoseDisplayFollowsTheWishForColour) {
    // NO_COLOR (unset: nullptr) and TERM, and what identify_display finds.
    using Case = TableCase<std::pair<const char*, const char*>, DisplayInfo>;
    const DisplayInfo mono{6, 5, 0xB800, 0x3D4, 0, 0, 0};
    const Case cases[] = {{{nullptr, "xterm-256color"}, builtin_display_info},
                          {{"", "xterm"}, builtin_display_info},
                          {{"1", "xterm-256color"}, mono},
                          {{nullptr, "dumb"}, mono}};
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    for_each_row(cases, [&](const Case& k) {
        auto [no_colour, term] = k.input;
        if (no_colour) {
            setenv("NO_COLOR", no_colour, 1);
        } else {
            unsetenv("NO_COLOR");
        }
        setenv("TERM", term, 1);
        TerminalFirmware terminal("test", fds[0], fds[1]);
        install_firmware(terminal);
        reset_state();
        identify_display();
        EXPECT_EQ(display_info, k.expected);
        // Its ports behave as a colour CRT controller.
        terminal.port_out(0x3D4, 0x0F);
        terminal.port_out(0x3D5, 0x55);
        EXPECT_EQ(terminal.port_in(0x3D5), 0x55);
    });
    unsetenv("NO_COLOR");
    reset_state();
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
