// The cost of the library's operation markers when no tracer listens, as a ratio against the
// same library built without them, measured in one run: rounds of the two alternate, and the
// median of the per-round ratios is printed. Also the cost while a stack listens (a tracer's
// share without its recording).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "textscreen/operation_scope.hpp"

namespace textscreen::bench {
unsigned long write_screens(int screens, bool on_virtual_pc);
}
namespace textscreen_unmarked::bench {
unsigned long write_screens(int screens, bool on_virtual_pc);
}

namespace {

using Clock = std::chrono::steady_clock;

volatile unsigned long sink;

double seconds_of(unsigned long (*write)(int, bool), int screens, bool on_virtual_pc) {
    auto start = Clock::now();
    sink = write(screens, on_virtual_pc);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    constexpr int screens = 400;  // 800 000 calls of write_cell a round
    constexpr int rounds = 31;
    std::printf(
        "operation markers: %d screens of 2000 cells through write_string a round, %d "
        "rounds; median of the per-round ratios to the library without markers\n",
        screens, rounds);
    std::printf("%-14s %18s %18s %18s\n", "firmware", "without markers", "markers, no tracer",
                "markers, listening");
    for (bool on_virtual_pc : {false, true}) {
        std::vector<double> quiet, listening, base;
        textscreen::OperationStack stack;
        for (int r = 0; r < rounds; ++r) {
            double without =
                seconds_of(textscreen_unmarked::bench::write_screens, screens, on_virtual_pc);
            double with = seconds_of(textscreen::bench::write_screens, screens, on_virtual_pc);
            textscreen::operation_listener = &stack;
            double heard = seconds_of(textscreen::bench::write_screens, screens, on_virtual_pc);
            textscreen::operation_listener = nullptr;
            base.push_back(without);
            quiet.push_back(with / without);
            listening.push_back(heard / without);
        }
        double ns_per_cell = median(base) / (screens * 2000.0) * 1e9;
        std::printf("%-14s %12.2f ns/cell %17.3fx %17.3fx\n",
                    on_virtual_pc ? "virtual PC" : "null firmware", ns_per_cell, median(quiet),
                    median(listening));
    }
}
