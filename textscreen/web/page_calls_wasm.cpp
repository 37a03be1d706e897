// What a module compiled for wasm32-wasip1 has besides the page calls it imports
// (web/page_calls.hpp): the page translates its keyboard events in an instance of its own (the
// answer, taken or not, is wanted at once, and this module runs in a worker), and hands each key
// to this one as if typed.
#include "web/page_calls.hpp"
#include "web/web_firmware.hpp"

extern "C" TEXTSCREEN_PAGE_EXPORT(textscreen_queue_key) void textscreen_queue_key(int key) {
    textscreen::page_firmware().queue_key(static_cast<textscreen::KeyCode>(key));
}
