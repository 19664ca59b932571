// Speed of the graphics conversion: a whole CGA 320x200 screen changed,
// and one tile changed, found by the tile sums and converted to 32-bit
// pixels (the put on the window is not included).
#include <benchmark/benchmark.h>

#include <vector>

#include "adapters.h"
#include "gx_image.h"

namespace {

struct Fixture {
    std::vector<uint8_t> mem = std::vector<uint8_t>(0x4000);
    GxImage g;
    GxView v;
    Fixture() {
        gx_init(g, ADAPTER_CGA, 32);
        const unsigned long px[4] = {0, 0x00aa00, 0xaa0000, 0xaa5500};
        build_table(g, px);
        v = {mem.data(), 0x00, true, ADAPTER_CGA};
        for (size_t i = 0; i < mem.size(); i++) mem[i] = static_cast<uint8_t>(i * 31);
        gx_changed(g, v, 0, 320, 200);
    }
    size_t convert(unsigned dirty) {
        size_t n = 0;
        for (const GxRect& r : gx_changed(g, v, dirty, 320, 200)) n += static_cast<size_t>(gx_fill(g, v, r).height);
        return n;
    }
};

void BM_GxFullScreenChange(benchmark::State& state) {
    Fixture f;
    unsigned k = 0;
    for (auto _ : state) {
        for (uint8_t& b : f.mem) b = static_cast<uint8_t>(b + 1 + (k & 1));
        k++;
        benchmark::DoNotOptimize(f.convert(0xf));
    }
}

void BM_GxOneTileChange(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        f.mem[0x2000 + 75 * 80 + 25]++;
        benchmark::DoNotOptimize(f.convert(0x8));  // page 3: the odd bank's second half
    }
}

}  // namespace

BENCHMARK(BM_GxFullScreenChange);
BENCHMARK(BM_GxOneTileChange);
