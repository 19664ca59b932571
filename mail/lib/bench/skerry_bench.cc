// Addresses parsed and printed per second over a fixed corpus, and table
// database lookups per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dbm_builder.h"
#include "skerry/ap.h"
#include "skerry/log.h"
#include "skerry/settings.h"
#include "skerry/table.h"
#include "temp_dir.h"

namespace {

// Measures three costs with Google Benchmark: parsing and printing a fixed set of addresses,
// parsing one very long phrase, and looking up keys in a table database. Both parsing benchmarks
// go through ap_str2parts and free each tree, the first one only after ap_p2s has used the parts
// that point into it. The lookup benchmark builds its database once and keeps it for later calls.
const char *const kCorpus[] = {
    "u@d",
    "John Smith <jsmith@mail.shore.example>",
    "\"J. Q. Public\" <jqp@host.example.org>",
    "Name <@relay1.example,@relay2.example:user@final.example>",
    "list: a@b.example, c@d.example;",
    "user@d1.example@d2.example@d3.example",
    "(comment (nested)) x@y.example",
    "plain.local.part@[10.1.2.3]",
    "joe at home <joe@home.example>",
    "a, , b, c@d.example",
};

void BM_AddressParsePrint(benchmark::State &state) {
    chanlog.fd = -1;
    ap_outtype = AP_822;
    int64_t addresses = 0;
    for (auto _ : state) {
        for (const char *text : kCorpus) {
            const char *p = text;
            // One text may hold several addresses: rest leads to the next, and the result 1 at the
            // end of the text, or -1, ends the loop.
            while (p) {
                ApNode t, g, n, l, d, r;
                const char *rest = nullptr;
                int res = ap_str2parts(p, &rest, &t, &g, &n, &l, &d, &r);
                if (res == 0) {
                    char *s = nullptr;
                    if (ap_p2s(g, n, l, d, r, &s) == 0) {
                        benchmark::DoNotOptimize(s);
                        std::free(s);
                    }
                    addresses++;
                }
                // Freed whatever the result, since a failed parse leaves its nodes behind too.
                ap_freetree(t);
                if (res != 0)
                    break;
                p = rest;
            }
        }
    }
    state.counters["addresses/s"] =
        benchmark::Counter(static_cast<double>(addresses), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AddressParsePrint);

// A hostile header: a phrase of many short words must parse in linear time.
void BM_LongPhrase(benchmark::State &state) {
    chanlog.fd = -1;
    std::string text;
    for (int64_t i = 0; i < state.range(0); i++)
        text += "a ";
    text += "<u@d>";
    for (auto _ : state) {
        ApNode t, g, n, l, d, r;
        benchmark::DoNotOptimize(ap_str2parts(text.c_str(), nullptr, &t, &g, &n, &l, &d, &r));
        ap_freetree(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
// The second size is twice the first, so linear parsing should about double the time, while a copy
// per word would about quadruple it.
BENCHMARK(BM_LongPhrase)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);

constexpr int kKeys = 5000;

void BM_DbmLookup(benchmark::State &state) {
    chanlog.fd = -1;
    static TempDir dir; // removed at exit
    // The library may call this function several times to settle on an iteration count, so the
    // set-up is done on the first call alone.
    static bool built = false;
    if (!built) {
        built = true;
        std::vector<DbmEntry> entries;
        for (int i = 0; i < kKeys; i++) {
            std::string host = "host" + std::to_string(i) + ".shore.example";
            entries.push_back({host, "local", host + " relay"});
            if (i % 3 == 0)
                entries.push_back({host, "uucp", "uu" + std::to_string(i)});
        }
        std::string why;
        if (!dbm_build(dir.file("skerrydbm"), entries, &why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        // mdbm is given a pointer into this string, which static storage keeps valid after the
        // function returns.
        static std::string path = dir.file("skerrydbm");
        mdbm = path.c_str();
    }
    Table local{"local", "", "", 0, 0, 0};
    char value[kTbValueSize];
    int64_t lookups = 0;
    int i = 0;
    for (auto _ : state) {
        std::string key = "Host" + std::to_string(i) + ".shore.example";
        // 7919 shares no factor with 5500, so all 5500 indices come up in scattered order before
        // one repeats: 0, 2419, 4838, 1757. Those from 5000 up have no entry.
        i = (i + 7919) % (kKeys + kKeys / 10); // a tenth of the keys are absent
        benchmark::DoNotOptimize(tb_k2val(&local, 1, &key[0], value));
        lookups++;
    }
    state.counters["lookups/s"] =
        benchmark::Counter(static_cast<double>(lookups), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DbmLookup);

} // namespace

BENCHMARK_MAIN();
