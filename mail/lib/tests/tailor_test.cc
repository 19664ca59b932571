// Runs inside nsrun: the tailoring file stands at its fixed path there.
#include "skerry/tailor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "skerry/dial.h"
#include "skerry/log.h"
#include "skerry/settings.h"
#include "tailor_fixture.h"

namespace {

// Settings live in globals of the library, so SetUp puts the defaults and the log record back
// before a test body runs. A test then calls init with tailoring text and checks the globals and
// lists that skerry_init filled.
class Tailor : public testing::Test {
  protected:
    void SetUp() override {
        settings_defaults();
        // The file name starts out relative; init is expected to leave a full path under the log
        // directory in chanlog.file.
        chanlog =
            LogRecord{"chan.log", "UA-0000", LLOG_FST, 40, LLOGCLS | LLOGWAT, 0, 0, 0, nullptr};
        logptr = &chanlog;
    }
    // ASSERT_TRUE returns from this helper only. When the write fails, skerry_init is skipped and
    // the test body still runs on, against the defaults.
    void init(const std::string &text) {
        std::string why;
        ASSERT_TRUE(tailor_fixture_write(text, &why)) << why;
        skerry_init("tobrin");
    }
    // Relies on the null pointer that ends a list.
    static int count(Channel **list) {
        int n = 0;
        while (list[n])
            n++;
        return n;
    }
};

TEST_F(Tailor, DefaultsStandWithoutEntries) {
    init("# nothing but a comment\n\n");
    EXPECT_STREQ("/usr/norvane/skerry/table/skerrydbm", mdbm);
    EXPECT_EQ(0600, mmbxprot);
    EXPECT_STREQ("\001\001\001\001\n", mmbxpref);
    EXPECT_STREQ("localhost.localdomain", mlfullname);
    // With no mlocmachine entry the local full name equals the full name.
    EXPECT_STREQ(mlfullname, mlocfullname);
    EXPECT_STREQ("/usr/norvane/skerry/log/chan.log", chanlog.file);
    EXPECT_EQ(nullptr, tb_list[0]);
}

// Covers the accepted spellings: key=value, a capital key, a value on an indented continuation
// line, quotes, and name= and path= parts.
TEST_F(Tailor, EntriesAndContinuations) {
    init("mlname=gull   # our host\n"
         "MMBXPROT 0640\n"
         "mldomain\n"
         "\tshore.example\n"
         "mtempt \"t2/\"\n"
         "mlocmachine box\n"
         "mmbxname mailbox;maxbox\n"
         "msubmit name=sub path=\"bin/submit\"\n"
         "mmaxhops 7\n");
    EXPECT_STREQ("gull", mlname);
    EXPECT_EQ(0640, mmbxprot);
    EXPECT_STREQ("shore.example", mldomain);
    EXPECT_STREQ("t2/", mtmpt);
    // The value ends at the semicolon.
    EXPECT_STREQ("mailbox", mmbxname);
    EXPECT_STREQ("sub", msubmit.name);
    EXPECT_STREQ("bin/submit", msubmit.path);
    EXPECT_EQ(7, mmaxhops);
    // The full name joins mlname and mldomain with a dot; mlocmachine goes in front of that for
    // the local one.
    EXPECT_STREQ("gull.shore.example", mlfullname);
    EXPECT_STREQ("box.gull.shore.example", mlocfullname);
}

// mlochost and mlname share one setting, as do mtmpt and mtempt, where the later entry wins.
TEST_F(Tailor, AliasKeysSetOneSetting) {
    init("mlochost cormorant\nmtmpt \"a/\"\nmtempt \"b/\"\n");
    EXPECT_STREQ("cormorant", mlname);
    EXPECT_STREQ("b/", mtmpt);
}

TEST_F(Tailor, KeywordWithoutValueIsLoggedUnprocessed) {
    init("mchanlog level=ftr\nmlname\nnosuchkey 1\n");
    std::string log = tailor_fixture_read("log/chan.log");
    EXPECT_NE(std::string::npos, log.find("Unprocessed tailor entry 'mlname'")) << log;
    EXPECT_NE(std::string::npos, log.find("Unprocessed tailor entry 'nosuchkey 1'"));
    EXPECT_STREQ("localhost", mlname);
    char tag[16];
    // The log tag is the program name and the last four digits of the process id, padded with
    // zeros: process 42 gives tobrin0042.
    std::snprintf(tag, sizeof tag, "tobrin%04d", static_cast<int>(getpid() % 10000));
    EXPECT_NE(std::string::npos, log.find(tag));
}

TEST_F(Tailor, TablesDomainsChannels) {
    init("mtbl base=local flags=dbm show=\"Local hosts\"\n"
         "mtbl uucp flags=ns flags=channel\n"
         "mdmn base=shore.example table=shoretbl\n"
         "mdmn name=root dmn=\"\" table=local\n"
         "mchn local mod=reg level=fat\n"
         "mchn smtp mod=psv tbl=uucp ttl=5 ap=822 ap=big auth=inlog auth=free\n"
         "mchn local que=lq\n");
    ASSERT_NE(nullptr, tb_list[0]);
    EXPECT_STREQ("local", tb_list[0]->tb_name);
    EXPECT_STREQ("Local hosts", tb_list[0]->tb_show);
    // Repeated flags add up instead of replacing each other.
    EXPECT_EQ(TB_NS | TB_CHANNEL, tb_list[1]->tb_flags);
    // No mtbl entry names shoretbl; the mdmn entry made the table, without flags. The lookup
    // ignores case.
    Table *made = tb_nm2struct("SHORETBL");
    ASSERT_EQ(0, sk_code(made));
    EXPECT_EQ(0, made->tb_flags);
    ASSERT_NE(nullptr, dm_list[0]);
    EXPECT_STREQ("shore.example", dm_list[0]->dm_domain);
    EXPECT_EQ(made, dm_list[0]->dm_table);
    EXPECT_STREQ("", dm_list[1]->dm_domain);
    EXPECT_EQ(tb_list[0], dm_list[1]->dm_table);

    ASSERT_EQ(2, count(ch_list));
    Channel *local = ch_list[0];
    EXPECT_STREQ("lq", local->ch_queue); // the second entry replaced the first
    // The replacing entry gives no level, so the channel has that of chanlog and not the earlier
    // "fat".
    EXPECT_EQ(chanlog.level, local->ch_loglevel);
    Channel *smtp = ch_list[1];
    EXPECT_EQ(CH_PSV, smtp->ch_access);
    EXPECT_EQ(tb_list[1], smtp->ch_table);
    // ttl is given in minutes and kept in seconds: 5 * 60 = 300.
    EXPECT_EQ(300, smtp->ch_ttl);
    // Both ap values are kept, as bits: 2 | 8 = 10.
    EXPECT_EQ(2 | 8, smtp->ch_apout);
    EXPECT_EQ(1, smtp->ch_auth);
    EXPECT_EQ(1, count(ch_active));
    EXPECT_STREQ("local", ch_active[0]->ch_name);
}

// 99999999 minutes are 5999999940 seconds, above the 2147483647 that a 32-bit int can hold.
TEST_F(Tailor, TimeToLiveBeyondIntSecondsIsHeldAtTheLimit) {
    init("mchn far ttl=99999999\nmchn back ttl=-99999999\n");
    ASSERT_EQ(2, count(ch_list));
    EXPECT_EQ(INT_MAX, ch_list[0]->ch_ttl);
    EXPECT_EQ(INT_MIN, ch_list[1]->ch_ttl);
}

TEST_F(Tailor, MailIdsAddTwoTables) {
    init("mmailid 1\n");
    EXPECT_EQ(0, sk_code(tb_nm2struct("users")));
    EXPECT_STREQ("Mail-ID to Username Mappings", tb_nm2struct("mailids")->tb_show);
}

// Passes only if the log path is built after the mlogdir entry has been read.
TEST_F(Tailor, LogNameFollowsTailoredLogDirectory) {
    init("mlogdir \"/usr/norvane/skerry/log/phase\"\n");
    EXPECT_STREQ("/usr/norvane/skerry/log/phase/chan.log", chanlog.file);
}

TEST_F(Tailor, DialEntries) {
    init("port p1 \"/dev/tty01\" hayes 0644 extra pref=AT access=all\n"
         "d_line l1 \"/dev/tty02\" direct 9600 access=me\n"
         "dline l2 \"/dev/tty03\" direct EXTB\n"
         "dline l3 \"/dev/tty04\" direct 9601\n"
         "dbadin 1 2 3 4 5 6 7 17\n"
         "phlog dial.log level=gen\n");
    ASSERT_NE(nullptr, dial_ports[0]);
    EXPECT_EQ(0644, dial_ports[0]->dp_mode);
    EXPECT_STREQ("AT", dial_ports[0]->dp_pref);
    EXPECT_STREQ("extra", dial_ports[0]->dp_extra);
    ASSERT_NE(nullptr, dial_lines[0]);
    // A speed is stored as an index, not as a rate: 9600 becomes 13 and EXTB becomes 15.
    EXPECT_EQ(13, dial_lines[0]->dl_speed);
    EXPECT_EQ(15, dial_lines[1]->dl_speed);
    EXPECT_EQ(nullptr, dial_lines[2]); // no such speed
    // The eighth value, "17", is read as octal, which is 15 in decimal.
    EXPECT_EQ(017, dial_badin[7]);
    EXPECT_EQ(0x8000, dial_badout[7]);
    EXPECT_EQ(LLOG_GEN, phlog.level);
    EXPECT_STREQ("dial.log", phlog.file);
}

TEST_F(Tailor, LongLinesAreHandled) {
    std::string value(100000, 'v');
    init("msig " + value + "\n" + "mlname after\n");
    EXPECT_EQ(value, msig);
    EXPECT_STREQ("after", mlname);
}

using TailorDeathTest = Tailor;

// The keyword and 98 values make 99 fields, one more than the reader takes. EXPECT_DEATH runs init
// in a child process and matches its error output, so the abort does not end the test program.
TEST_F(TailorDeathTest, TooManyFieldsIsFatal) {
    std::string entry = "msig";
    for (int i = 0; i < 98; i++)
        entry += " f";
    EXPECT_DEATH(init(entry + "\n"), "err \\[ ABEND \\(MECH\\) \\] Error processing tailoring file "
                                     "'/usr/norvane/skerry/skerrytailor'");
}

// The keyword and 97 values make 98 fields, the largest count that is accepted.
TEST_F(TailorDeathTest, NinetyEightFieldsAreFine) {
    std::string entry = "msig";
    for (int i = 0; i < 97; i++)
        entry += " f";
    init(entry + "\n");
    EXPECT_STREQ("f", msig);
}

// Calls skerry_init directly, because init would write the file again.
TEST_F(TailorDeathTest, MissingFileIsFatal) {
    std::string why;
    ASSERT_TRUE(tailor_fixture_write("", &why)) << why;
    ASSERT_TRUE(tailor_fixture_remove(&why)) << why;
    EXPECT_DEATH(skerry_init("quorlen"), "err \\[ ABEND \\(FIO\\) \\] Can't access tailoring file "
                                         "'/usr/norvane/skerry/skerrytailor'");
}

} // namespace
