// The PC's clock: the tick count's arithmetic and its midnight flag, the wait's CX:DX, the
// library's delay and tick_count as the trace records them, and the virtual PC's clock, which
// moves only by waits, with the keys of a list arriving at their times.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "counting_program.hpp"
#include "keyboard/key_list.hpp"
#include "table_case.hpp"
#include "textscreen/pc_clock.hpp"
#include "trace/trace_text.hpp"
#include "trace/tracing_firmware.hpp"
#include "virtual/virtual_pc.hpp"

using textscreen::virtual_pc::VirtualPc;

using namespace textscreen;

namespace {

TEST(Clock, TicksSinceMidnight) {
    // Milliseconds after a midnight, the tick count then: 1800B0h ticks a day, 54.9254 ms each.
    using Case = TableCase<std::uint64_t, std::uint32_t>;
    for_each_row<std::uint64_t, std::uint32_t>(
        {
            {0, 0},
            {54, 0},
            {55, 1},
            {1000, 18},
            {60'000, 1092},
            {3'600'000, 65543},
            {86'399'999, 0x1800AF},
            {86'400'000, 0},  // the next midnight: the count starts again
            {86'400'055, 1},
        },
        [](const Case& c) { EXPECT_EQ(ticks_at(c.input), c.expected); });
}

TEST(Clock, TheMidnightFlagIsSetByTheFirstReadOfANewDayAndCleared) {
    // Reads at these milliseconds, the flags they give back.
    using Case = TableCase<std::vector<std::uint64_t>, std::vector<std::uint8_t>>;
    const Case cases[] = {
        {{0, 1000, 86'399'999}, {0, 0, 0}},
        {{86'399'999, 86'400'000, 86'400'001}, {0, 1, 0}},
        {{1000, 3 * 86'400'000ull}, {0, 1}},  // two midnights passed: the flag once
        {{86'400'000}, {1}},                  // the first read, a day after the clock's start
    };
    for_each_row(cases, [](const Case& c) {
        TickClock clock;
        std::vector<std::uint8_t> flags;
        for (std::uint64_t ms : c.input)
            flags.push_back(clock.read(ms).midnight);
        EXPECT_EQ(flags, c.expected);
    });
}

TEST(Clock, TheWaitTakesItsMicrosecondsInCxAndDx) {
    using Case = TableCase<std::uint32_t, WaitRegisters>;
    for_each_row<std::uint32_t, WaitRegisters>(
        {
            {0, {0x0000, 0x0000}},
            {1000, {0x0000, 0x03E8}},
            {65'536, {0x0001, 0x0000}},
            {300'000, {0x0004, 0x93E0}},
            {0xFFFFFFFF, {0xFFFF, 0xFFFF}},
        },
        [](const Case& c) {
            EXPECT_EQ(wait_registers(c.input), c.expected);
            EXPECT_EQ(wait_microseconds(c.expected), c.input);
        });
}

std::uint32_t delay_ms = 0;
void one_delay() {
    delay(delay_ms);
    tick_count();
}

// A delay is the wait service with its microseconds in CX:DX, one wait of at most FFFFFFFFh
// microseconds at a time; the tick count comes back in CX:DX with the midnight flag in AL.
TEST(Clock, DelayAndTickCountAsTheTraceRecordsThem) {
    using Case = TableCase<std::uint32_t, std::vector<std::string>>;
    const Case cases[] = {
        {300, {"INT 15h AH=86h CX=0004h DX=93E0h", "INT 1Ah AH=00h -> CX=0000h DX=0005h AL=00h"}},
        {5'000'000,
         {"INT 15h AH=86h CX=FFFFh DX=FED8h", "INT 15h AH=86h CX=2A05h DX=F328h",
          "INT 1Ah AH=00h -> CX=0001h DX=6398h AL=00h"}},
    };
    for_each_row(cases, [](const Case& c) {
        VirtualPc pc;
        pc.timeline_end_ms = c.input;
        trace::Recording recording;
        trace::TracingFirmware tracer(pc, recording);
        delay_ms = c.input;
        pc.run(one_delay, &tracer);
        std::vector<std::string> calls;
        for (const trace::Call& call : recording.calls) {
            std::string text = call.instruction + " " + call.function;
            if (!call.passed.empty()) text += " " + call.passed;
            if (!call.given_back.empty()) text += " -> " + call.given_back;
            calls.push_back(text);
            EXPECT_EQ(call.from.size(), 1u) << text;
            ASSERT_TRUE(call.place) << text;
            EXPECT_EQ(call.place->file, "clock_test.cpp");
        }
        EXPECT_EQ(calls, c.expected);
    });
}

struct CountingRun {
    std::string row0;   // the numbers drawn
    std::string ticks;  // the tick count the program read last (before drawing its last number)
    std::string key;    // the key it read after the count, at (2, 0)
    bool in_wait;       // stopped in a wait, the list's time run out
    std::uint64_t clock_ms;
};

std::string row_text(const VirtualPc& pc, int row, int columns) {
    std::string out;
    for (int c = 0; c < columns; ++c)
        out += static_cast<char>(pc.video.cells[row][c].character);
    while (!out.empty() && (out.back() == ' ' || out.back() == '\0'))
        out.pop_back();
    return out;
}

CountingRun counting_run(const std::string& list) {
    std::uint64_t length = 0;
    auto keys = keyboard::parse_key_list(list, nullptr, &length);
    EXPECT_TRUE(keys) << list;
    VirtualPc pc;
    for (const keyboard::ListedKey& k : *keys)
        pc.press_at(k.at, k.code);
    pc.timeline_end_ms = length;
    VirtualPc::Outcome outcome = pc.run(counting::run);
    return {row_text(pc, 0, 20), row_text(pc, 1, 10), row_text(pc, 2, 1), outcome.in_wait,
            pc.clock_us / 1000};
}

// The key list as a timeline: its waits and the program's delays move the one virtual clock.
TEST(Clock, TheVirtualClockMovesOnlyByWaits) {
    using Case = TableCase<std::string, CountingRun>;
    const Case cases[] = {
        // No time at all: the first number, and the run stops in the first delay.
        {"", {"  1", "0", "", true, 0}},
        // Numbers at 0, 300, 600, 900 ms; the delay from 900 would pass 1000.
        {"<wait 1000>", {"  1 2 3 4", "16", "", true, 1000}},
        // A key queued from the start: the program runs on to read it (nine numbers, 2700 ms),
        // then waits for the next key.
        {"x", {"  1 2 3 4 5 6 7 8 9", "43", "x", false, 2700}},
        // A key that comes at 5 s: the key read waits for it, the clock moving to its time.
        {"<wait 5000> x", {"  1 2 3 4 5 6 7 8 9", "43", "x", false, 5000}},
        // A key at 500 ms comes during the program's waits and stays queued.
        {"<wait 500> x <WAIT 100>", {"  1 2 3 4 5 6 7 8 9", "43", "x", false, 2700}},
    };
    for_each_row(cases, [](const Case& c) {
        CountingRun r = counting_run(c.input);
        EXPECT_EQ(r.row0, c.expected.row0);
        EXPECT_EQ(r.ticks, c.expected.ticks);
        EXPECT_EQ(r.key, c.expected.key);
        EXPECT_EQ(r.in_wait, c.expected.in_wait);
        EXPECT_EQ(r.clock_ms, c.expected.clock_ms);
    });
}

// Waits in the key list: their times, and the waits that are not waits.
TEST(Clock, KeyListWaits) {
    using Case = TableCase<std::string, std::vector<std::uint64_t>>;  // key times, then length
    for_each_row<std::string, std::vector<std::uint64_t>>(
        {
            {"a b", {0, 0, 0}},
            {"a <wait 500> b", {0, 500, 500}},
            {"<wait 10><wait 20>a <wait\t5>", {30, 35}},
            {"<Wait 0>a", {0, 0}},
        },
        [](const Case& c) {
            std::uint64_t length = 99;
            auto keys = keyboard::parse_key_list(c.input, nullptr, &length);
            ASSERT_TRUE(keys);
            std::vector<std::uint64_t> times;
            for (const keyboard::ListedKey& k : *keys)
                times.push_back(k.at);
            times.push_back(length);
            EXPECT_EQ(times, c.expected);
        });
    using Bad = TableCase<std::string, std::string>;
    for_each_row<std::string, std::string>(
        {
            {"a <wait> b", "<wait>"},
            {"<wait 5s>", "<wait 5s>"},
            {"<wait -5>", "<wait -5>"},
            {"<wait 86400001>", "<wait 86400001>"},
            {"<wait 5", "<wait 5"},
        },
        [](const Bad& c) {
            std::string bad;
            EXPECT_FALSE(keyboard::parse_key_list(c.input, &bad));
            EXPECT_EQ(bad, c.expected);
        });
}

}  // namespace
