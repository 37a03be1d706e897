// The page's side of the web firmware, as the module calls it: show a frame, sound a beep, wait
// for a key, give the page its turn, wait, end. The firmware's logic (web_firmware.cpp) is one;
// these calls are its only tie to the page, in two builds of the same declarations:
// - an Emscripten module (the eleven's): each is an EM_JS function of the module's own script
//   (page_calls_emscripten.hpp), calling Module.screen;
// - a module compiled for wasm32-wasip1 (a program compiled in the editor's page): each is an
//   import of the module "screen" named as below, which the page's worker provides
//   (web/editor/run_worker.js), read_key, yield, delay and stay_suspended suspending the module.
// The page calls the module back through the exports TEXTSCREEN_PAGE_EXPORT marks.
#pragma once

#include <cstdint>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#define TEXTSCREEN_PAGE_CALL(name)
#define TEXTSCREEN_PAGE_EXPORT(name) EMSCRIPTEN_KEEPALIVE
#else
#define TEXTSCREEN_PAGE_CALL(name) __attribute__((import_module("screen"), import_name(#name)))
#define TEXTSCREEN_PAGE_EXPORT(name) __attribute__((export_name(#name)))
#endif

extern "C" {

// The module is up: the page learns how to call it. `code` and `key` are the fields of a keyboard
// event the page writes (UTF-8, NUL-ended, `size` bytes each); textscreen_key_event's answer is a
// KeyCode, or `not_taken` or `taken_only`.
void screen_start(char* code, char* key, int size, int not_taken, int taken_only)
    TEXTSCREEN_PAGE_CALL(start);
// The canvas's pixels (RGBA, `pixels` of them) and, with a new frame, the screen as text (null
// where unchanged), and whether any of it blinks.
void screen_present(const std::uint32_t* rgba, int pixels, const char* text, int blinking)
    TEXTSCREEN_PAGE_CALL(present);
void screen_beep() TEXTSCREEN_PAGE_CALL(beep);
void screen_end(int status) TEXTSCREEN_PAGE_CALL(end);
// Returns once the page has a key for the module (or may have): the module sleeps meanwhile.
void screen_read_key() TEXTSCREEN_PAGE_CALL(read_key);
// The page's turn between two frames of a program that computes.
void screen_yield() TEXTSCREEN_PAGE_CALL(yield);
// Returns after `ms` milliseconds, the page running.
void screen_delay(double ms) TEXTSCREEN_PAGE_CALL(delay);
// The milliseconds since the last midnight by the page's local time.
double page_time_of_day() TEXTSCREEN_PAGE_CALL(time_of_day);
// Never returns: the ended module stays suspended until the page lets it go.
void stay_suspended() TEXTSCREEN_PAGE_CALL(stay_suspended);
}
