// The firmware of a browser page: the video memory drawn on a 720x400 canvas as the VGA draws
// text mode 3, keys from the page's keyboard events through the PC keyboard's rules, the beep
// through Web Audio. The page (web/screen.js) gives each module a `screen` to talk to.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "picture/picture.hpp"
#include "textscreen/pc_clock.hpp"
#include "textscreen/vga_firmware.hpp"
#include "web/key_events.hpp"
#include "web/run_on_web.hpp"

namespace textscreen::web {

// The video services and the display services are the VGA's (VgaFirmware): the page answers
// as a VGA with a colour analog display, as a terminal does.
class WebFirmware : public VgaFirmware {
  public:
    void teletype(std::uint8_t character, std::uint8_t page) override;
    TickCount read_tick_count() override;
    // Draws the frame, then waits (the module suspended, the page free) for `microseconds`.
    void wait(std::uint32_t microseconds) override;
    // With no key queued, draws the frame, then waits (the module suspended, the page free) until
    // a key is queued; a key queued is read at once, with no frame.
    KeyCode read_key() override;
    // Draws the frame (the blinks stopped in their visible phase), tells the page the status, and
    // stops the module for good (suspended, never resumed).
    [[noreturn]] void terminate(std::uint8_t status) override;

    // Tells the page that the module is up, and how it calls this firmware.
    void start();
    // A keyboard event from the page: what the basic read delivers for it is queued.
    KeyEvents::Result key_event(const KeyEvent& event);
    // The blinks `ms` after the page started: the canvas is drawn again where a phase changed.
    void tick(double ms);
    // Presents the whole frame: the pixels at the current phases, and the screen as text. A
    // stepping page (web_run_traced.cpp) presents it after each call.
    void present();
    // What a stepping page needs besides: a key queued as if typed (a lesson's keys, given by their
    // names). queue_key is defined out of line, so that the default module, which never calls it,
    // stays as it is.
    void queue_key(KeyCode key);
    // Whether a key is queued: the next key read returns it at once, the page not run between.
    bool key_ready() const { return !keys_.empty(); }
    // Called as each frame is drawn, before the page has its turn (a key read with none queued, a
    // wait, a frame of a program that computes, the end): the traced module hands the page the
    // calls it holds there. Null (the default module) for none.
    void set_before_frame(void (*hook)()) { before_frame_ = hook; }

  protected:
    // While the program runs without reading a key, the canvas is drawn at least every 1/60 s, and
    // the page has its turn after each frame.
    void after_video_service() override { present_if_due(); }

  private:
    static constexpr std::chrono::microseconds frame_interval{1'000'000 / 60};
    static constexpr std::chrono::microseconds burst_frame_interval{500'000};
    void present_if_due();
    // The page's local time of day, in milliseconds since midnight, for the tick count.
    static std::uint64_t page_clock_start();
    void draw_pixels();
    // The pixels drawn last, to the page; `text` the screen as text, or null where unchanged.
    void show(const char* text, bool blinking);

    KeyEvents key_events_;
    std::deque<KeyCode> keys_;
    void (*before_frame_)() = nullptr;
    picture::BlinkPhases phases_;
    picture::Picture picture_;
    std::vector<std::uint32_t> rgba_;
    HostClock clock_{page_clock_start()};
    // Since the last frame, key read or wait.
    std::chrono::steady_clock::time_point running_since_ = std::chrono::steady_clock::now();
};

// The module's one web firmware, which the page's calls reach.
WebFirmware& page_firmware();

}  // namespace textscreen::web
