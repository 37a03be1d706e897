// Filling DisplayInfo from the hardware: the display combination service where the firmware has
// it, else the EGA information service, else probes of the colour CRT controller and of the
// monochrome status port.
#include <array>

#include "textscreen/firmware.hpp"
#include "textscreen/operation_scope.hpp"
#include "textscreen/textscreen.hpp"

namespace textscreen {

namespace {

struct AdapterDisplay {
    std::uint8_t adapter;
    std::uint8_t display;
};

// Indexed by the display combination code 00h to 0Ch.
constexpr std::array<AdapterDisplay, 13> display_combinations = {{
    {0, 0},  // no display
    {2, 1},  // MDA, monochrome display
    {3, 2},  // CGA, colour display
    {0, 0},  // reserved
    {4, 4},  // EGA, colour display
    {4, 1},  // EGA, monochrome display
    {0, 0},  // professional graphics adapter
    {6, 5},  // VGA, monochrome analog display
    {6, 6},  // VGA, colour analog display
    {0, 0},  // reserved
    {5, 4},  // MCGA, digital colour display
    {5, 5},  // MCGA, monochrome analog display
    {5, 6},  // MCGA, colour analog display
}};

// Display code by EGA switch settings 0 to 11.
constexpr std::array<std::uint8_t, 12> ega_switch_displays = {2, 2, 4, 4, 1, 1, 2, 2, 4, 4, 1, 1};

// A code the tables do not hold (a display combination above 0Ch, FFh among them, or switch
// settings above 11) reads as "none": adapter 0 and display 0, so that adapt_attribute falls back
// to the monochrome renditions, which read well on any display.
AdapterDisplay combination(std::uint8_t code) {
    return code < display_combinations.size() ? display_combinations[code] : AdapterDisplay{0, 0};
}

std::uint8_t ega_display(std::uint8_t switches) {
    return switches < ega_switch_displays.size() ? ega_switch_displays[switches] : 0;
}

constexpr std::uint16_t colour_crtc = 0x3D4;
constexpr std::uint16_t mono_status = 0x3BA;
constexpr std::uint8_t cursor_location_low = 0x0F;

bool colour_crtc_answers() {
    Firmware& fw = firmware();
    fw.port_out(colour_crtc, cursor_location_low);
    std::uint8_t held = fw.port_in(colour_crtc + 1);
    fw.port_out(colour_crtc + 1, 0x55);
    // 256 empty loop steps for the register to settle; the store to a volatile keeps each
    // step in the program.
    volatile int settle = 0;
    for (int step = 0; step < 256; ++step)
        settle = step;
    static_cast<void>(settle);
    std::uint8_t back = fw.port_in(colour_crtc + 1);
    fw.port_out(colour_crtc + 1, held);
    return back == 0x55;
}

bool status_bit_toggles() {
    Firmware& fw = firmware();
    std::uint8_t first = fw.port_in(mono_status) & 0x80;
    for (int i = 0; i < 30000; ++i) {
        if ((fw.port_in(mono_status) & 0x80) != first) return true;
    }
    return false;
}

}  // namespace

void set_mono_display() {
    display_info.crtc_port = 0x3B4;
    display_info.video_segment = 0xB000;
    display_info.is_colour = 0;
}

void identify_display(SourceLocation where) {
    OperationScope scope("identify_display", where);
    DisplayInfo& d = display_info;
    d.crtc_port = 0x3D4;
    d.video_segment = 0xB800;
    d.is_colour = 1;

    DisplayCombination dcc = firmware().read_display_combination();
    if (dcc.function == 0x1A) {
        d.alt_adapter = 0;
        d.alt_display = 0;
        if (dcc.alternate != 0) {
            AdapterDisplay alt = combination(dcc.alternate);
            d.alt_adapter = alt.adapter;
            d.alt_display = alt.display;
        }
        AdapterDisplay active = combination(dcc.active);
        d.adapter = active.adapter;
        d.display = active.display;
        if (d.adapter == 2) {
            set_mono_display();
        } else if (d.display == 1 || d.display == 5) {
            d.is_colour = 0;
        }
        return;
    }

    d.adapter = 4;
    d.alt_adapter = 0;
    constexpr std::uint8_t ega_subfunction = 0x10;
    EgaInformation ega = firmware().ega_information(ega_subfunction);
    if (ega.memory != ega_subfunction) {
        if (ega.mono_mode) set_mono_display();
        d.display = ega_display(ega.switches);
        d.alt_display = 0;
        return;
    }

    if (colour_crtc_answers()) {
        d.adapter = 3;
        d.display = 2;
        d.alt_adapter = 0;
        d.alt_display = 0;
        return;
    }

    set_mono_display();
    d.display = 1;
    d.alt_adapter = 0;
    d.alt_display = 0;
    d.adapter = status_bit_toggles() ? 1 : 2;
}

}  // namespace textscreen
