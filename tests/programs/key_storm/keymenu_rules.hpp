// The rules of keymenu for the key storms, and the keys its weighted storms favour.
#pragma once

#include <string>
#include <vector>

#include "storm.hpp"

namespace storm {

// keymenu: the message line, row 12 columns 15 to 68, is all that a key changes. Named and
// accepted keys show in white on blue, refused keys in white on red with one beep each.
class KeymenuRules : public Rules {
  public:
    enum Reaction { named, accepted, refused, ends, reactions };

    static Reaction reaction(KeyCode key) {
        std::uint8_t code = character_code(key);
        if (code == 0) {
            std::uint8_t scan = scan_code(key);
            bool is_named = scan == keys::scan::f1 || scan == keys::scan::f10 ||
                            scan == keys::scan::left || scan == keys::scan::right;
            return is_named ? named : refused;
        }
        if (code == esc_code) return ends;
        if (code >= '1' && code <= '3') return accepted;
        if (folded(key) == 'A' || folded(key) == 'B') return accepted;
        if (folded(key) == 'Q') return ends;
        return refused;
    }
    static bool is_exit(KeyCode key) { return reaction(key) == ends; }

    Ending ending(const Keys& storm) const override {
        std::size_t i = first_key_where(storm, is_exit);
        return {i + 1, static_cast<std::uint8_t>(is_esc(storm[i]) ? 27 : 81)};
    }
    void take(KeyCode key) override {
        Reaction r = reaction(key);
        ++seen_[r];
        if (r == named || r == accepted) line_attribute_ = 0x1F;
        if (r == refused) line_attribute_ = 0x4F;
    }
    std::size_t beeps(KeyCode key) const override { return reaction(key) == refused ? 1 : 0; }
    int most_writes_per_key() const override { return 54; }
    const char* check_write(CursorPosition at, std::uint8_t) const override {
        if (message_line.holds(at)) return nullptr;
        return "outside the message line (row 12, columns 15 to 68)";
    }
    std::string check_after_key(const VirtualPc& pc, const Screen& start) const override {
        static const std::vector<Run> kept = outside({message_line});
        std::string fault = unchanged(pc.video.cells, start, kept);
        if (!fault.empty()) return fault;
        for (int c = message_line.first; c <= message_line.last; ++c) {
            if (pc.video.cells[12][c].attribute != line_attribute_)
                return "the message line at " + position(12, c) + " is in " +
                       hex(pc.video.cells[12][c].attribute, 2) + ", not " +
                       hex(line_attribute_, 2) + " all along";
        }
        return "";
    }
    std::string unreached() const override {
        const char* names[] = {"a named key", "an accepted key", "a refused key"};
        for (int r = named; r < ends; ++r) {
            if (seen_[r] == 0) return names[r];
        }
        return "";
    }

  private:
    static constexpr Span message_line{12, 15, 68};
    std::uint8_t line_attribute_ = 0x1F;
    std::size_t seen_[reactions] = {};
};

inline Keys keymenu_keys() {
    using namespace keys;
    return {// authorised
            f1, f10, left, right, 0x0231, 0x0332, 0x0433, 0x1E61, 0x1E41, 0x3062, 0x3042,
            // refused near misses: ";" folds to the code of Esc; the high codes fold to none of A,
            // B and Q; a character code with the scan code of a named key; other extended keys
            0x273B, 0x0B30, 0x0534, 0x2E63, 0x00E1, 0x00E2, 0x00F1, 0x00C1, 0x00C2, 0x00D1, 0x0001,
            0x0002, 0x0011, 0x3B3B, 0x4B4B, 0x4D4D, 0x441B, up, down, function_key(2),
            function_key(9), extended(scan::shift_f1), extended(scan::alt_f1), extended(scan::f11),
            extended(scan::f12), extended(0x1B), extended(0x10), ctrl_break, backspace, enter, tab,
            space};
}

}  // namespace storm
