// Formats lists, delays, the install record, config.out, format records and
// the gai.out update, for fixture monitors.
#include "install.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fixtures.h"
#include "gaiout.h"
#include "tmpdir.h"
#include "xharness.h"

namespace {

// T0 bytes a line, T2 bytes a unit, T32 lines, T30, T52 display kind.
FxFormat fmt(const std::string& name, uint16_t t0, uint16_t t32, uint16_t t52 = 0,
             uint16_t t2 = 8) {
    FxFormat f;
    f.name = name;
    f.t[0] = t0;
    f.t[1] = t2;
    f.t[16] = t32;
    f.t[15] = 100;
    f.t[26] = t52;
    return f;
}

struct Db {
    std::vector<uint8_t> bytes;
    MlDb db;
    explicit Db(const std::vector<FxFormat>& formats, uint16_t flag = 0, uint16_t vga = 1) {
        FxDb d;
        FxMonitor m;
        m.name = "A monitor whose name is longer than thirty-two";
        m.flag = flag;
        m.vga = vga;
        m.formats = formats;
        d.monitors = {m};
        bytes = fx_build_db(d);
        EXPECT_EQ(ml_parse(bytes.data(), bytes.size(), &db), ML_OK);
    }
};

std::vector<std::string> names(const OptList& l) {
    std::vector<std::string> v;
    for (const OptItem& i : l.items) v.push_back(i.text);
    return v;
}

uint16_t no_read() {
    ADD_FAILURE() << "display word read without need";
    return 0;
}

// A monitor holds at most ten formats: of ten, nine fit and eight are listed.
TEST(Formats, OnlyTheFirstEightThatFitAreListed) {
    std::vector<FxFormat> f;
    for (int i = 0; i < 10; i++)
        f.push_back(fmt("f" + std::to_string(i), 1024, i == 3 ? 5000 : 400 + 8 * i));
    Db d(f);
    OptList l{"Default display formats", "format", 0, true, {}, 0};
    build_formats(&d.db, 0, 512, no_read, &l);
    EXPECT_EQ(names(l), (std::vector<std::string>{"f0", "f1", "f2", "f4", "f5", "f6", "f7", "f8"}));
    EXPECT_EQ(l.items[7].value, 8);  // the database index
    EXPECT_EQ(l.current, 7);         // the largest need
}

TEST(Formats, DefaultIsTheFirstOfTheLargestNeed) {
    Db d({fmt("small", 1024, 100), fmt("big", 1024, 300), fmt("big too", 1024, 300),
          fmt("middle", 1024, 200)});
    OptList l{"", "", 0, true, {}, 0};
    build_formats(&d.db, 0, 512, no_read, &l);
    EXPECT_EQ(l.current, 1);
}

TEST(Formats, UnusableFormatsAreNotListed) {
    // The display word's complement has 0x9 in bits 8-11.
    int reads = 0;
    auto word = [&] { reads++; return static_cast<uint16_t>(0xF6FF); };
    Db d({fmt("no kind", 1024, 100), fmt("right kind", 1024, 100, 9),
          fmt("wrong kind", 1024, 100, 3), fmt("T0 zero", 0, 100), fmt("T2 zero", 1024, 100, 0, 0),
          fmt("exactly fits", 1024, 4096), fmt("one line over", 1024, 4097)});
    OptList l{"", "", 0, true, {}, 0};
    build_formats(&d.db, 0, 512, word, &l);
    EXPECT_EQ(names(l), (std::vector<std::string>{"no kind", "right kind", "exactly fits"}));
    EXPECT_EQ(reads, 2);
}

TEST(Formats, EmptyListInstallsCountAndModeZero) {
    Db d({fmt("huge", 60000, 60000)});
    OptList l{"", "", 0, true, {{"stale", 3}}, 5};
    build_formats(&d.db, 0, 512, no_read, &l);
    EXPECT_TRUE(l.items.empty());
    EXPECT_EQ(l.current, 0);
    int32_t rec[6];
    fill_install(rec, 16, 30, 0, 1, l.current);
    EXPECT_EQ(rec[3], 0);
    EXPECT_EQ(rec[5], 0);
}

TEST(Delays, DefaultForTheMonitorsDelay) {
    struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "none"}, {0.25, "0.25"}, {0.26, "0.50"}, {0.30, "0.50"},
                 {1.99, "2.00"}, {2.0, "2.00"}, {2.5, "2.00"}, {100, "2.00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(kDelays[default_delay(c.seconds)].text, c.text);
    }
}

