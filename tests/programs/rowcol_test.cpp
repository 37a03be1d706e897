/*
 * Runs rowcol on the virtual PC with no key or one key queued, then checks the screen and the exit
 * status. A run that finds no key comes back with `ended` false, which leaves the waiting screen
 * open to inspection.
 */
#include <gtest/gtest.h>

#include "golden.hpp"
#include "rowcol.hpp"
#include "table_case.hpp"
#include "textscreen/keys.hpp"
#include "virtual/virtual_pc.hpp"

using textscreen::virtual_pc::CursorRule;
using textscreen::virtual_pc::describe_differences;
using textscreen::virtual_pc::VirtualPc;

using namespace textscreen;

namespace {

TEST(Rowcol, WaitsWithItsLineAtRow10Column20) {
    VirtualPc pc;
    auto outcome = pc.run(rowcol::run);
    EXPECT_FALSE(outcome.ended);
    EXPECT_TRUE(golden::matches("rowcol", pc.video));
}

TEST(Rowcol, AnyKeyEndsItWithTheCharacterCodeAndTheScreenUnchanged) {
    VirtualPc waiting;
    // With no key queued this stops at the wait, and its screen is the reference for each row
    // below.
    waiting.run(rowcol::run);
    // Rows of {key, status}.
    using Case = TableCase<KeyCode, int>;
    // The status is the key code's low byte, unsigned: 0x1E61 gives 0x61 = 97, and 0x0097 gives
    // 151, not a negative number.
    for_each_row(
        {Case{0x1E61, 97}, Case{keys::esc, 27}, Case{keys::enter, 13}, Case{keys::f1, 0},
         Case{keys::left, 0}, Case{keys::ctrl_break, 0}, Case{keys::space, 32}, Case{0x0097, 0x97}},
        [&](const Case& k) {
            VirtualPc pc;
            pc.press(k.input);
            auto outcome = pc.run(rowcol::run);
            EXPECT_TRUE(outcome.ended);
            EXPECT_EQ(outcome.status, k.expected) << std::hex << k.input;
            // Ended directly: the cursor stays hidden at (10, 60), the line stays.
            EXPECT_EQ(describe_differences(waiting.video, pc.video, CursorRule::exactly), "");
            EXPECT_FALSE(pc.video.shape.visible());
            EXPECT_TRUE(pc.beeps.empty());
        });
}

}  // namespace
