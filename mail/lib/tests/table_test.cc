/*
 * Looks up keys and channels in a small database that is built once, before the first test. The
 * fixture points mdbm at it, and the tests then go from raw entries (tb_fetch) through the values
 * of one table (tb_k2val) to the channels for a host (h2chan). The keys are writable arrays
 * because lookups lower their case in place.
 */
#include "skerry/table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dbm_builder.h"
#include "skerry/log.h"
#include "skerry/settings.h"
#include "temp_dir.h"

namespace {

// One database for the process: the library opens it once.
class TableDb : public testing::Environment {
  public:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(dbm_build(dir.file("skerrydbm"),
                              {{"gull", "local", "gull.shore.example"},
                               {"tern", "uucp", "tern!"},
                               {"Tern", "smtp", "first value"},
                               {"tern", "smtp", "second value"},
                               {"puffin", "smtp", ""},
                               {"Mixed.Case", "local", "mc"}},
                              &why))
            << why;
        path = dir.file("skerrydbm");
    }
    TempDir dir;
    std::string path;
};
// Registered during static initialization; googletest owns and deletes the object. Its path stays
// empty until SetUp has run, so it can be read only from within tests.
TableDb *db = static_cast<TableDb *>(testing::AddGlobalTestEnvironment(new TableDb));

Table t_local{"local", "", "", 0, 0, 0};
Table t_uucp{"uucp", "", "", 0, 0, 0};
Table t_smtp{"smtp", "", "", 0, 0, 0};
Table t_smtp_upper{"SMTP", "", "", 0, 0, 0};

class Tables : public testing::Test {
  protected:
    void SetUp() override {
        settings_defaults();
        chanlog.fd = -1;
        mdbm = db->path.c_str();
    }
};

// The three rows for tern, in either spelling, come back under one key in the order they were
// built. A null name ends the list, hence the extra element. An entry without a value has a null
// tb_value.
TEST_F(Tables, FetchSplitsEntries) {
    TbEntry e[kTbEntries + 1];
    char key[] = "TERN";
    ASSERT_EQ(1, tb_fetch(key, e));
    EXPECT_STREQ("tern", key);
    EXPECT_STREQ("uucp", e[0].tb_name);
    EXPECT_STREQ("tern!", e[0].tb_value);
    EXPECT_STREQ("smtp", e[1].tb_name);
    EXPECT_STREQ("second value", e[2].tb_value);
    EXPECT_EQ(nullptr, e[3].tb_name);
    char none[] = "petrel";
    EXPECT_EQ(0, tb_fetch(none, e));
    char bare[] = "puffin";
    ASSERT_EQ(1, tb_fetch(bare, e));
    EXPECT_EQ(nullptr, e[0].tb_value);
}

// 1 starts at the first value of the table, 0 continues, and asking again past the end stays at
// -1. The null value of puffin reaches the caller as an empty string.
TEST_F(Tables, K2valWalksValuesOfOneTable) {
    char key[] = "Tern";
    char value[kTbValueSize];
    EXPECT_EQ(0, tb_k2val(&t_smtp, 1, key, value));
    EXPECT_STREQ("first value", value);
    EXPECT_EQ(0, tb_k2val(&t_smtp, 0, key, value));
    EXPECT_STREQ("second value", value);
    EXPECT_EQ(-1, tb_k2val(&t_smtp, 0, key, value));
    EXPECT_STREQ("(ERROR)", value);
    EXPECT_EQ(-1, tb_k2val(&t_smtp, 0, key, value));
    // The table name of an entry is compared exactly.
    EXPECT_EQ(-1, tb_k2val(&t_smtp_upper, 1, key, value));
    char mixed[] = "MIXED.case";
    EXPECT_EQ(0, tb_k2val(&t_local, 1, mixed, value));
    EXPECT_STREQ("mc", value);
    EXPECT_STREQ("mixed.case", mixed);
    char bare[] = "puffin";
    EXPECT_EQ(0, tb_k2val(&t_smtp, 1, bare, value));
    EXPECT_STREQ("", value);
}

struct ChanCase {
    const char *host;
    int nth;
    const char *want; // channel name, "LOCAL" for null, "-1"
};

class H2chan : public Tables, public testing::WithParamInterface<ChanCase> {};

// Matches are counted in ch_list order: tern finds uucp, then smtp. Its two smtp values count as
// one channel, so a third match gives -1.
TEST_P(H2chan, FindsNthChannel) {
    Channel local{}, uucp{}, smtp{};
    local.ch_name = "local";
    local.ch_table = &t_local;
    uucp.ch_name = "uucp";
    uucp.ch_table = &t_uucp;
    smtp.ch_name = "smtp";
    smtp.ch_table = &t_smtp_upper; // channel tables match regardless of case
    ch_list[0] = &local;
    ch_list[1] = &uucp;
    ch_list[2] = &smtp;
    ch_list[3] = nullptr;
    std::string host = GetParam().host;
    Channel *c = h2chan(&host[0], GetParam().nth);
    // The code must be tested first, since a pointer carrying one cannot be dereferenced. A null
    // pointer is no failure but the local channel.
    std::string got = sk_code(c) ? std::to_string(sk_code(c)) : c ? c->ch_name : "LOCAL";
    EXPECT_EQ(GetParam().want, got);
}

INSTANTIATE_TEST_SUITE_P(Hosts, H2chan,
                         testing::Values(ChanCase{"tern", 1, "uucp"}, ChanCase{"TERN", 2, "smtp"},
                                         ChanCase{"tern", 3, "-1"}, ChanCase{"gull", 1, "LOCAL"},
                                         ChanCase{"petrel", 1, "-1"}));

} // namespace
