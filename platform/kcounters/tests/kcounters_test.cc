/*
 * Tests the line parser on fixed texts, then the lookup, open and read calls against the running
 * system's /proc/stat, so the second test needs a readable one.
 */
#include "kcounters.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

namespace {

struct Line {
    const char* text;
    bool ok;
    uint32_t want[kcounters::kStates];
};

TEST(Kcounters, CpuLine) {
    // The third row checks wrapping: 4294967296+1 comes out as user 1, and 4294967297 as system 1.
    const Line cases[] = {
        {"cpu  20 5 15 50 1 2 3 4 0 0\ncpu0 9 9 9 9\n", true, {50, 25, 24, 1, 0}},
        {"cpu  1 2 3 4\n", true, {4, 3, 3, 0, 0}},
        {"cpu 4294967296 1 4294967297 7 8", true, {7, 1, 1, 8, 0}},
        {"cpu  1 2 3\n", false, {}},
        {"cpu0 1 2 3 4 5\n", false, {}},
        {"intr 1 2 3 4\n", false, {}},
        {"", false, {}},
        {"cpu", false, {}},
        {"cpu  1 2\n3 4 5", false, {}},
    };
    for (const Line& k : cases) {
        // Filled with nines so that a counter the parser failed to write would show up.
        uint32_t got[kcounters::kStates] = {9, 9, 9, 9, 9};
        std::string t = k.text;
        ASSERT_EQ(kcounters::parse_cpu_line(t.data(), t.size(), got), k.ok) << k.text;
        if (!k.ok) continue;
        for (int i = 0; i < kcounters::kStates; ++i) EXPECT_EQ(got[i], k.want[i]) << k.text << i;
    }
}

TEST(Kcounters, RealSourceReads) {
    EXPECT_NE(ksym_lookup("/stand/unix", "sysinfo"), 0);
    EXPECT_EQ(ksym_lookup("/stand/unix", "nosuch"), 0);
    int fd = kmem_open("/dev/kmem");
    ASSERT_GE(fd, 0);
    // Larger than the five counters, so the read must also report the full length it was asked
    // for.
    unsigned char rec[196];
    ASSERT_EQ(kmem_read(fd, ksym_lookup("/stand/unix", "sysinfo"), rec, sizeof rec), 196);
    uint32_t c[5];
    memcpy(c, rec, sizeof c);
    EXPECT_GT(c[0] + c[1] + c[2], 0u);
    EXPECT_EQ(c[4], 0u);
    close(fd);
    EXPECT_EQ(kcounters::open_source("/nonexistent/stat"), -1);
}

}  // namespace
