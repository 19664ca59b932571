// The monitor database reader and writer against built files.
#include "mondb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "fixtures.h"
#include "tmpdir.h"

namespace {

struct InternalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
void throw_internal(const char* text) { throw InternalError(text); }

FxFormat fmt(const std::string& name, uint16_t t0 = 1024) {
    FxFormat f;
    f.name = name;
    f.t[0] = t0;
    f.t[1] = 8;
    f.t[16] = 768;
    return f;
}

FxMonitor mon(const std::string& name, int formats) {
    FxMonitor m;
    m.name = name;
    for (int i = 0; i < formats; i++) m.formats.push_back(fmt("fmt" + std::to_string(i)));
    return m;
}

FxDb two_monitors() {
    FxDb db;
    db.monitors = {mon("Alpha", 2), mon("Beta", 0)};
    return db;
}

std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class MonDb : public ::testing::Test {
  protected:
    void SetUp() override { ml_set_internal_error(throw_internal); }
    void TearDown() override {
        mlClose(&db, 0);
        ml_set_internal_error(nullptr);
    }
    std::string put(const std::vector<uint8_t>& bytes) {
        std::string p = dir / "monitors.dat";
        EXPECT_TRUE(fx_write_file(p, bytes));
        return p;
    }
    TmpDir dir;
    MlDb db;
};

struct Case {
    const char* label;
    FxDb (*make)();
    int monitors;  // -1: damaged
};

const Case kCases[] = {
    {"two monitors", two_monitors, 2},
    {"other data before the chain",
     [] { FxDb d = two_monitors(); d.lead = 333; return d; }, 2},
    {"non-monitor record inside the chain is passed over",
     [] { FxDb d = two_monitors(); d.monitors[1].records_before = {24, 40}; return d; }, 2},
    {"type with low byte 0 is not a monitor",
     [] { FxDb d = two_monitors(); d.monitors[0].type = 0x0500; return d; }, 1},
    {"no monitors", [] { return FxDb(); }, 0},
    {"ten formats", [] { FxDb d; d.monitors = {mon("Ten", 10)}; return d; }, 1},
    {"eleven formats", [] { FxDb d; d.monitors = {mon("Eleven", 11)}; return d; }, -1},
    {"128 monitors",
     [] { FxDb d; for (int i = 0; i < 128; i++) d.monitors.push_back(mon("m", 0)); return d; },
     128},
    {"129 monitors",
     [] { FxDb d; for (int i = 0; i < 129; i++) d.monitors.push_back(mon("m", 0)); return d; },
     -1},
    {"wrong magic", [] { FxDb d = two_monitors(); d.damage = FX_MAGIC; return d; }, -1},
    {"check word is not +4 plus 1",
     [] { FxDb d = two_monitors(); d.damage = FX_CHECK; return d; }, -1},
    {"record length 0", [] { FxDb d = two_monitors(); d.damage = FX_ZERO_LENGTH; return d; }, -1},
    {"head record length 0", [] { FxDb d; d.damage = FX_ZERO_LENGTH; return d; }, -1},
    {"step backwards", [] { FxDb d = two_monitors(); d.damage = FX_BACKWARD; return d; }, -1},
    {"short format record",
     [] { FxDb d = two_monitors(); d.monitors.pop_back(); d.damage = FX_SHORT_FORMAT; return d; },
     -1},
};

TEST_F(MonDb, ValidAndDamagedFiles) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        MlDb d;
        int ok = mlOpen(&d, put(fx_build_db(c.make())).c_str(), 1);
        if (c.monitors < 0) {
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(d.err, kMlDamaged);
            EXPECT_EQ(d.fp, nullptr);
        } else {
            EXPECT_EQ(ok, 1);
            EXPECT_EQ(mlNumMonitors(&d), c.monitors);
        }
        mlClose(&d, 0);
    }
}

// Links that lead out of the file or from the end record forward, and a
// head that is not a head.
TEST_F(MonDb, LinksOutOfTheFileAreDamaged) {
    std::vector<uint8_t> good = fx_build_db(two_monitors());
    size_t end = good.size() - 30;
    const int32_t heads[] = {-static_cast<int32_t>(end) - 1, 0, 5, -2000000000};
    for (int32_t h : heads) {
        SCOPED_TRACE(h);
        std::vector<uint8_t> b = good;
        int32_t chk = h + 1;
        std::memcpy(&b[end + 4], &h, 4);
        std::memcpy(&b[end + 20], &chk, 4);
        EXPECT_EQ(ml_parse(b.data(), b.size(), &db), ML_DAMAGED);
    }
    // A head record that is a monitor.
    std::vector<uint8_t> m = good;
    m[18] = 1;
    EXPECT_EQ(ml_parse(m.data(), m.size(), &db), ML_DAMAGED);
    // The first monitor's length stepping past the end record.
    std::vector<uint8_t> b = good;
    int32_t big = static_cast<int32_t>(b.size());
    std::memcpy(&b[20 + 4], &big, 4);
    EXPECT_EQ(ml_parse(b.data(), b.size(), &db), ML_DAMAGED);
}

