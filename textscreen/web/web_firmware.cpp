#include "web/web_firmware.hpp"

#include <emscripten.h>

#include <cstdlib>
#include <string_view>

#include "textscreen/vga_palette.hpp"

// The page's side. Module.screen is the page's view of this module (web/screen.js): it shows the
// frames, sounds the beeps, waits for keys and hears of the end. Each import screen_NAME calls
// the screen's method of the same name in the page's camel case (screen_read_key is readKey);
// the page calls this module back through the object screen_start hands it, whose methods are
// named so too (keyEvent is WebFirmware::key_event).

// The module is up: the page learns how to call this module. `code` and `key` are the fields of a
// keyboard event (UTF-8, NUL-ended, `size` bytes each, a longer text cut); textscreen_key_event's
// answer is a KeyCode, or `not_taken` or `taken_only`. The page gets {taken, key} and never sees
// these encodings. (Not formatted as C++: it is JS.)
// clang-format off
EM_JS(void, screen_start,
      (char* code, char* key, int size, int not_taken, int taken_only), {
    const encoder = new TextEncoder();
    const put = function(text, address) {
        const field = HEAPU8.subarray(address, address + size - 1);
        HEAPU8[address + encoder.encodeInto(text, field).written] = 0;
    };
    Module.screen.start({
        keyEvent: function(e) {
            put(e.code, code);
            put(e.key, key);
            const got = Module._textscreen_key_event(e.shift, e.ctrl, e.alt, e.altgraph, e.down);
            return {taken: got != not_taken, key: got >= 0 ? got : null};
        },
        keyOfCharacter: function(character) {
            const shift = Module._textscreen_key_of_character(character.codePointAt(0));
            return shift < 0 ? null : {code: UTF8ToString(code), shift: shift != 0};
        },
        tick: function(ms) { Module._textscreen_tick(ms); },
    });
});
// clang-format on
// The canvas's pixels (RGBA, the picture's size: the page has it from picture_size.js) and, with
// a new frame, the screen as text.
EM_JS(void, screen_show_frame,
      (const std::uint32_t* rgba, int pixels, const char* text, int blinking), {
          Module.screen.showFrame(HEAPU8.subarray(rgba, rgba + pixels * 4),
                                  text ? UTF8ToString(text) : null, blinking != 0);
      });
EM_JS(void, screen_beep, (), { Module.screen.beep(); });
EM_JS(void, screen_terminate, (int status), { Module.screen.terminate(status); });
// The page's half of read_key, called with no key queued: resolves as soon as one is; the module
// sleeps until then, and the page's event loop runs.
EM_ASYNC_JS(void, screen_read_key, (), { await Module.screen.readKey(); });
// The milliseconds since the last midnight by the browser's local time: asked of the page, which
// knows the time zone, rather than of the C library's time-zone code, which the module would carry.
EM_JS(double, page_time_of_day, (), {
    const d = new Date();
    return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 +
           d.getMilliseconds();
});
// The page's turn between two frames of a program that computes: resolves on the page's next task
// (web/page_turn.js), once the events queued before it (keys, clicks, painting) have run.
EM_ASYNC_JS(void, screen_yield, (), { await Module.screen.yield(); });
// The page's half of the wait service: resolves after `ms` milliseconds, the page running.
EM_ASYNC_JS(void, screen_delay, (double ms), { await Module.screen.delay(ms); });
// Never resolves: the ended module stays suspended until the page lets it go. Ending it by exit()
// would throw the runtime's ExitStatus out of a promise, which a browser reports as an uncaught
// error (Firefox whatever the page does).
EM_ASYNC_JS(void, stay_suspended, (), { await new Promise(function(){}); });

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

