#include "web/web_firmware.hpp"

#include <cstdlib>
#include <string_view>

#include "textscreen/vga_palette.hpp"

#include "web/page_calls.hpp"
#ifdef __EMSCRIPTEN__
#include "page_calls_emscripten.hpp"
#endif

namespace {

// The fields of the keyboard event the page writes: its code, then its key.
constexpr int event_field_size = 64;
char event_code[event_field_size];
char event_key[event_field_size];

// What textscreen_key_event answers besides a KeyCode (0 to FFFFh). A key queued is always a key
// taken.
constexpr int key_not_taken = -1;   // no key of the PC keyboard: the browser's to act on
constexpr int key_taken_only = -2;  // a key of the PC keyboard that gives the program nothing

}  // namespace

namespace textscreen::web {

namespace {

// One canvas pixel of each palette colour, as the canvas's bytes R, G, B, A read in memory order.
std::uint32_t rgba_of(int index) {
    const Rgb& c = vga_palette[index];
    return static_cast<std::uint32_t>(c.red) | static_cast<std::uint32_t>(c.green) << 8 |
           static_cast<std::uint32_t>(c.blue) << 16 | 0xFF000000u;
}

}  // namespace

void WebFirmware::draw_pixels() {
    picture::draw_picture(video_, picture::builtin_font(), phases_, picture_);
    rgba_.resize(picture_.pixels.size());
    std::uint32_t colours[16];
    for (int i = 0; i < 16; ++i)
        colours[i] = rgba_of(i);
    for (std::size_t i = 0; i < rgba_.size(); ++i)
        rgba_[i] = colours[picture_.pixels[i]];
}

void WebFirmware::start() {
    screen_start(event_code, event_key, event_field_size, key_not_taken, key_taken_only);
}

void WebFirmware::show(const char* text, bool blinking) {
    screen_present(rgba_.data(), static_cast<int>(rgba_.size()), text, blinking);
}

void WebFirmware::present() {
    if (before_frame_) before_frame_();
    running_since_ = std::chrono::steady_clock::now();
    draw_pixels();
    std::string text = video_.plain_text();
    show(text.c_str(), picture::anything_blinks(video_));
}

void WebFirmware::tick(double ms) {
    picture::BlinkPhases now = picture::blink_phases_at(ms);
    if (now == phases_) return;
    phases_ = now;
    draw_pixels();
    show(nullptr, true);
}

void WebFirmware::teletype(std::uint8_t character, std::uint8_t) {
    // The beep sounds after the picture that precedes it.
    if (video_.teletype(character)) {
        present();
        screen_beep();
    } else {
        present_if_due();
    }
}

KeyEvents::Result WebFirmware::key_event(const KeyEvent& event) {
    KeyEvents::Result result = key_events_.handle(event);
    if (result.key) keys_.push_back(*result.key);
    return result;
}

void WebFirmware::queue_key(KeyCode key) {
    keys_.push_back(key);
}

std::uint64_t WebFirmware::page_clock_start() {
    double ms = page_time_of_day();
    return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

void WebFirmware::present_if_due() {
    auto now = std::chrono::steady_clock::now();
    // With keys still queued (a lesson's link replayed, a paste) the program goes through a burst
    // of them, each read at once: a key that takes longer than a frame's time then shows only at
    // the burst's pace, so that the burst costs a few frames and not one a key.
    auto interval = keys_.empty() ? frame_interval : burst_frame_interval;
    if (now - running_since_ < interval) return;
    present();
    // The page runs between two frames: its keys are queued, its buttons answer (Stop among them,
    // which lets this module go while it is suspended here), and it paints the frame.
    screen_yield();
}

TickCount WebFirmware::read_tick_count() {
    TickCount t = clock_.read_tick_count();
    present_if_due();
    return t;
}

void WebFirmware::wait(std::uint32_t microseconds) {
    present();
    screen_delay(microseconds / 1000.0);
    running_since_ = std::chrono::steady_clock::now();
}

KeyCode WebFirmware::read_key() {
    // A key already queued is read at once, with no frame: a burst of keys (a lesson's thousand)
    // is drawn once, when the program comes to wait.
    if (keys_.empty()) present();
    while (keys_.empty())
        screen_read_key();
    KeyCode key = keys_.front();
    keys_.pop_front();
    running_since_ = std::chrono::steady_clock::now();
    return key;
}

void WebFirmware::terminate(std::uint8_t status) {
    // The picture the page keeps stands still, its blinks in their visible phase.
    phases_ = {};
    present();
    screen_end(status);
    stay_suspended();
    std::abort();  // never reached: stay_suspended does not return
}

WebFirmware& page_firmware() {
    static WebFirmware firmware;
    return firmware;
}

}  // namespace textscreen::web

// What the page calls, through the object screen_start hands it.
extern "C" {

TEXTSCREEN_PAGE_EXPORT(textscreen_key_event)
int textscreen_key_event(int shift, int ctrl, int alt, int altgraph, int down) {
    textscreen::web::KeyEvent event{std::string_view(event_code),
                                    std::string_view(event_key),
                                    shift != 0,
                                    ctrl != 0,
                                    alt != 0,
                                    altgraph != 0,
                                    down != 0};
    textscreen::web::KeyEvents::Result result = textscreen::web::page_firmware().key_event(event);
    if (result.key) return *result.key;
    return result.taken ? key_taken_only : key_not_taken;
}

// The key that types the character `unicode` (text from a soft keyboard or a paste): its code
// written into the event's code field, and 1 returned where Shift is held, 0 where not; -1 for
// none.
TEXTSCREEN_PAGE_EXPORT(textscreen_key_of_character) int textscreen_key_of_character(int unicode) {
    auto key = textscreen::web::key_of_character(static_cast<char32_t>(unicode));
    if (!key) return -1;
    std::size_t size = key->code.copy(event_code, event_field_size - 1);
    event_code[size] = '\0';
    return key->shift ? 1 : 0;
}

TEXTSCREEN_PAGE_EXPORT(textscreen_tick) void textscreen_tick(double ms) {
    textscreen::web::page_firmware().tick(ms);
}
}
