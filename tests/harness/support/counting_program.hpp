// A test-only program that counts with waits: it draws 1, waits 300 ms, draws 2, ... up to 9,
// each number at (0, 2n) with the tick count it read just before drawing it on row 1 (as
// decimal digits at (1, 0)); then it reads a key, shows its character at (2, 0) and reads
// another.
#pragma once

#include <cstdint>
#include <string>

#include "textscreen/textscreen.hpp"

namespace counting {

inline constexpr std::uint32_t step_ms = 300;
inline constexpr int last_number = 9;

inline void show_ticks(std::uint32_t ticks) {
    textscreen::set_cursor(1, 0);
    std::string digits = std::to_string(ticks) + "      ";
    textscreen::write_string(digits.c_str());
}

inline void run() {
    using namespace textscreen;
    set_text_mode();
    cursor_hidden();
    for (int n = 1; n <= last_number; ++n) {
        show_ticks(tick_count());
        set_cursor(0, static_cast<std::uint8_t>(2 * n));
        write_cell(static_cast<std::uint8_t>('0' + n));
        delay(step_ms);
    }
    KeyCode key = read_key();
    set_cursor(2, 0);
    write_cell(character_code(key));
    read_key();
}

}  // namespace counting
