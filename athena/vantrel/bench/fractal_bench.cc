// The iteration kernel per row, and whole Mandelbrot frames of the initial
// region at the colour limit, as bytes (depth 8) and as 32-bit pixels of
// our ramp (depth 24).
#include <benchmark/benchmark.h>

#include <vector>

#include "fractal.h"
#include "pixels.h"

namespace {

using namespace vantrel;

// The frame is square, so width also serves as its height. The row at y = 0.1 crosses the set,
// where columns run to the full limit of 256 steps, next to columns that escape early.
void BM_MandelRow(benchmark::State& state) {
    int width = static_cast<int>(state.range(0));
    std::vector<uint8_t> row(width);
    MandelFrame f = mandel_frame(kInitial, width, width);
    for (auto _ : state) {
        mandel_row(kInitial.lx, f.dx, 0.1, width, limit_for(false), false, row.data());
        benchmark::DoNotOptimize(row.data());
    }
    // Items are pixels, so the rates for different widths compare directly.
    state.SetItemsProcessed(state.iterations() * width);
}
BENCHMARK(BM_MandelRow)->Arg(150)->Arg(600)->Arg(1024);

// Both depths compute the same bytes; depth24 adds the mapping of each row to 32-bit pixels, so
// the difference between the two timings is the cost of that mapping.
void frame(benchmark::State& state, bool depth24) {
    int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    std::vector<uint8_t> row(width);
    std::vector<char> pixels(static_cast<size_t>(width) * 4);
    // A client-side image filled in by hand, one row high, so that no display is needed; pixels
    // stays owned by the vector.
    XImage img{};
    img.width = width;
    img.height = 1;
    img.bits_per_pixel = 32;
    img.byte_order = LSBFirst;
    img.data = pixels.data();
    Visual v{};
    v.red_mask = 0xff0000;
    v.green_mask = 0xff00;
    v.blue_mask = 0xff;
    PixelMap map = make_pixel_map(&v);
    MandelFrame f = mandel_frame(kInitial, width, height);
    for (auto _ : state) {
        for (int r = 0; r < height; ++r) {
            mandel_picture_row(kInitial, f, r, width, limit_for(false), false, row.data());
            if (depth24) fill_row_image(&img, row.data(), width, map);
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

void BM_MandelFrameDepth8(benchmark::State& state) { frame(state, false); }
void BM_MandelFrameDepth24(benchmark::State& state) { frame(state, true); }
BENCHMARK(BM_MandelFrameDepth8)->Args({150, 150})->Args({600, 600})->Args({1024, 768})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MandelFrameDepth24)->Args({150, 150})->Args({600, 600})->Args({1024, 768})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
