/*
 * Reads the local time of day once and then counts on with the steady clock, so later changes of
 * the system's time have no effect.
 */
#include "textscreen/pc_clock.hpp"

#include <ctime>

namespace textscreen {

std::uint64_t local_time_of_day_ms() {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Negative if to_time_t() rounds up; the sum below then takes 0.
    auto into_second = std::chrono::duration_cast<std::chrono::milliseconds>(
                           now - std::chrono::system_clock::from_time_t(seconds))
                           .count();
    const std::tm* local = std::localtime(&seconds);
    if (!local) return 0;
    // 01:02:03.250 gives 3,723 seconds, so 3,723,250.
    return static_cast<std::uint64_t>((local->tm_hour * 60 + local->tm_min) * 60 + local->tm_sec) *
               1000 +
           static_cast<std::uint64_t>(into_second > 0 ? into_second : 0);
}

HostClock::HostClock(std::uint64_t start_into_day)
    : start_(std::chrono::steady_clock::now()), start_into_day_(start_into_day) {}

// Runs on past midnight without wrapping; TickClock finds the day from it.
std::uint64_t HostClock::milliseconds() const {
    auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start_);
    return start_into_day_ + static_cast<std::uint64_t>(since.count());
}

}  // namespace textscreen
