// What a module compiled for wasm32-wasip1 has besides the page calls it imports
// (web/page_calls.hpp): the page translates its keyboard events in an instance of its own (the
// answer, taken or not, is wanted at once, and this module runs in a worker), and hands each key
// to this one as if typed.
#include "web/page_calls.hpp"
#include "web/web_firmware.hpp"

#include <cstdio>
#include <cstdlib>

extern "C" TEXTSCREEN_PAGE_EXPORT(textscreen_queue_key) void textscreen_queue_key(int key) {
    textscreen::web::page_firmware().queue_key(static_cast<textscreen::KeyCode>(key));
}

// The module has no exception handling (the C++ library of the page's compiler is built without
// it): a throw ends the program, as an uncaught exception would, with its words on the page's
// console.
extern "C" void* __cxa_allocate_exception(unsigned long size) {
    static_cast<void>(size);
    return nullptr;
}

extern "C" [[noreturn]] void __cxa_throw(void*, void*, void (*)(void*)) {
    std::fputs(
        "the program threw an exception, which a program compiled in the page cannot catch\n",
        stderr);
    std::abort();
}

// The page's own instance, which translates keys: the page learns where it writes an event (the
// screen's start, with no program run).
extern "C" TEXTSCREEN_PAGE_EXPORT(textscreen_start_keys) void textscreen_start_keys() {
    textscreen::web::page_firmware().start();
}
