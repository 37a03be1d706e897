// A program with waits, pictured with <wait N> in its keys: the same screen on every run, the
// tick count as the program saw it, and an account that says where the run stopped.
#include <gtest/gtest.h>

#include <string>

#include "counting_program.hpp"
#include "keyboard/key_list.hpp"
#include "snapshot.hpp"
#include "table_case.hpp"

namespace {

snapshot::Snapshot counting_snapshot(const std::string& list) {
    std::uint64_t length = 0;
    auto keys = textscreen::keyboard::parse_key_list(list, nullptr, &length);
    EXPECT_TRUE(keys) << list;
    snapshot::Tracing tracing;
    tracing.keep = true;
    return snapshot::take_snapshot({"counter", counting::run}, *keys, tracing, length);
}

TEST(Waits, ASnapshotWithWaitsIsTheSameOnEveryRun) {
    using Case = TableCase<std::string, std::string>;  // the keys, the account's first line
    const Case cases[] = {
        {"<wait 1000>", "counter waits in a delay at 1000 ms, the key list's end, before any key"},
        {"<wait 3000> x <wait 100>", "counter waits for its next key at 3000 ms, after 1 key"},
    };
    for_each_row(cases, [](const Case& c) {
        snapshot::Snapshot first = counting_snapshot(c.input);
        snapshot::Snapshot second = counting_snapshot(c.input);
        EXPECT_EQ(first.video.cells, second.video.cells);
        ASSERT_EQ(first.trace.size(), second.trace.size());
        for (std::size_t i = 0; i < first.trace.size(); ++i)
            EXPECT_EQ(first.trace[i].given_back, second.trace[i].given_back) << i;
        EXPECT_EQ(snapshot::describe(first).front(), c.expected);
    });
    // At 1000 ms: four numbers drawn, the last after the tick count of 900 ms (16 ticks).
    snapshot::Snapshot s = counting_snapshot("<wait 1000>");
    EXPECT_EQ(s.video.cells[0][8].character, '4');
    EXPECT_EQ(s.video.cells[0][10].character, ' ');
    EXPECT_EQ(s.video.cells[1][0].character, '1');
    EXPECT_EQ(s.video.cells[1][1].character, '6');
    EXPECT_EQ(s.clock_ms, 1000u);
}

}  // namespace
