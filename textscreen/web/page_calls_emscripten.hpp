// The page calls of an Emscripten module (web/page_calls.hpp): EM_JS functions of the module's
// own script, included once, by web_firmware.cpp, so that they come with the firmware into every
// module that links it.
#pragma once

#include <emscripten.h>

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
EM_JS(void, screen_present, (const std::uint32_t* rgba, int pixels, const char* text, int blinking),
      {
          Module.screen.present(HEAPU8.subarray(rgba, rgba + pixels * 4),
                                text ? UTF8ToString(text) : null, blinking != 0);
      });
EM_JS(void, screen_beep, (), { Module.screen.beep(); });
EM_JS(void, screen_end, (int status), { Module.screen.end(status); });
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
