// The rules of keytest for the key storms, the keys its weighted storms favour and the keys
// that end a storm.
#pragma once

#include <string>
#include <vector>

#include "storm.hpp"

namespace storm {

// The extended keys that keytest names, by scan code: F1 to F10, F11, F12, then the keys of the
// cursor pad.
constexpr std::uint8_t keytest_extended_table[] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42,
                                                   0x43, 0x44, 0x85, 0x86, 0x52, 0x53, 0x47, 0x4F,
                                                   0x49, 0x51, 0x48, 0x50, 0x4B, 0x4D};

// keytest: a key changes the message bar from column 15 (the character messages reach column
// 78); Esc clears the instruction block and shows the exit prompt in columns 8 to 71, and the
// next key ends the program with its character code. It never beeps.
class KeytestRules : public Rules {
  public:
    enum Reaction { named_extended, unnamed_extended, control, character, reactions };

    static bool is_exit(KeyCode key) { return is_esc(key); }
    static bool names(std::uint8_t scan) {
        for (std::uint8_t s : keytest_extended_table) {
            if (s == scan) return true;
        }
        return false;
    }

    Ending ending(const Keys& storm) const override {
        std::size_t esc = first_key_where(storm, is_exit);
        return {esc + 2, character_code(storm[esc + 1])};
    }
    void take(KeyCode key) override {
        if (prompt_) return;  // the key at the exit prompt ends the program
        std::uint8_t code = character_code(key);
        if (code == esc_code) {
            prompt_ = true;
        } else if (code == 0) {
            ++seen_[names(scan_code(key)) ? named_extended : unnamed_extended];
        } else if (code == 0x08 || code == 0x09 || code == 0x0A || code == 0x0D) {
            ++seen_[control];
        } else {
            ++seen_[character];
        }
    }
    std::size_t beeps(KeyCode) const override { return 0; }
    int most_writes_per_key() const override { return 7 * 52 + 64; }  // Esc: block and prompt
    const char* check_write(CursorPosition at, std::uint8_t) const override {
        if (!prompt_) {
            if (messages.holds(at)) return nullptr;
            return "outside the messages (row 23, columns 15 to 78)";
        }
        if (exit_prompt.holds(at) || in_block(at)) return nullptr;
        return "for the exit prompt, outside row 23 columns 8 to 71 and the instruction block";
    }
    std::string check_after_key(const VirtualPc& pc, const Screen& start) const override {
        static const std::vector<Run> kept_testing = outside({messages});
        static const std::vector<Run> kept_at_prompt = outside({bar,
                                                                {6, 12, 63},
                                                                {7, 12, 63},
                                                                {9, 12, 63},
                                                                {10, 12, 63},
                                                                {12, 12, 63},
                                                                {13, 12, 63},
                                                                {15, 12, 63}});
        std::string fault =
            unchanged(pc.video.cells, start, prompt_ ? kept_at_prompt : kept_testing);
        if (!fault.empty()) return fault;
        for (int c = bar.first; c <= bar.last; ++c) {
            if (pc.video.cells[23][c].attribute != 0x1F)
                return "the message bar at " + position(23, c) + " is in " +
                       hex(pc.video.cells[23][c].attribute, 2);
        }
        if (prompt_) {
            for (int r = 6; r <= 15; ++r) {
                for (int c = 12; c <= 63; ++c) {
                    if (pc.video.cells[r][c].character != ' ')
                        return "the instruction block still shows " +
                               hex(pc.video.cells[r][c].character, 2) + " at " + position(r, c);
                }
            }
        }
        return "";
    }
    std::string unreached() const override {
        const char* names[] = {"an extended key of the table", "an extended key off the table",
                               "a control key", "a character"};
        for (int r = 0; r < reactions; ++r) {
            if (seen_[r] == 0) return names[r];
        }
        return prompt_ ? "" : "the exit prompt";
    }

  private:
    static constexpr Span messages{23, 15, 78};
    static constexpr Span exit_prompt{23, 8, 71};
    static constexpr Span bar{23, 8, 78};
    static bool in_block(CursorPosition at) {
        return at.row >= 6 && at.row <= 15 && at.column >= 12 && at.column <= 63;
    }

    bool prompt_ = false;
    std::size_t seen_[reactions] = {};
};

inline Keys keytest_keys() {
    Keys known;
    for (std::uint8_t scan : keytest_extended_table)
        known.push_back(keys::extended(scan));
    // extended keys off the table, Ctrl+Break among them
    for (std::uint8_t scan : {0x00, 0x0F, 0x4A, 0x4C, 0x54, 0x68, 0x73, 0x84, 0x87, 0xFF})
        known.push_back(keys::extended(scan));
    // the control keys, then both sides of every border between character classes
    for (KeyCode key : {keys::tab, keys::backspace, keys::enter, keys::line_feed})
        known.push_back(key);
    for (std::uint8_t code :
         {0x01, 0x07, 0x0B, 0x0C, 0x0E, 0x1A, 0x1C, 0x1F, 0x20, 0x2F, 0x30, 0x39, 0x3A,
          0x40, 0x41, 0x5A, 0x5B, 0x60, 0x61, 0x7A, 0x7B, 0x7F, 0x80, 0x97, 0xFF})
        known.push_back(code);
    return known;
}

// Esc with any scan code, then the key at the exit prompt.
inline Keys close_keytest(Random& random) {
    KeyCode esc = random.below(2) == 0 ? keys::esc : keyboard::typed(random.any_byte(), esc_code);
    return {esc, random.any_key()};
}

}  // namespace storm
