// What a module compiled for wasm32-wasip1 has besides the page calls it imports
// (web/page_calls.hpp): the page translates its keyboard events in an instance of its own (the
// answer, taken or not, is wanted at once, and this module runs in a worker), and hands each key
// to this one as if typed.
#include "web/page_calls.hpp"
#include "web/web_firmware.hpp"

#include <cstdint>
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

// Where the browser cannot suspend a module on a promise, the compiler rewrites it so that it
// unwinds its own call stack into memory and winds it back (Binaryen's Asyncify): this is that
// memory, the locals of every call between _start and the page call that waits. Its first two
// words say where the saved calls begin and where the room ends, set here for an empty room
// (run_worker.js asks for it before each wait). The program's own stack is elsewhere.
namespace {
struct SuspendRoom {
    std::uint32_t next;
    std::uint32_t end;
    alignas(8) unsigned char calls[64 * 1024];
};
SuspendRoom suspend_room;
}  // namespace

extern "C" TEXTSCREEN_PAGE_EXPORT(textscreen_suspend_room) void* textscreen_suspend_room() {
    suspend_room.next =
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(suspend_room.calls));
    suspend_room.end = static_cast<std::uint32_t>(
        reinterpret_cast<std::uintptr_t>(suspend_room.calls + sizeof suspend_room.calls));
    return &suspend_room;
}