namespace textscreen {

namespace {

// One canvas pixel of each palette colour, as the canvas's bytes R, G, B, A read in memory order.
std::uint32_t rgba_of(int index) {
    const Rgb& c = vga_palette[index];
    return static_cast<std::uint32_t>(c.red) | static_cast<std::uint32_t>(c.green) << 8 |
           static_cast<std::uint32_t>(c.blue) << 16 | 0xFF000000u;
}

}  // namespace

void WebFirmware::draw_pixels() {
    draw_picture(video_, builtin_font(), phases_, picture_);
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
    screen_show_frame(rgba_.data(), static_cast<int>(rgba_.size()), text, blinking);
}

void WebFirmware::draw_frame() {
    if (before_frame_) before_frame_();
    running_since_ = std::chrono::steady_clock::now();
    draw_pixels();
    std::string text = video_.plain_text();
    show(text.c_str(), anything_blinks(video_));
}

void WebFirmware::tick(double ms) {
    BlinkPhases now = blink_phases_at(ms);
    if (now == phases_) return;
    phases_ = now;
    draw_pixels();
    show(nullptr, true);
}

void WebFirmware::teletype(std::uint8_t character, std::uint8_t) {
    // The beep sounds after the picture that precedes it.
    if (video_.teletype(character)) {
        draw_frame();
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
    if (now - running_since_ >= interval) {
        draw_frame();
        // The page runs between two frames: its keys are queued, its buttons answer (Stop among
        // them, which lets this module go while it is suspended here), and it paints the frame.
        turn_since_ = now;
        screen_yield();
    } else if (!keys_.empty() && now - turn_since_ >= burst_turn_interval) {
        // A burst's keys are read at once, none waited for, so the page has its turn here
        // whatever each key takes: it answers all through a long replay, with no frame drawn.
        turn_since_ = now;
        screen_yield();
    }
}

TickCount WebFirmware::read_tick_count() {
    TickCount t = clock_.read_tick_count();
    present_if_due();
    return t;
}

void WebFirmware::wait(std::uint32_t microseconds) {
    draw_frame();
    screen_delay(microseconds / 1000.0);
    running_since_ = std::chrono::steady_clock::now();
    turn_since_ = running_since_;
}

KeyCode WebFirmware::read_key() {
    // A key already queued is read at once, with no frame: a burst of keys (a lesson's thousand)
    // is drawn once, when the program comes to wait.
    if (keys_.empty()) draw_frame();
    bool waited = keys_.empty();
    while (keys_.empty())
        screen_read_key();
    KeyCode key = keys_.front();
    keys_.pop_front();
    running_since_ = std::chrono::steady_clock::now();
    if (waited) turn_since_ = running_since_;
    return key;
}

void WebFirmware::terminate(std::uint8_t status) {
    // The picture the page keeps stands still, its blinks in their visible phase.
    phases_ = {};
    draw_frame();
    screen_terminate(status);
    stay_suspended();
    std::abort();  // never reached: stay_suspended does not return
}

WebFirmware& page_firmware() {
    static WebFirmware firmware;
    return firmware;
}

}  // namespace textscreen

// What the page calls, through the object screen_start hands it.
extern "C" {

EMSCRIPTEN_KEEPALIVE int textscreen_key_event(int shift, int ctrl, int alt, int altgraph,
                                              int down) {
    textscreen::KeyEvent event{std::string_view(event_code),
                               std::string_view(event_key),
                               shift != 0,
                               ctrl != 0,
                               alt != 0,
                               altgraph != 0,
                               down != 0};
    textscreen::KeyEvents::Result result = textscreen::page_firmware().key_event(event);
    if (result.key) return *result.key;
    return result.taken ? key_taken_only : key_not_taken;
}

// The key that types the character `unicode` (text from a soft keyboard or a paste): its code
// written into the event's code field, and 1 returned where Shift is held, 0 where not; -1 for
// none.
EMSCRIPTEN_KEEPALIVE int textscreen_key_of_character(int unicode) {
    auto key = textscreen::key_of_character(static_cast<char32_t>(unicode));
    if (!key) return -1;
    std::size_t size = key->code.copy(event_code, event_field_size - 1);
    event_code[size] = '\0';
    return key->shift ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void textscreen_tick(double ms) {
    textscreen::page_firmware().tick(ms);
}
}