TEST(Install, RecordAndConfigOut) {
    int32_t rec[6];
    fill_install(rec, 16, 45, 3, 2, 1);
    EXPECT_EQ(std::vector<int32_t>(rec, rec + 6), (std::vector<int32_t>{16, 0xFF, 75, 3, 2, 1}));
    EXPECT_EQ(config_out_text(rec),
              "icCPU:\t\t\t0xff\nicSynch:\t\t75\nic_num_formats:\t\t3\n"
              "ic_vga_supported:\t2\nic_display_mode:\t1\n");
    fill_install(rec, 8, 105, 1, 0, 0);
    EXPECT_EQ(rec[2], 175);
    EXPECT_EQ(config_out_path("/usr/X5/lib/vyr"), "/usr/X5/lib/vyr/config.out");
    EXPECT_EQ(config_out_path("/g/"), "/g/config.out");
}

uint32_t le(const uint8_t* p, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; i--) v = v << 8 | p[i];
    return v;
}

struct Field {
    int offset, size;
    uint32_t value;
};

void expect_fields(const uint8_t* r, const std::vector<Field>& fields) {
    for (const Field& f : fields)
        EXPECT_EQ(le(r + f.offset, f.size), f.value) << "at offset " << f.offset;
}

// T0 = 1024, T2 = 8, T32 = 768 and a memory of M units: L = M*8192/1024 - 768.
TEST(FormatRecord, PagesAndRegions) {
    struct {
        const char* label;
        int memsize;
        uint16_t t30;
        std::vector<Field> fields;  // pages, regions and their words
    } cases[] = {
        {"A=1 B=0", 96, 128, {{40, 2, 1}, {42, 2, 0}, {94, 4, 0}, {102, 8, 0}, {110, 8, 0}}},
        {"A=1 B=1", 128, 128,
         {{40, 2, 1}, {42, 2, 1}, {102, 4, 0xF00C0000}, {106, 2, 128}, {108, 2, 256}, {110, 8, 0}}},
        {"A=1 B=2", 128, 100,
         {{40, 2, 1}, {42, 2, 2}, {102, 4, 0xF00C0000}, {106, 2, 128}, {108, 2, 256},
          {110, 4, 0xF0000320}, {114, 2, 28}, {116, 2, 768}}},
        {"A=2 B=0", 192, 128, {{40, 2, 2}, {42, 2, 0}, {94, 4, 0xF00C0000}, {102, 8, 0}}},
        {"A=2 B=1 from T30 only", 192, 100,
         {{40, 2, 2}, {42, 2, 1}, {102, 4, 0xF0000320}, {106, 2, 28}, {108, 2, 1536}}},
        {"A=2 B=2", 512, 100,
         {{40, 2, 2}, {42, 2, 2}, {94, 4, 0xF00C0000}, {98, 2, 4000 - 768 * 4},
          {102, 4, 0xF0180000}, {106, 2, 128}, {108, 2, 2560},
          {110, 4, 0xF0000320}, {114, 2, 28}, {116, 2, 1536}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        uint16_t t[27] = {};
        t[0] = 1024;
        t[1] = 8;
        t[16] = 768;
        t[15] = c.t30;
        t[12] = 4000;  // T24
        uint8_t r[kFormatRecordSize];
        format_record(t, true, 1, 30, c.memsize, "x", r);
        expect_fields(r, c.fields);
    }
}

TEST(FormatRecord, EveryField) {
    uint16_t t[27];
    for (int n = 0; n < 27; n++) t[n] = static_cast<uint16_t>(1000 + 2 * n);
    t[0] = 1024;  // T0
    t[1] = 8;     // T2
    t[2] = 0x0321;  // T4
    t[15] = 100;  // T30
    t[16] = 768;  // T32
    uint8_t r[kFormatRecordSize];
    std::memset(r, 0x77, sizeof r);
    format_record(t, false, 0, 45, 512, "1280x1024 interlaced display", r);
    expect_fields(r, {{0, 2, 0x8001}, {2, 2, 14}, {4, 2, 62}, {6, 2, 86}, {8, 2, 102},
                      {10, 2, 118}, {12, 2, 148}, {14, 4, 1024}, {18, 2, 768}, {20, 2, 100},
                      {22, 2, (1042 + 5) / 10}, {24, 2, (1044 + 5) / 10}, {26, 2, 8},
                      {28, 4, 1040}, {32, 2, 8}, {34, 4, 1041}, {38, 2, 0}, {44, 4, 0},
                      {48, 4, 0}, {52, 2, 1042}, {54, 2, 1044}, {56, 2, 1034}, {58, 2, 1036},
                      {60, 2, 1038}, {62, 2, 1006}, {64, 2, 1008}, {78, 2, 1022}, {80, 2, 45},
                      {82, 4, 0}, {86, 4, 0xF0000000}, {90, 2, 1024}, {92, 2, 0}, {100, 2, 0},
                      {144, 2, 0x0321}, {146, 2, 3}});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r + 118), 26),
              std::string("1280x1024 interlaced disp") + '\0');
    uint8_t r2[kFormatRecordSize];
    format_record(t, true, 5, 45, 512, "short", r2);
    EXPECT_EQ(le(r2, 2), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r2 + 118), 26),
              std::string("short                    ") + '\0');
}

