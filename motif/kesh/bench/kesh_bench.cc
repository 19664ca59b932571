// A 5000-line resource file loaded and classified under 100 type-file
// rules, and the seven sorts over it. The file is also left in
// $TMPDIR/kesh_bench.res for comparing with `xrdb -n` and `sort -f`.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "model.h"

namespace {

// Yields 5000 resources and 100 comment lines, one before every fiftieth resource. For i = 123 the
// line is "app12*widget123.resource32: /usr/lib/x". The remainders make names and values repeat,
// while the widget number stays distinct.
std::string resource_file() {
    static const char* values[] = {"red", "on", "-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1",
                                   "/usr/lib/x", "<Key>a: f()", "#ff00ff", "100x100+0+0", "3"};
    std::string s;
    for (int i = 0; i < 5000; ++i) {
        if (i % 50 == 0) s += "! section " + std::to_string(i) + "\n";
        s += "app" + std::to_string(i % 37) + "*widget" + std::to_string(i) + ".resource" + std::to_string(i % 91) +
             ": " + values[i % 8] + "\n";
    }
    return s;
}

// One DEFINE, then 99 rules alternating between "shade" and COLOR, then the FONT rule, making 100
// rules. No generated resource name ends in "x" or "Font".
std::string type_file() {
    std::string s = "DEFINE shade in;out\n";
    for (int i = 0; i < 99; ++i) s += std::string(i % 2 ? "COLOR" : "shade") + " ^resource" + std::to_string(i) + "x$\n";
    s += "FONT Font$\n";
    return s;
}

void BM_Load(benchmark::State& st) {
    std::string text = resource_file();
    kesh::Model m;
    std::istringstream t(type_file());
    kesh::load_types(m, t);
    for (auto _ : st) {
        // The text is built once outside the loop, but the stream's copy of it is timed together
        // with the reading.
        std::istringstream in(text);
        kesh::read(m, in);
        benchmark::DoNotOptimize(m.lines.size());
    }
    const char* dir = getenv("TMPDIR");
    std::ofstream(std::string(dir ? dir : "/tmp") + "/kesh_bench.res") << text;
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// Each iteration takes the next of the orders 0 to 6, so the reported time is an average over the
// seven sorts. No type file is loaded here.
void BM_Sort(benchmark::State& st) {
    kesh::Model m;
    std::istringstream in(resource_file());
    kesh::read(m, in);
    int order = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(kesh::sort(m, order, kesh::kShowAll).size());
        order = (order + 1) % 7;
    }
}
BENCHMARK(BM_Sort)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
