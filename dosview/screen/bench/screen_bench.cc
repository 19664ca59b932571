// One update of the text-screen core (snapshot with checksums, diff,
// scroll detection, row redraw into a sink that draws nothing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "updater.h"

namespace {

class NullSink : public DrawSink {
  public:
    void set_value(unsigned long) override {}
    void cursor_set(int, int) override {}
    void draw_run(const char*, int n) override { cells += n; }
    void clear_to_eol() override {}
    void clear_window() override {}
    void scroll_region(int, int) override {}
    void scroll_band(int, bool) override {}
    long cells = 0;
};

std::vector<uint8_t> screen_of(int seed) {
    std::vector<uint8_t> m(0x8000, 0);
    for (int r = 0; r < 25; r++)
        for (int c = 0; c < 80; c++) {
            m[(r * 80 + c) * 2] = static_cast<uint8_t>('!' + (r * 7 + c * 3 + seed) % 90);
            m[(r * 80 + c) * 2 + 1] = static_cast<uint8_t>(0x07 + (seed & 1) * 0x10);
        }
    return m;
}

void run(benchmark::State& state, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    auto s = std::make_unique<TextScreen>();
    NullSink sink;
    s->sink = &sink;
    init_screen(*s);
    bool flip = false;
    for (auto _ : state) {
        const std::vector<uint8_t>& m = flip ? b : a;
        flip = !flip;
        take_snapshot(*s, m.data(), m.size(), 0);
        update_screen(*s);
        run_flush(*s);
    }
    benchmark::DoNotOptimize(sink.cells);
}

void BM_UpdateFullScreenChange(benchmark::State& state) { run(state, screen_of(0), screen_of(1)); }

void BM_UpdateOneRowChange(benchmark::State& state) {
    std::vector<uint8_t> a = screen_of(0), b = a;
    for (int c = 0; c < 80; c++) b[(12 * 80 + c) * 2] = 'x';
    run(state, a, b);
}

void BM_UpdateNoChange(benchmark::State& state) {
    std::vector<uint8_t> a = screen_of(0);
    run(state, a, a);
}

// The scroll benchmark's update: the text moves up a line and a new one
// appears at the bottom (and back down, on every other call).
void BM_UpdateOneLineScroll(benchmark::State& state) {
    std::vector<uint8_t> a = screen_of(0), b(a.size(), 0);
    std::copy(a.begin() + 160, a.begin() + 4000, b.begin());
    for (int c = 0; c < 80; c++) {
        b[(24 * 80 + c) * 2] = static_cast<uint8_t>('a' + c % 26);
        b[(24 * 80 + c) * 2 + 1] = 0x07;
    }
    run(state, a, b);
}

// A floor to compare with: copying one 80x25 screen and summing it.
void BM_MemcpyAndChecksum4000(benchmark::State& state) {
    std::vector<uint8_t> src = screen_of(0), dst(4000);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), 4000);
        uint32_t sum = 0;
        for (uint8_t b : dst) sum += b;
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_UpdateFullScreenChange);
BENCHMARK(BM_UpdateOneLineScroll);
BENCHMARK(BM_MemcpyAndChecksum4000);
BENCHMARK(BM_UpdateOneRowChange);
BENCHMARK(BM_UpdateNoChange);
BENCHMARK_MAIN();
