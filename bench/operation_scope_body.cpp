// What the operation markers cost: screens of text written through write_string. Compiled
// twice into the benchmark, once as the library is built and once with the library's namespace
// renamed and its markers compiled out, so that both run in one process.
#include "textscreen/firmware.hpp"
#include "textscreen/textscreen.hpp"
#include "virtual/virtual_pc.hpp"

using textscreen::virtual_pc::VirtualPc;

namespace textscreen::bench {

namespace {

// A firmware that does nothing but keep the cursor: the markers weigh the most against it.
class NullFirmware : public Firmware {
  public:
    void set_video_mode(std::uint8_t) override { cursor_ = {0, 0}; }
    void set_cursor_shape(std::uint8_t, std::uint8_t) override {}
    void set_cursor_position(std::uint8_t, CursorPosition p) override { cursor_ = p; }
    CursorPosition read_cursor_position(std::uint8_t) override { return cursor_; }
    void write_character_attribute(std::uint8_t character, std::uint8_t, std::uint8_t,
                                   std::uint16_t) override {
        sum_ += character;
    }
    void teletype(std::uint8_t, std::uint8_t) override {}
    EgaInformation ega_information(std::uint8_t s) override { return {s, 0, 0}; }
    DisplayCombination read_display_combination() override { return {0, 0, 0}; }
    KeyCode read_key() override { return 0; }
    TickCount read_tick_count() override { return {0, 0}; }
    void wait(std::uint32_t) override {}
    [[noreturn]] void terminate(std::uint8_t) override { throw 0; }
    std::uint8_t port_in(std::uint16_t) override { return 0xFF; }
    void port_out(std::uint16_t, std::uint8_t) override {}

    unsigned long sum_ = 0;

  private:
    CursorPosition cursor_{0, 0};
};

// 80 characters: each call of write_string fills one row.
constexpr char row[] =
    "Premuto il Tasto Standard Lettera Minuscola ~a~ - Corso di programmazione del PC";
static_assert(sizeof row - 1 == 80);

}  // namespace

// Writes `screens` screens of 25 rows on the null firmware, or on a virtual PC; returns a sum
// of what was written, so that nothing is left out.
unsigned long write_screens(int screens, bool on_virtual_pc) {
    NullFirmware null;
    VirtualPc pc;
    Firmware& fw = on_virtual_pc ? static_cast<Firmware&>(pc) : null;
    install_firmware(fw);
    set_text_mode();
    for (int s = 0; s < screens; ++s) {
        for (int r = 0; r < 25; ++r)
            write_string(row);
    }
    return on_virtual_pc ? pc.video.cells[24][79].character + pc.video.cursor.row : null.sum_;
}

}  // namespace textscreen::bench
