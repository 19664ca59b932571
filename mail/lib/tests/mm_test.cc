// The submission module: the record bytes both ways, and whole exchanges
// with the stand-in submit program, compared by its transcript.
#include "skerry/mm.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "skerry/log.h"
#include "skerry/ml.h"
#include "skerry/reply.h"
#include "skerry/settings.h"
#include "temp_dir.h"

namespace {

using namespace std::string_literals;

// Bytes that leave nothing to send become one NUL; any other text gets a line feed. NULs are
// dropped first, because the reader takes a NUL as the end of a record: a, NUL, b, NUL is sent as
// "ab\n".
TEST(MmEncode, Records) {
    struct Case {
        const char *label;
        const char *text;
        size_t length;
        // A std::string, so that the one-byte "\0"s keeps its byte; a C string would compare as
        // empty.
        std::string want;
    } cases[] = {
        {"absent", nullptr, 0, "\0"s},
        {"empty", "", 0, "\0"s},
        {"length 0", "abc", 0, "\0"s},
        {"plain", "vm", 2, "vm\n"},
        {"NULs left out", "a\0b\0", 4, "ab\n"},
        {"only NULs", "\0\0", 2, "\0"s},
        {"blank sender", " ", 1, " \n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.want, mm_encode_record(c.text, c.length)) << c.label;
    // Message text keeps its line feeds and gets no terminator; only the NUL among the ten bytes
    // goes.
    EXPECT_EQ("line\nmore", mm_encode_text("li\0ne\nmore", 10));
    EXPECT_EQ("", mm_encode_text(nullptr, 5));
}

struct Read {
    int code;
    std::string text;
};

// Collects results up to and including RP_EOF. A reader that stopped making progress would end
// here after eleven results and fail the size comparison instead of hanging the test.
std::vector<Read> read_all(const std::string &bytes) {
    MmSpan s{reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), 0};
    std::vector<Read> got;
    for (;;) {
        char buf[kMmRecordMax + 1];
        int len = -1;
        int r = mm_read_record(mm_span_next, &s, buf, &len);
        got.push_back({r, std::string(buf, static_cast<size_t>(len))});
        if (r == RP_EOF || got.size() > 10)
            return got;
    }
}

// The reader returns after 255 bytes without taking the terminator, so the line feed behind a full
// record is read next as an empty one, RP_DONE. With 256 bytes the second record holds the last b
// and uses up the line feed.
TEST(MmDecode, Records) {
    struct Case {
        const char *label;
        std::string bytes;
        std::vector<Read> want;
    } cases[] = {
        {"nothing", "", {{RP_EOF, ""}}},
        {"bare line feed is done", "\n", {{RP_DONE, ""}, {RP_EOF, ""}}},
        {"bare NUL is done", "\0"s, {{RP_DONE, ""}, {RP_EOF, ""}}},
        {"record", "\011ok\n", {{RP_OK, "\011ok"}, {RP_EOF, ""}}},
        {"NUL ends a record", "ab\0cd\n"s, {{RP_OK, "ab"}, {RP_OK, "cd"}, {RP_EOF, ""}}},
        {"no terminator at the end", "ab", {{RP_OK, "ab"}, {RP_EOF, ""}}},
        {"255 bytes fit", std::string(255, 'a') + "\n",
         {{RP_OK, std::string(255, 'a')}, {RP_DONE, ""}, {RP_EOF, ""}}},
        {"256 bytes take two records", std::string(256, 'b') + "\n",
         {{RP_OK, std::string(255, 'b')}, {RP_OK, "b"}, {RP_EOF, ""}}},
    };
    for (const Case &c : cases) {
        std::vector<Read> got = read_all(c.bytes);
        ASSERT_EQ(c.want.size(), got.size()) << c.label;
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(c.want[i].code, got[i].code) << c.label << " record " << i;
            EXPECT_EQ(c.want[i].text, got[i].text) << c.label << " record " << i;
        }
    }
}

// The code byte is rewritten in place, so the argument must be a writable array. 'A' is 0101, no
// known code, and becomes RP_RPLY while the text behind it stays.
TEST(MmDecode, UnknownReplyCodeBecomesRply) {
    char known[] = "\311refused";
    EXPECT_TRUE(mm_check_reply(known));
    EXPECT_EQ(RP_NO, static_cast<unsigned char>(known[0]));
    char unknown[] = "Ahello";
    EXPECT_FALSE(mm_check_reply(unknown));
    EXPECT_EQ(RP_RPLY, static_cast<unsigned char>(unknown[0]));
    EXPECT_STREQ("hello", unknown + 1);
}

TEST(MmDate, Kinds) {
    // The dates are formatted in local time, so the zone is fixed, and tzset makes the C library
    // take it up.
    setenv("TZ", "UTC", 1);
    tzset();
    char buf[64];
    time_t y2k = 946782245; // Sun, 2 Jan 2000 03:04:05 UTC
    EXPECT_STREQ("0001020304", mk_date_at(1, y2k, buf));
    EXPECT_STREQ("2 Jan 00 3:04:05", mk_date_at(2, y2k, buf));
    EXPECT_STREQ("Sun, 2 Jan 00 3:04:05 UTC", mk_date_at(3, y2k, buf));
    EXPECT_STREQ("2 Jan 00 3:04 UTC", mk_date_at(4, y2k, buf));
    // A kind outside 1 to 4 gives the same form as kind 3.
    EXPECT_STREQ("Sun, 2 Jan 00 3:04:05 UTC", mk_date_at(9, y2k, buf));
    EXPECT_STREQ("9112311459", mk_date_at(1, 694191540, buf)); // 31 Dec 1991 14:59
}

// Values start at column ten: "Subject:" gets two spaces, "To:" seven, and a longer name none at
// all. CR and LF each turn into a space, so the Bcc text stays inside the To line.
TEST(MlHeader, LineBreaksCannotAddHeaders) {
    EXPECT_EQ("Subject:  hi\n", ml_header_line("Subject:", "hi"));
    EXPECT_EQ("To:       a@b  Bcc: c@d\n", ml_header_line("To:", "a@b\r\nBcc: c@d"));
    EXPECT_EQ("X-Very-Long-Name:v\n", ml_header_line("X-Very-Long-Name:", "v"));
}

// Exchanges with the stand-in submit program.
class Submit : public testing::Test {
  protected:
    TempDir dir;
    char host[32] = "Gull.Shore.Example";
    void SetUp() override {
        settings_defaults();
        chanlog.fd = -1;
        msubmit = {"submit", SUITE_BUILD_DIR "/tests/skerry-submit"};
        mlocfullname = host;
        // The child inherits these variables when it is started, so they, and any script(), must
        // be set before the first mm_sbinit or ml_sendone.
        setenv("SUBMIT_LOG", dir.file("log").c_str(), 1);
        unsetenv("SUBMIT_SCRIPT");
        setenv("TZ", "UTC", 1);
    }
    // The module's state outlives a test. Dropping the child here keeps one left by a failed
    // assertion out of the next test, and mlocfullname must not go on pointing into this fixture.
    void TearDown() override {
        mm_end(-1);
        ml_finish(-1);
        mlocfullname = nullptr;
    }
    void script(const std::string &text) {
        setenv("SUBMIT_SCRIPT", dir.write("script", text).c_str(), 1);
    }
    std::string transcript() { return TempDir::read(dir.file("log")); }
    // The reply to one address, as the address checker reads it.
    std::string check(const char *address) {
        EXPECT_EQ(RP_OK, mm_wadr(nullptr, address));
        char buf[kMmRecordMax + 1];
        int len;
        EXPECT_EQ(RP_OK, mm_rrply(buf, &len));
        // Codes such as 0311 lie above 127 and would be negative in a signed char, so the byte is
        // converted before the lookup.
        return rp_name(static_cast<unsigned char>(buf[0])) + std::string(" ") + (buf + 1);
    }
};

// The child answers the options and sender together with one reply, which must be read before the
// first address, or each later check would read the reply to the step before it. The transcript
// shows 101 as sent; RPLY appears only on the reading side.
TEST_F(Submit, AddressCheckTranscript) {
    script("address *@bad.example 0311 no such host\n"
           "address x* 0101 odd code\n");
    ASSERT_EQ(RP_OK, mm_init());
    ASSERT_EQ(RP_OK, mm_sbinit());
    EXPECT_NE(0, mm_child());
    ASSERT_EQ(RP_OK, mm_winit(nullptr, "vm", "skerry"));
    char buf[kMmRecordMax + 1];
    int len;
    ASSERT_EQ(RP_OK, mm_rrply(buf, &len));
    EXPECT_EQ(RP_OK, static_cast<unsigned char>(buf[0]));
    EXPECT_EQ("OK ok", check("bob@here.example"));
    EXPECT_EQ("NO no such host", check("eve@bad.example"));
    EXPECT_EQ("RPLY odd code", check("xavier"));
    // Ending with -1 leaves no "eof" line in the transcript, whereas mm_end(0) in the other tests
    // does.
    EXPECT_EQ(RP_OK, mm_end(-1));
    EXPECT_EQ(0, mm_child());
    EXPECT_EQ("argv submit\n"
              "options \"vm\"\n"
              "sender \"skerry\"\n"
              "reply 011 \"options ok\"\n"
              "address \"bob@here.example\"\n"
              "reply 011 \"ok\"\n"
              "address \"eve@bad.example\"\n"
              "reply 311 \"no such host\"\n"
              "address \"xavier\"\n"
              "reply 101 \"odd code\"\n",
              transcript());
}

// An empty sender travels as one space, since an empty record would be the lone NUL that reads as
// RP_DONE. A channel is put before the caller's options as "ti", its name and "*".
TEST_F(Submit, SenderForms) {
    struct Case {
        const char *sender;
        const char *channel;
        const char *want;
    } cases[] = {
        {"", nullptr, "options \"vm\"\nsender \" \"\n"},
        {"skerry", "local", "options \"tilocal*vm\"\nsender \"skerry\"\n"},
    };
    for (const Case &c : cases) {
        // Whole transcripts are compared, so the lines of the previous child must be gone.
        unlink(dir.file("log").c_str());
        mm_sbinit();
        mm_winit(c.channel, "vm", c.sender);
        char buf[kMmRecordMax + 1];
        int len;
        mm_rrply(buf, &len);
        mm_end(0);
        EXPECT_EQ("argv submit\n"s + c.want + "reply 011 \"options ok\"\neof\n", transcript())
            << c.want;
    }
}

// Two messages go through one child, hence a single argv line and a single eof. Without a From
// text the user's own address fills that line; with one, the address moves to a Sender line. A
// null subject leaves its header out.
TEST_F(Submit, ComposedMessageTranscript) {
    ASSERT_EQ(0, ml_sendone(1, 0, nullptr, "List change request", "ml-request"));
    EXPECT_EQ(3, ml_phase());
    EXPECT_EQ(0, ml_hdr("X-Late:", "ignored outside the headers"));
    // ml_string takes a C string, so it sees only "Names:\n" here, and the next call starts behind
    // the NUL and sends "ob".
    std::string body = "Names:\n\0bob\n"s;
    EXPECT_EQ(0, ml_string(body.c_str()));
    EXPECT_EQ(0, ml_string("b\0ob"s.c_str() + 2));
    EXPECT_EQ(0, ml_finish(0));
    EXPECT_EQ(1, ml_phase()) << "the child stays for the next message";
    ASSERT_EQ(0, ml_sendone(0, 1, "The List <ml@x>", nullptr, "x@y"));
    EXPECT_EQ(0, ml_finish(0));
    mm_end(0);
    // The date changes with each run, and the text length with the date and the user name, so both
    // are replaced before comparing.
    std::string got = std::regex_replace(
        transcript(), std::regex("Date:     [A-Z][a-z]{2}, \\d+ [A-Z][a-z]{2} \\d\\d \\d+:\\d\\d:\\d\\d UTC"),
        "Date:     D");
    got = std::regex_replace(got, std::regex("text \\d+"), "text N");
    std::string user = getmailid(getenv("USER") ? getenv("USER") : "root");
    EXPECT_EQ("argv submit\n"
              "options \"rmxto,cc*\"\n"
              "text N\n"
              "Date:     D\n"
              "From:     " + user + "@gull.shore.example\n"
              "Subject:  List change request\n"
              "To:       ml-request\n"
              "\n"
              "Names:\nob\n"
              "reply 011 \"submitted\"\n"
              "options \"rmxto,cc*q\"\n"
              "text N\n"
              "Date:     D\n"
              "From:     The List <ml@x>\n"
              "Sender:   " + user + "@gull.shore.example\n"
              "To:       x@y\n"
              "\n\n"
              "reply 011 \"submitted\"\n"
              "eof\n",
              got);
}

// In contrast to an accepted message, which leaves phase 1 and a running child, a refusal makes
// ml_finish return -1 and drops both.
TEST_F(Submit, RefusedMessageEndsTheChild) {
    script("message 0330 who are you\n");
    ASSERT_EQ(0, ml_sendone(1, 0, nullptr, "s", "a@b"));
    ml_string("hello\n");
    EXPECT_EQ(-1, ml_finish(0));
    EXPECT_EQ(0, ml_phase());
    EXPECT_EQ(0, mm_child());
}

// The end of the replies can be seen before the child's reading end is closed, and until then the
// pipe still accepts writes. The loop therefore retries for up to 200 times 10 ms, two seconds,
// until RP_LIO. A SIGPIPE left at its default would kill the test program instead.
TEST_F(Submit, DeadChildGivesWriteErrorsNotDeath) {
    script("die-after 1\n");
    mm_sbinit();
    mm_winit(nullptr, "vm", "skerry");
    char buf[kMmRecordMax + 1];
    int len;
    EXPECT_EQ(RP_EOF, mm_rrply(buf, &len));
    int r = RP_OK;
    for (int i = 0; i < 200 && r == RP_OK; i++) {
        r = mm_wadr(nullptr, "a@b");
        if (r == RP_OK)
            usleep(10000);
    }
    EXPECT_EQ(RP_LIO, r);
    EXPECT_EQ(3, mm_cend(0)) << "the child's exit status";
}

TEST_F(Submit, PickupArguments) {
    mpkup = {"pickup", SUITE_BUILD_DIR "/tests/skerry-submit"};
    ASSERT_EQ(RP_OK, mm_pkinit("local"));
    EXPECT_EQ(0, mm_pkend());
    EXPECT_EQ("argv pickup -p -clocal\neof\n", transcript());
}

// With NEXEC_WAIT the result is the exit status, and a program that cannot be run shows as 255.
// Without it the result is a pid for child_wait. The detached form gives 0, not the 5 of the
// shell, because only the middle process is waited for.
TEST_F(Submit, ChildProcesses) {
    const char *sh = "/bin/sh";
    EXPECT_EQ(7, nexecl(1, NEXEC_WAIT, nullptr, sh, "sh", "-c", "exit 7", (char *)nullptr));
    EXPECT_EQ(255, nexecl(1, NEXEC_WAIT, nullptr, "/nonexistent/x", "x", (char *)nullptr));
    EXPECT_EQ(0, nexecl(2, 0, nullptr, sh, "sh", "-c", "exit 5", (char *)nullptr))
        << "detached: the middle child's status";
    pid_t pid = nexecl(1, 0, nullptr, sh, "sh", "-c", "exit 4", (char *)nullptr);
    EXPECT_GT(pid, 0);
    EXPECT_EQ(4, child_wait(pid));
    EXPECT_EQ(-1, child_wait(pid)) << "no children left";
}

} // namespace