TEST(FormatRecord, LargestTimingWords) {
    uint16_t t[27] = {};
    t[0] = 65535;
    t[1] = 1;
    t[16] = 65535;
    t[15] = 65535;
    uint8_t r[kFormatRecordSize];
    format_record(t, true, 1, 0, 8192, "big", r);
    EXPECT_EQ(le(r + 40, 2), 1u);  // 8192 * 8192 / 65535 - 65535 < T32
    EXPECT_EQ(le(r + 42, 2), 0u);
    EXPECT_EQ(le(r + 14, 4), 65535u);
    EXPECT_EQ(format_need(t), (65535ull * 65535 + 8191) / 8192);
}

TEST(FormatsSection, NameCountAndRecords) {
    Db d({fmt("first", 1024, 100), fmt("second", 1024, 200)}, 1, 0);
    OptList l{"", "", 0, true, {{"second", 1}}, 0};
    std::vector<uint8_t> s = formats_section(&d.db, 0, l, 30, 512);
    ASSERT_EQ(s.size(), 32u + 2 + 148);
    EXPECT_EQ(std::string(s.begin(), s.begin() + 32), "A monitor whose name is longer t");
    EXPECT_EQ(le(&s[32], 2), 1u);
    uint16_t t[27];
    mlGetDspTiming(&d.db, 0, 1, t);
    uint8_t want[kFormatRecordSize];
    format_record(t, false, 0, 30, 512, "second", want);
    EXPECT_EQ(std::memcmp(&s[34], want, sizeof want), 0);

    FxDb small;
    small.monitors.resize(1);
    small.monitors[0].name = "Short";
    std::vector<uint8_t> b = fx_build_db(small);
    MlDb db;
    ASSERT_EQ(ml_parse(b.data(), b.size(), &db), ML_OK);
    OptList none{"", "", 0, true, {}, 0};
    s = formats_section(&db, 0, none, 0, 512);
    EXPECT_EQ(s, (std::vector<uint8_t>{'S', 'h', 'o', 'r', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(GaiOut, WritesOnlyInsideTheFormatsSection) {
    TmpDir dir;
    std::vector<uint8_t> contents(200, 0x5A);
    struct {
        const char* label;
        std::vector<uint8_t> file;
        int rc;
        const char* why;
    } cases[] = {
        {"room to spare", fx_build_gai(300), 0, ""},
        {"exactly the size", fx_build_gai(200), 0, ""},
        {"one byte short", fx_build_gai(199), -1, "FORMATS section too small"},
        {"no section", fx_build_gai(-1), -1, "no FORMATS section"},
        {"truncated header", {0x4c, 0x01, 3, 0}, -1, "not a valid object file"},
        {"section beyond the file",
         [] { auto b = fx_build_gai(300); b.resize(b.size() - 1); return b; }(), -1,
         "not a valid object file"},
        {"section table beyond the file",
         [] { auto b = fx_build_gai(300); b[2] = 200; return b; }(), -1,
         "not a valid object file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string p = dir / "gai.out";
        ASSERT_TRUE(fx_write_file(p, c.file));
        bool opened = false;
        std::string why;
        EXPECT_EQ(gai_update(p, contents, &opened, &why), c.rc);
        EXPECT_TRUE(opened);
        EXPECT_EQ(why, c.why);
        std::vector<uint8_t> want = c.file;
        if (c.rc == 0)
            std::copy(contents.begin(), contents.end(), want.begin() + fx_gai_formats_offset());
        std::string got = xh::slurp(p);
        EXPECT_EQ(got, std::string(want.begin(), want.end()));
    }
    bool opened = true;
    std::string why;
    EXPECT_EQ(gai_update(dir / "missing", contents, &opened, &why), -1);
    EXPECT_FALSE(opened);
    EXPECT_EQ(why, "No such file or directory");
}

}  // namespace
