// The rules of digitfield for the key storms, and the keys its weighted storms favour.
#pragma once

#include <string>
#include <vector>

#include "digitfield.hpp"
#include "storm.hpp"

namespace storm {

// digitfield: digits into the field (columns 20 to 59 of row 23, at most 40), the digit typed
// last lit on the keypad, the full message on a digit key when the field is full, C or c to
// clear, one beep for every other key. Rows 0 and 24 never change.
class DigitfieldRules : public Rules {
  public:
    // The last entry is no reaction but their number: it sizes seen_. unreached() takes its names
    // in this order, so the two must change together.
    enum Reaction { digit, full, clear, refused, reactions };

    // Only the character code counts, so a digit is the same key with any scan code.
    static bool is_digit(KeyCode key) {
        return character_code(key) >= '0' && character_code(key) <= '9';
    }
    static bool is_exit(KeyCode key) {
        // folded() drops bit 0x20, so q (0x71) becomes Q (0x51), while 0xF1 becomes 0xD1 and is no
        // exit.
        return is_esc(key) || (!is_digit(key) && folded(key) == 'Q');
    }

    // The storm must hold an exit key: without one, i is storm.size() and storm[i] lies past the
    // end. With the first exit key at index 4 the program reads 5 keys. Both q and Q end with
    // status 81, the code of the capital.
    Ending ending(const Keys& storm) const override {
        std::size_t i = first_key_where(storm, is_exit);
        return {i + 1, static_cast<std::uint8_t>(is_esc(storm[i]) ? 27 : 81)};
    }
    // run_storm hands over each key once, in order, before it checks the writes that follow it. An
    // exit key leaves the state as it was.
    void take(KeyCode key) override {
        if (is_exit(key)) return;
        if (is_digit(key)) {
            // The 41st digit only raises the message: count_ stays at 40 and lit_ keeps the last
            // digit that went into the field.
            if (count_ == 40) {
                message_ = true;
                ++seen_[full];
            } else {
                ++count_;
                lit_ = character_code(key);
                ++seen_[digit];
            }
        } else if (folded(key) == 'C') {
            // lit_ keeps its old value here, which is why the checks look at it only while the
            // count is above 0.
            count_ = 0;
            message_ = false;
            ++seen_[clear];
        } else {
            // A refused key leaves the field and a standing full message as they are.
            ++seen_[refused];
        }
    }
    // Must agree with take(): one beep for exactly the keys it counts as refused. A digit at a
    // full field is silent.
    std::size_t beeps(KeyCode key) const override {
        return is_exit(key) || is_digit(key) || folded(key) == 'C' ? 0 : 1;
    }
    // C: the keypad, its ten digits, the prompt row and the two message rows
    int most_writes_per_key() const override { return 9 * 13 + 10 + 80 + 38 + 38; }
    const char* check_write(CursorPosition at, std::uint8_t character) const override {
        if (at.row == 23) {
            // Other writes in this row pass here; check_after_key() then compares the row's cells
            // outside the field with the start screen.
            if (character >= '0' && character <= '9' && at.column >= 60)
                return "a digit past the field (columns 20 to 59)";
            return nullptr;
        }
        // Nine rows by thirteen columns, the 9 * 13 of most_writes_per_key(). The whole keypad may
        // be redrawn, but only its ten digit cells may look different afterwards.
        bool keypad = at.row >= 5 && at.row <= 13 && at.column >= 32 && at.column <= 44;
        if (keypad || first_message_line.holds(at) || second_message_line.holds(at)) return nullptr;
        return "outside the entry area";
    }
    std::string check_after_key(const VirtualPc& pc, const Screen& start) const override {
        const int count = digitfield::digit_count;
        if (count > 40) return "digit_count is " + std::to_string(count) + ", above 40";
        if (count != count_)
            return "digit_count is " + std::to_string(count) + " where the keys make it " +
                   std::to_string(count_);
        // An empty field gives column 20, a full one column 60, just past its end.
        if (digitfield::field_column != 20 + count)
            return "field_column is " + std::to_string(digitfield::field_column) +
                   " with digit_count " + std::to_string(count);
        if (count > 0 && digitfield::lit_digit != lit_)
            return "lit_digit is " + hex(digitfield::lit_digit, 2) + ", the digit typed last " +
                   hex(lit_, 2);

        // Built once, on the first call. The single cells are the digits of keypad_places and must
        // match that table. All cells left out here are free to change and get their own checks
        // below.
        static const std::vector<Run> kept = outside({field,
                                                      first_message_line,
                                                      second_message_line,
                                                      {12, 38, 38},
                                                      {6, 34, 34},
                                                      {6, 38, 38},
                                                      {6, 42, 42},
                                                      {8, 34, 34},
                                                      {8, 38, 38},
                                                      {8, 42, 42},
                                                      {10, 34, 34},
                                                      {10, 38, 38},
                                                      {10, 42, 42}});
        std::string fault = unchanged(pc.video.cells, start, kept);
        if (!fault.empty()) return fault;

        const auto& cells = pc.video.cells;
        for (int c = field.first; c <= field.last; ++c) {
            Cell cell = cells[23][c];
            bool holds_digit = cell.character >= '0' && cell.character <= '9';
            // With a count of 3, columns 20 to 22 must hold digits and 23 to 59 must not. The
            // attribute must be the same across the whole field.
            if (cell.attribute != 0x1F || holds_digit != (c < 20 + count))
                return "the field holds " + describe(cell) + " at " + position(23, c) +
                       " with digit_count " + std::to_string(count);
        }
        for (const KeypadPlace& place : keypad_places) {
            Cell cell = cells[place.row][place.column];
            // At most one digit is lit, and none after a clear or before the first digit.
            std::uint8_t lit = count > 0 && place.digit == lit_ ? 0x0F : 0x08;
            if (cell != Cell{place.digit, lit})
                return "the keypad shows " + describe(cell) + " at " +
                       position(place.row, place.column) + " where " +
                       describe(Cell{place.digit, lit}) + " belongs";
        }
        if (message_) {
            if (pc.video.shape.visible()) return "the cursor shows beside the full message";
        } else {
            // After the 40th digit no message is due yet, so the cursor must show at column 60.
            CursorPosition want{23, static_cast<std::uint8_t>(20 + count)};
            if (!pc.video.shape.visible() || !(pc.video.cursor == want))
                return "the cursor is " + std::string(pc.video.shape.visible() ? "" : "hidden ") +
                       "at " + position(pc.video.cursor.row, pc.video.cursor.column) +
                       ", not shown at " + position(want.row, want.column);
            // Both rows must be blank again after a clear, so a message left standing is caught
            // here.
            for (const Span& line : {first_message_line, second_message_line}) {
                for (int c = line.first; c <= line.last; ++c) {
                    if (cells[line.row][c] != Cell{' ', 0x0F})
                        return "the message row shows " + describe(cells[line.row][c]) + " at " +
                               position(line.row, c) + " with no full message due";
                }
            }
        }
        return "";
    }
    std::string unreached() const override {
        const char* names[] = {"a digit", "the full message", "a clear", "a refused key"};
        // Names only the first reaction missed, in enum order.
        for (int r = 0; r < reactions; ++r) {
            if (seen_[r] == 0) return names[r];
        }
        return "";
    }

