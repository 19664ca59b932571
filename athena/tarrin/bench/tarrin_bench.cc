// A rescan's scan of spools of 1,000, 10,000 and 50,000 messages and of
// 100 MB, beside `grep -c '^From '` on the same files. Each run also reports
// the peak memory of a child that does one scan alone (maxrss, KB).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "mailscan.h"

namespace {

std::string dir() {
    static std::string d;
    if (d.empty()) {
        char tmpl[] = "/tmp/tarrin-bench.XXXXXX";
        d = mkdtemp(tmpl);
        std::atexit([] { std::system(("rm -rf " + d).c_str()); });
    }
    return d;
}

// A spool of `n` messages of about `body` bytes each, made once.
const std::string& spool(long n, long body) {
    static std::map<std::pair<long, long>, std::string> made;
    auto key = std::make_pair(n, body);
    auto it = made.find(key);
    if (it != made.end()) return it->second;
    std::string path = dir() + "/spool" + std::to_string(n) + "x" + std::to_string(body);
    FILE* f = std::fopen(path.c_str(), "w");
    std::string line(71, 'b');
    line += '\n';
    for (long i = 0; i < n; ++i) {
        std::fprintf(f,
                     "From user%ld@example.org Thu Mar  5 09:00:00 2026\n"
                     "Received: from mx.example.org by example.org\n"
                     "From: User %ld <user%ld@example.org>\nTo: me@example.org\n"
                     "Subject: message number %ld\nContent-Length: %ld\n\n",
                     i, i, i, i, body / 72 * 72);
        for (long k = 0; k < body / 72; ++k) std::fputs(line.c_str(), f);
        std::fputs("\n", f);
    }
    std::fclose(f);
    return made[key] = path;
}

long scan_file(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    tarrin::FileSource src(f);
    long n = static_cast<long>(tarrin::scan(src).size());
    std::fclose(f);
    return n;
}

// Peak resident memory of a child running `fn` once, in KB.
template <class Fn>
long child_maxrss(Fn fn) {
    pid_t pid = fork();
    if (pid == 0) {
        fn();
        _exit(0);
    }
    int status;
    struct rusage ru;
    wait4(pid, &status, 0, &ru);
    return ru.ru_maxrss;
}

void args(benchmark::internal::Benchmark* b) {
    b->Args({1000, 2000})->Args({10000, 2000})->Args({50000, 2000})->Args({25000, 4000});
    b->Unit(benchmark::kMillisecond);
}

void BM_TarrinScan(benchmark::State& state) {
    const std::string& path = spool(state.range(0), state.range(1));
    long n = 0;
    for (auto _ : state) n = scan_file(path);
    state.counters["messages"] = static_cast<double>(n);
    state.counters["maxrss_kb"] =
        static_cast<double>(child_maxrss([&] { scan_file(path); }));
}
BENCHMARK(BM_TarrinScan)->Apply(args);

void BM_GrepCount(benchmark::State& state) {
    const std::string& path = spool(state.range(0), state.range(1));
    // Not to /dev/null: grep then stops at the first match.
    std::string cmd = "grep -c '^From ' " + path + " > " + dir() + "/grep.out";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
    state.counters["maxrss_kb"] =
        static_cast<double>(child_maxrss([&] { execl("/bin/sh", "sh", "-c", cmd.c_str(), nullptr); }));
}
BENCHMARK(BM_GrepCount)->Apply(args);

}  // namespace

BENCHMARK_MAIN();
