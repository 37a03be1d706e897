#include "web/web_firmware.hpp"

#include <emscripten.h>

#include <cstdlib>
#include <string_view>

#include "textscreen/vga_palette.hpp"

// The page's side. Module.screen is the page's view of this module (web/page.js): it shows the
// frames, sounds the beeps, hands over keys and hears of the end.

// The canvas's pixels (720x400, RGBA) and, with a new frame, the screen as text.
EM_JS(void, page_show, (const std::uint32_t* rgba, const char* text, int blinking), {
    Module.screen.show(HEAPU8.subarray(rgba, rgba + 720 * 400 * 4),
                       text ? UTF8ToString(text) : null, blinking != 0);
});
EM_JS(void, page_beep, (), { Module.screen.beep(); });
EM_JS(void, page_ended, (int status), { Module.screen.ended(status); });
// Resolves as soon as a key has been queued (at once if one is waiting); the module sleeps until
// then, and the page's event loop runs.
EM_ASYNC_JS(void, page_next_key, (), { await Module.screen.nextKey(); });
// Never resolves: the ended module stays suspended until the page lets it go. Ending it by exit()
// would throw the runtime's ExitStatus out of a promise, which a browser reports as an uncaught
// error (Firefox whatever the page does).
EM_ASYNC_JS(void, page_stop, (), { await new Promise(function(){}); });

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

void WebFirmware::draw_frame() {
    draw_pixels();
    std::string text = video_.plain_text();
    page_show(rgba_.data(), text.c_str(), anything_blinks(video_));
}

void WebFirmware::tick(double ms) {
    BlinkPhases now = blink_phases_at(ms);
    if (now == phases_) return;
    phases_ = now;
    draw_pixels();
    page_show(rgba_.data(), nullptr, true);
}

void WebFirmware::teletype(std::uint8_t character, std::uint8_t) {
    // The beep sounds after the picture that precedes it.
    if (video_.teletype(character)) {
        draw_frame();
        page_beep();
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

KeyCode WebFirmware::read_key() {
    draw_frame();
    while (keys_.empty())
        page_next_key();
    KeyCode key = keys_.front();
    keys_.pop_front();
    return key;
}

void WebFirmware::terminate(std::uint8_t status) {
    // The picture the page keeps stands still, its blinks in their visible phase.
    phases_ = {};
    draw_frame();
    page_ended(status);
    page_stop();
    std::abort();  // never reached: page_stop does not return
}

WebFirmware& page_firmware() {
    static WebFirmware firmware;
    return firmware;
}

}  // namespace textscreen

// What the page calls. Strings come in through one buffer the page writes (UTF-8, NUL-ended):
// the event's code, then its key.
extern "C" {

EMSCRIPTEN_KEEPALIVE char* web_event_buffer() {
    static char buffer[2][64];
    return &buffer[0][0];
}

// Modifier bits: 1 Shift, 2 Ctrl, 4 Alt, 8 AltGraph. Returns bit 0 where the page takes the key
// (and prevents its default action), bit 1 where a key was queued for the program, and that
// key's KeyCode in bits 8 to 23.
EMSCRIPTEN_KEEPALIVE int web_key_event(int modifiers, int down) {
    const char* buffer = web_event_buffer();
    textscreen::KeyEvent event{std::string_view(buffer),
                               std::string_view(buffer + 64),
                               (modifiers & 1) != 0,
                               (modifiers & 2) != 0,
                               (modifiers & 4) != 0,
                               (modifiers & 8) != 0,
                               down != 0};
    textscreen::KeyEvents::Result result = textscreen::page_firmware().key_event(event);
    return (result.taken ? 1 : 0) | (result.key ? 2 | *result.key << 8 : 0);
}

// The key that types the character `unicode` (text from a soft keyboard or a paste): its code
// written into the event buffer, and 1 returned, with 2 added where Shift is held; 0 for none.
EMSCRIPTEN_KEEPALIVE int web_key_of_character(int unicode) {
    auto key = textscreen::key_of_character(static_cast<char32_t>(unicode));
    if (!key) return 0;
    char* buffer = web_event_buffer();
    key->code.copy(buffer, 63);
    buffer[key->code.size()] = '\0';
    return 1 | (key->shift ? 2 : 0);
}

EMSCRIPTEN_KEEPALIVE void web_tick(double ms) {
    textscreen::page_firmware().tick(ms);
}
}
