// The PC's clock as the firmwares keep it: the timer ticks 1,193,180 / 65,536 times a second
// (18.2065 Hz), 1,573,040 (1800B0h) ticks a day, counted from midnight; the wait service takes
// its microseconds in CX (high word) and DX (low word).
#pragma once

#include <chrono>
#include <cstdint>

#include "textscreen/firmware.hpp"

namespace textscreen {

inline constexpr std::uint32_t ticks_per_day = 0x1800B0;
inline constexpr std::uint64_t milliseconds_per_day = 86'400'000;

// The tick count `milliseconds` after a midnight, in the day they fall in.
constexpr std::uint32_t ticks_at(std::uint64_t milliseconds) {
    return static_cast<std::uint32_t>(milliseconds % milliseconds_per_day * ticks_per_day /
                                      milliseconds_per_day);
}

// The wait service's registers for a count of microseconds, and back.
struct WaitRegisters {
    std::uint16_t cx;
    std::uint16_t dx;
    friend bool operator==(const WaitRegisters&, const WaitRegisters&) = default;
};
constexpr WaitRegisters wait_registers(std::uint32_t microseconds) {
    return {static_cast<std::uint16_t>(microseconds >> 16),
            static_cast<std::uint16_t>(microseconds & 0xFFFF)};
}
constexpr std::uint32_t wait_microseconds(WaitRegisters r) {
    return static_cast<std::uint32_t>(r.cx) << 16 | r.dx;
}

// The time-of-day service over a clock that counts milliseconds from a midnight: the midnight
// flag is set by a read in a later day than the read before it (or than the clock's start), and
// that read clears it.
class TickClock {
  public:
    TickCount read(std::uint64_t milliseconds) {
        std::uint64_t day = milliseconds / milliseconds_per_day;
        auto midnight = static_cast<std::uint8_t>(day != day_ ? 1 : 0);
        day_ = day;
        return {ticks_at(milliseconds), midnight};
    }

  private:
    std::uint64_t day_ = 0;
};

// A host's clock: the milliseconds from the midnight before the host started, the local time
// of day read once at the start and the steady clock counting from there on (a change of the
// system's time or of summer time does not make the ticks jump).
// The milliseconds since the last midnight by the system's local time (0 where it cannot say).
std::uint64_t local_time_of_day_ms();

class HostClock {
  public:
    HostClock() : HostClock(local_time_of_day_ms()) {}
    // A host that knows its local time otherwise (the page asks the browser's) passes it.
    explicit HostClock(std::uint64_t start_into_day);
    TickCount read_tick_count() { return ticks_.read(milliseconds()); }
    std::uint64_t milliseconds() const;

  private:
    std::chrono::steady_clock::time_point start_;
    std::uint64_t start_into_day_ = 0;
    TickClock ticks_;
};

}  // namespace textscreen
