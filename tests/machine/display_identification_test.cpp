/*
 * Sets up virtual machines with different display hardware, runs identify_display on them and
 * compares the DisplayInfo it leaves in the global display_info. The equipment can answer with a
 * display combination code, with EGA information, or only to port probes, and the rows cover all
 * three. Further tests look at what surrounds the identification: the attributes used for unknown
 * adapters, the controller registers around a probe and the number of status port reads. The
 * record is shared between tests, so several put it back with reset_state.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "table_case.hpp"
#include "textscreen/textscreen.hpp"
#include "virtual/virtual_pc.hpp"

using textscreen::virtual_pc::Equipment;
using textscreen::virtual_pc::VirtualPc;

using namespace textscreen;

namespace textscreen::virtual_pc {
// How the equipment answers, in a row's failure message (beside Equipment, where gtest looks).
void PrintTo(const Equipment& e, std::ostream* os) {
    *os << std::hex << "{display combination " << int(e.display_combination.function) << " "
        << int(e.display_combination.active) << " " << int(e.display_combination.alternate)
        << ", EGA " << int(e.ega.memory) << " " << int(e.ega.mono_mode) << " "
        << int(e.ega.switches) << (e.colour_crtc ? ", colour CRTC" : "") << std::dec
        << ", status toggles every " << e.status_toggle_reads << " reads}";
}
}  // namespace textscreen::virtual_pc

namespace {

// Identifies the display on `equipment`, from a record that is not the built-in one, so that
// every field must be written by the identification.
DisplayInfo identify_on(VirtualPc& pc, const Equipment& equipment) {
    // The equipment goes in before identify_display asks the machine about it. The caller owns the
    // PC and so can look at its registers and read counters afterwards.
    pc.equipment = equipment;
    install_firmware(pc);
    display_info = DisplayInfo{0xEE, 0xEE, 0x1234, 0x5678, 0xEE, 0xEE, 0xEE};
    identify_display();
    return display_info;
}

TEST(IdentifyDisplay, FillsTheWholeRecordForEachEquipment) {
    // Rows of {{name, equipment}, the record identify_display fills}.
    using Case = TableCase<std::pair<const char*, Equipment>, DisplayInfo>;
    // The record lists adapter, display, video segment, controller port, is_colour, and then the
    // adapter and display of a second card. A VGA with an MDA beside it gives {6, 6, 0xB800,
    // 0x3D4, 1, 2, 1}; with the MDA active the pairs change places. For the ega_card rows the mode
    // decides segment, port and is_colour while the switches decide the display, so switches 4 in
    // colour mode give display 1 with is_colour 1.
    const Case cases[] = {
        {{"VGA, colour analog display", Equipment::vga(0x08)}, builtin_display_info},
        {{"VGA, monochrome analog display", Equipment::vga(0x07)}, {6, 5, 0xB800, 0x3D4, 0, 0, 0}},
        {{"MCGA, digital colour display", Equipment::vga(0x0A)}, {5, 4, 0xB800, 0x3D4, 1, 0, 0}},
        {{"MCGA, monochrome analog display", Equipment::vga(0x0B)}, {5, 5, 0xB800, 0x3D4, 0, 0, 0}},
        {{"MDA reported by the firmware", Equipment::vga(0x01)}, {2, 1, 0xB000, 0x3B4, 0, 0, 0}},
        {{"EGA reported, monochrome display", Equipment::vga(0x05)},
         {4, 1, 0xB800, 0x3D4, 0, 0, 0}},
        {{"CGA reported", Equipment::vga(0x02)}, {3, 2, 0xB800, 0x3D4, 1, 0, 0}},
        {{"VGA colour with an MDA beside it", Equipment::vga(0x08, 0x01)},
         {6, 6, 0xB800, 0x3D4, 1, 2, 1}},
        {{"MDA active, VGA colour beside it", Equipment::vga(0x01, 0x08)},
         {2, 1, 0xB000, 0x3B4, 0, 6, 6}},
        {{"EGA, colour mode, switches 9", Equipment::ega_card(false, 9)},
         {4, 4, 0xB800, 0x3D4, 1, 0, 0}},
        {{"EGA, colour mode, switches 4 (monochrome display)", Equipment::ega_card(false, 4)},
         {4, 1, 0xB800, 0x3D4, 1, 0, 0}},
        {{"EGA, monochrome mode, switches 11", Equipment::ega_card(true, 11)},
         {4, 1, 0xB000, 0x3B4, 0, 0, 0}},
        {{"EGA, monochrome mode, switches 0", Equipment::ega_card(true, 0)},
         {4, 2, 0xB000, 0x3B4, 0, 0, 0}},
        {{"CGA found by the probe", Equipment::cga()}, {3, 2, 0xB800, 0x3D4, 1, 0, 0}},
        {{"monochrome card, status bit toggling", Equipment::mono_card(700)},
         {1, 1, 0xB000, 0x3B4, 0, 0, 0}},
        {{"monochrome card, bit changing on the first re-read", Equipment::mono_card(1)},
         {1, 1, 0xB000, 0x3B4, 0, 0, 0}},
        {{"monochrome card, status bit still", Equipment::mono_card(0)},
         {2, 1, 0xB000, 0x3B4, 0, 0, 0}},
        // Codes the tables leave out read as no adapter and no display.
        {{"reserved code 03h", Equipment::vga(0x03)}, {0, 0, 0xB800, 0x3D4, 1, 0, 0}},
        {{"professional graphics 06h", Equipment::vga(0x06)}, {0, 0, 0xB800, 0x3D4, 1, 0, 0}},
        {{"reserved code 09h", Equipment::vga(0x09)}, {0, 0, 0xB800, 0x3D4, 1, 0, 0}},
        {{"code 0Dh, past the table", Equipment::vga(0x0D)}, {0, 0, 0xB800, 0x3D4, 1, 0, 0}},
        {{"code FFh, a combination the firmware cannot tell", Equipment::vga(0xFF, 0xFF)},
         {0, 0, 0xB800, 0x3D4, 1, 0, 0}},
        {{"EGA switches 12, past the table", Equipment::ega_card(false, 12)},
         {4, 0, 0xB800, 0x3D4, 1, 0, 0}},
        {{"EGA switches FFh, monochrome mode", Equipment::ega_card(true, 0xFF)},
         {4, 0, 0xB000, 0x3B4, 0, 0, 0}},
    };
    for_each_row(cases, [](const Case& k) {
        VirtualPc pc;
        DisplayInfo got = identify_on(pc, k.input.second);
        EXPECT_EQ(got, k.expected)
            << "got adapter " << int(got.adapter) << " display " << int(got.display) << " colour "
            << int(got.is_colour) << " alternate " << int(got.alt_adapter) << "/"
            << int(got.alt_display) << std::hex << " segment " << got.video_segment << " port "
            << got.crtc_port;
    });
}

TEST(IdentifyDisplay, UnknownAdaptersGetTheMonochromeRenditionThoughIsColourStays1) {
    for (std::uint8_t code : {0x03, 0x06, 0x09, 0xFF}) {
        VirtualPc pc;
        identify_on(pc, Equipment::vga(code));
        EXPECT_EQ(display_info.is_colour, 1);
        // The record says colour, yet adapter 0 takes the monochrome path, so white on blue, 0x1F,
        // turns into reverse video, 0x70.
        current_attribute = 0x1F;
        adapt_attribute();
        EXPECT_EQ(current_attribute, 0x70) << std::hex << int(code);
    }
    // Puts the shared record back so that later tests do not begin with an unidentified adapter.
    reset_state();
}

TEST(IdentifyDisplay, TheCrtControllerProbeLeavesRegister0FAsItWas) {
    for (const Equipment& e : {Equipment::cga(), Equipment::mono_card(0)}) {
        VirtualPc pc;
        // Nonzero starting values make it visible if the probe leaves register 0x0F cleared or
        // clears 0x0E beside it.
        pc.colour_crtc.registers[0x0F] = 0xA7;
        pc.colour_crtc.registers[0x0E] = 0x01;
        identify_on(pc, e);
        EXPECT_EQ(pc.colour_crtc.registers[0x0F], 0xA7);
        EXPECT_EQ(pc.colour_crtc.registers[0x0E], 0x01);
    }
}

TEST(IdentifyDisplay, TheStatusProbeReadsThePortAtMost30001Times) {
    // Rows of {toggle_reads, reads}.
    using Case = TableCase<int, int>;
    // One first read is followed by re-reads until the status bit differs, 30000 at most. A bit
    // that changes on re-read 500 costs 501 reads; one that never changes, input 0, costs 1 +
    // 30000 = 30001, the same as one that changes on the very last re-read.
    for_each_row({Case{0, 30001}, Case{1, 2}, Case{30000, 30001}, Case{500, 501}},
                 [&](const Case& k) {
                     VirtualPc pc;
                     identify_on(pc, Equipment::mono_card(k.input));
                     EXPECT_EQ(pc.status_port_reads, k.expected) << k.input;
                 });
    reset_state();
}

TEST(SetMonoDisplay, SwitchesToTheMonochromeBufferAndControllerOnly) {
    reset_state();
    set_mono_display();
    // Adapter and display stay at 6 while buffer, port and is_colour change. The adapter number
    // therefore still names a colour-capable card, and it is is_colour 0 that turns 0x4F into 0x70
    // below.
    EXPECT_EQ(display_info, (DisplayInfo{6, 6, 0xB000, 0x3B4, 0, 0, 0}));
    current_attribute = 0x4F;
    adapt_attribute();
    EXPECT_EQ(current_attribute, 0x70);
    reset_state();
}

}  // namespace
