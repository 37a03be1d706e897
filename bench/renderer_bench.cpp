// The renderer in process: the time to compute one frame, and its bytes, for a change of the
// whole screen and for keytest's 54-cell message. Each iteration is one frame; the frames
// alternate between two screens, so every one of them carries the same change.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "golden_screen.hpp"
#include "terminal/renderer.hpp"

namespace {

using textscreen::VideoMemory;
using textscreen::terminal::ColourMode;
using textscreen::terminal::Renderer;

// Every cell of one differs from the same cell of the other in glyph and attribute: letters in
// white on blue against shade blocks (three UTF-8 bytes each) in yellow on red.
std::pair<VideoMemory, VideoMemory> two_full_screens() {
    VideoMemory a, b;
    a.shape = b.shape = textscreen::hidden_cursor;
    for (int row = 0; row < textscreen::screen_rows; ++row) {
        for (int column = 0; column < textscreen::screen_columns; ++column) {
            a.cells[row][column] = {static_cast<std::uint8_t>('A' + (row + column) % 26), 0x1F};
            b.cells[row][column] = {static_cast<std::uint8_t>(0xB0 + (row + column) % 3), 0x4E};
        }
    }
    return {a, b};
}

void alternate(benchmark::State& state, const VideoMemory& a, const VideoMemory& b) {
    Renderer renderer(ColourMode::ansi16);
    std::string out;
    renderer.frame(a, out);  // the first frame paints all of it
    bool to_b = true;
    double bytes = 0;
    for (auto _ : state) {
        out.clear();
        renderer.frame(to_b ? b : a, out);
        benchmark::DoNotOptimize(out.data());
        bytes += static_cast<double>(out.size());
        to_b = !to_b;
    }
    state.counters["bytes_per_frame"] =
        benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
}

void FullScreenChange(benchmark::State& state) {
    static const auto screens = two_full_screens();
    alternate(state, screens.first, screens.second);
}
BENCHMARK(FullScreenChange);

// Row 23, columns 15 to 68: keytest's Ctrl+A message, then F1's, which covers exactly those
// 54 cells and leaves the rest of the row as it was.
void KeytestMessage54Cells(benchmark::State& state) {
    static const VideoMemory before = golden::load("keytest_control_code");
    static const VideoMemory after = golden::load("keytest_tilde_left");
    alternate(state, before, after);
}
BENCHMARK(KeytestMessage54Cells);

}  // namespace

BENCHMARK_MAIN();