TEST_F(MonDb, ShortFileIsAnInternalError) {
    std::string p = put({'M', 'N', 'D', 'B'});
    try {
        mlOpen(&db, p.c_str(), 1);
        FAIL() << "no internal error";
    } catch (const InternalError& e) {
        EXPECT_STREQ(e.what(), "error reading end record");
    }
}

TEST_F(MonDb, MissingFileGivesTheSystemError) {
    EXPECT_EQ(mlOpen(&db, (dir / "none.dat").c_str(), 1), 0);
    EXPECT_EQ(db.err, static_cast<unsigned>(ENOENT));
}

TEST_F(MonDb, AccessorsAndNames) {
    FxDb d;
    FxMonitor a = mon("Padded name", 1);
    a.vga = 7;
    a.flag = 0;
    a.delay = 18;
    a.formats[0] = fmt("12345678901234567890");  // 20 characters, no blank
    a.formats[0].t[26] = 0xBEEF;
    FxMonitor b = mon(std::string(41, 'W'), 1);
    b.flag = 3;
    b.formats[0].name = "  inner  blanks  ";
    d.monitors = {a, b};
    ASSERT_EQ(mlOpen(&db, put(fx_build_db(d)).c_str(), 1), 1);
    char name[42], dsp[21];
    mlGetMonName(&db, 0, name);
    EXPECT_STREQ(name, "Padded name");
    mlGetMonName(&db, 1, name);
    EXPECT_EQ(std::string(name), std::string(41, 'W'));
    mlGetDspName(&db, 0, 0, dsp);
    EXPECT_STREQ(dsp, "12345678901234567890");
    mlGetDspName(&db, 1, 0, dsp);
    EXPECT_STREQ(dsp, "  inner  blanks");
    EXPECT_EQ(mlGetVga(&db, 0), 7u);
    EXPECT_TRUE(mlFlagClear(&db, 0));
    EXPECT_FALSE(mlFlagClear(&db, 1));
    EXPECT_DOUBLE_EQ(mlGetDelay(&db, 0), 0.3);
    EXPECT_EQ(mlNumDsp(&db, 0), 1);
    uint16_t t[27];
    mlGetDspTiming(&db, 0, 0, t);
    EXPECT_EQ(t[0], 1024);
    EXPECT_EQ(t[1], 8);
    EXPECT_EQ(t[26], 0xBEEF);
}

TEST_F(MonDb, BadIndexesAreInternalErrors) {
    ASSERT_EQ(mlOpen(&db, put(fx_build_db(two_monitors())).c_str(), 1), 1);
    char buf[42];
    struct {
        const char* label;
        void (*call)(MlDb*, char*);
        const char* text;
    } cases[] = {
        {"monitor -1", [](MlDb* d, char* b) { mlGetMonName(d, -1, b); }, "bad monitor index"},
        {"monitor 2", [](MlDb* d, char*) { mlGetVga(d, 2); }, "bad monitor index"},
        {"format 2", [](MlDb* d, char* b) { mlGetDspName(d, 0, 2, b); }, "bad display index"},
        {"format of empty monitor", [](MlDb* d, char* b) { mlGetDspName(d, 1, 0, b); },
         "bad display index"},
        {"null name", [](MlDb* d, char*) { mlGetDspName(d, 0, 0, nullptr); },
         "Null name pointer in mlGetDspName"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            c.call(&db, buf);
            ADD_FAILURE() << "no internal error";
        } catch (const InternalError& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

TEST_F(MonDb, WritingBackUnchangedReproducesTheFile) {
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        FxDb d = two_monitors();
        d.lead = 77;
        std::vector<uint8_t> bytes = fx_build_db(d);
        std::string p = put(bytes);
        ASSERT_EQ(mlOpen(&db, p.c_str(), mode), 1);
        EXPECT_EQ(mlClose(&db, 1), 1);
        EXPECT_EQ(slurp(p), std::string(bytes.begin(), bytes.end()));
    }
}

// Records that are not monitors are not written back; the shorter chain
// must still end the file.
TEST_F(MonDb, WritingBackAShorterChainKeepsTheFileReadable) {
    FxDb d = two_monitors();
    d.monitors[1].records_before = {50};
    std::vector<uint8_t> bytes = fx_build_db(d);
    std::string p = put(bytes);
    ASSERT_EQ(mlOpen(&db, p.c_str(), 2), 1);
    ASSERT_EQ(mlClose(&db, 1), 1);
    d.monitors[1].records_before.clear();
    std::vector<uint8_t> want = fx_build_db(d);
    EXPECT_EQ(slurp(p), std::string(want.begin(), want.end()));
}

TEST_F(MonDb, ReadOnlyCloseWritesNothing) {
    std::vector<uint8_t> bytes = fx_build_db(two_monitors());
    std::string p = put(bytes);
    ASSERT_EQ(mlOpen(&db, p.c_str(), 1), 1);
    db.mons[0].hdr[100] ^= 0x40;
    EXPECT_EQ(mlClose(&db, 1), 1);
    EXPECT_EQ(slurp(p), std::string(bytes.begin(), bytes.end()));
}

}  // namespace