  private:
    struct KeypadPlace {
        std::uint8_t digit;
        std::uint8_t row;
        std::uint8_t column;
    };
    static constexpr KeypadPlace keypad_places[] = {
        {'0', 12, 38}, {'1', 6, 34}, {'2', 6, 38},  {'3', 6, 42},  {'4', 8, 34},
        {'5', 8, 38},  {'6', 8, 42}, {'7', 10, 34}, {'8', 10, 38}, {'9', 10, 42}};
    static constexpr Span field{23, 20, 59};
    static constexpr Span first_message_line{16, 20, 57};
    static constexpr Span second_message_line{18, 29, 66};

    // Stays within 0 to 40; message_ can be true only while it is 40.
    int count_ = 0;
    bool message_ = false;
    std::uint8_t lit_ = '0';
    std::size_t seen_[reactions] = {};
};

// Keys are drawn evenly from this list, so repeats act as weights: 80 digits to 2 clears makes
// forty digits to a clear on average.
inline Keys digitfield_keys() {
    Keys known;
    // Digits eight times over, main row and keypad alike, so that the field fills up between
    // two clears
    for (int round = 0; round < 8; ++round) {
        for (std::uint8_t d = '0'; d <= '9'; ++d) {
            // Even rounds use the main row, where '5' gets 0x02 + 4 = 0x06 and '0' comes last at
            // 0x0B. Odd rounds give every digit the one scan code 0x47, which is_digit() ignores.
            std::uint8_t scan = round % 2 ? 0x47 : (d == '0' ? 0x0B : 0x02 + (d - '1'));
            known.push_back(keyboard::typed(scan, d));
        }
    }
    known.push_back(0x2E43);  // C
    known.push_back(0x2E63);  // c
    // refused: the neighbours of the digits and of C, the high codes that fold to none of C
    // and Q, the editing keys (Backspace removes nothing) and extended keys
    for (KeyCode key : Keys{0x352F,
                            0x273A,
                            0x00E3,
                            0x00C3,
                            0x00F1,
                            0x00D1,
                            0x0003,
                            0x0011,
                            0x1E61,
                            0x1E41,
                            0x2064,
                            keys::backspace,
                            keys::enter,
                            keys::tab,
                            keys::space,
                            keys::f1,
                            keys::left,
                            keys::up,
                            keys::del,
                            keys::ctrl_break,
                            keys::extended(0x1B),
                            keys::extended(0x10)})
        known.push_back(key);
    return known;
}

}  // namespace storm
