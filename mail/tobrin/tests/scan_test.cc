// The mailbox scanner: framing, summaries and header collection.
#include "scan.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Five bytes, which is where the offsets of 5 in these tests come from.
const std::string P = "\001\001\001\001\n";

class Collect : public ScanEvents {
  public:
    std::vector<Record> records;
    std::vector<int64_t> next;
    // 0 means no limit. With 3, the third call stores its record and then answers false, so three
    // records are kept.
    size_t stop_after = 0;
    bool message(const Record &r, int64_t n) override {
        records.push_back(r);
        next.push_back(n);
        return stop_after == 0 || records.size() < stop_after;
    }
};

// Scans from the start of the box as user "bob" unless told otherwise; the outcome is copied out
// only when asked for.
Collect scan(const std::string &box, ScanOutcome *o = nullptr, const std::string &login = "bob") {
    ScanOptions opt;
    opt.login = login;
    Collect c;
    ScanOutcome out = scan_mailbox(box, 0, opt, c);
    if (o)
        *o = out;
    return c;
}

TEST(Scan, FramingCases) {
    // A message counts only when its closing delimiter is there; without it the scan reports
    // partial and leaves the message out.
    struct Case {
        const char *what;
        std::string box;
        size_t messages;
        bool partial;
    } cases[] = {
        {"framed", P + "a\n" + P + P + "b\n" + P, 2, false},
        {"last lacks its suffix", P + "a\n" + P + P + "b\n", 1, true},
        {"blank lines between belong to none", P + "a\n" + P + "\n\n\n" + P + "b\n" + P, 2, false},
        {"text before the first prefix", "loose\n" + P + P + "b\n" + P, 2, false},
        {"only delimiters", P + P + P, 0, false},
        {"empty", "", 0, false},
        {"no delimiter at all", "x\ny\n", 0, true},
    };
    for (const Case &c : cases) {
        ScanOutcome o;
        Collect got = scan(c.box, &o);
        EXPECT_EQ(c.messages, got.records.size()) << c.what;
        EXPECT_EQ(c.partial, o.partial) << c.what;
    }
    ScanOutcome o;
    Collect got = scan("\n\n" + P + "first\nline\n" + P, &o);
    ASSERT_EQ(1u, got.records.size());
    // Two newlines and the five-byte delimiter come first, so the text starts at 7. "first\n" and
    // "line\n" make 6 + 5 = 11 bytes.
    EXPECT_EQ(7, got.records[0].start);
    EXPECT_EQ(11, got.records[0].length);
}

TEST(Scan, LongLinesArePiecesAndNulIsAt) {
    std::string long_line(600, 'x');
    // A long line cut into pieces: the piece that looks like a delimiter ends the message.
    std::string box = P + long_line + "\n" + P;
    Collect got = scan(box);
    ASSERT_EQ(1u, got.records.size());
    // The pieces are joined again in the record: 600 letters and the newline.
    EXPECT_EQ(601, got.records[0].length);
    std::string nul_subject = P + "Subject: a" + std::string(1, '\0') + "b\n\n" + P;
    got = scan(nul_subject);
    ASSERT_EQ(1u, got.records.size());
    EXPECT_STREQ("a@b", got.records[0].subject);
}

// The login is "bob", so mail from bob shows its recipient after "To:" when there is one. "BO"
// counts as bob too, which shows that letter case is ignored and a shortened login is enough.
TEST(Scan, FromColumn) {
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        const char *headers;
        const char *from;
    } cases[] = {
        {"From: Ann Lee <ann@x.example>\n", "Ann Lee"},
        {"From: ann@x.example\n", "ann"},
        {"From: host1!host2!carl\n", "carl"},
        {"From: \"Q. Public\" <q@p.example>\n", "Q. Public"},
        {"From: bob@here.example\nTo: Ann Lee <ann@x.example>\n", "To: Ann Lee"},
        {"From: BO@here.example\nTo: ann@x.example\n", "To: ann"},
        {"From: bob@here.example\n", "bob"},
        {"From: a very long name that goes past the column <v@x>\n",
         "a very long name that goes pa"},
        {"From: <<<\n", ""},
    };
    for (const Case &c : cases) {
        Collect got = scan(P + c.headers + "\nbody\n" + P);
        ASSERT_EQ(1u, got.records.size()) << c.headers;
        // The column has 30 bytes with the closing NUL, so the long name is cut after 29
        // characters.
        EXPECT_STREQ(c.from, got.records[0].from) << c.headers;
        // Even a From line that yields no name makes the message new.
        EXPECT_TRUE(got.records[0].flags & F_NEW) << c.headers;
    }
}

TEST(Scan, HeaderFieldsFoldAndLimit) {
    // Sets three traps: a continuation line under X-Other, which must not join the subject, a
    // header name in capitals, and a "Subject:" after the blank line, which is body text.
    std::string box = P +
                      "SUBJECT:   one\n\ttwo  three\nX-Other: z\n  not subject\n"
                      "to: a@b\n\nSubject: in body\n" +
                      P;
    Collect got = scan(box);
    ASSERT_EQ(1u, got.records.size());
    EXPECT_STREQ("one", got.records[0].subject) << "first line of the subject";
    EXPECT_STREQ("a@b", got.records[0].to);
    Headers h;
    ScanOptions opt;
    hdr_fetch(box, 5, got.records[0].length, H_SUBJECT | H_TO | H_CC, opt, &h);
    // The full fetch keeps the folded line after a newline, without its leading tab and with the
    // double blank made single.
    EXPECT_EQ("one\ntwo three", h.subject);
    EXPECT_FALSE(h.has_cc);
    // The first two pieces take 200 + 1 + 200 = 401 characters; a third would make 602, over the
    // limit.
    std::string big = P + "Subject: " + std::string(200, 's') + "\n";
    for (int i = 0; i < 5; i++)
        big += " " + std::string(200, 't') + "\n";
    big += "\n" + P;
    got = scan(big);
    Headers hb;
    hdr_fetch(big, 5, got.records[0].length, H_SUBJECT, opt, &hb);
    // Pieces that would pass 510 characters are dropped whole.
    EXPECT_EQ(std::string(200, 's') + "\n" + std::string(200, 't'), hb.subject);
}

TEST(Scan, ControlCharactersInSubject) {
    Collect got = scan(P + "Subject: a\033b\177\n\n" + P);
    // A control character shows as "^" and its code plus 0x40: escape, 0x1B, gives 0x5B, which is
    // "[".
    EXPECT_STREQ("a^[b^\xBF", got.records[0].subject); // DEL shows as "^" and 0xBF
}

TEST(Scan, DigestSplitsAtDashLines) {
    std::string digest = "Subject: digest\n\n--------------------\nFrom: a@b\n\none\n"
                         "--------------------------\nFrom: c@d\n\ntwo\n";
    std::string box = P + digest + P;
    ScanOptions opt;
    opt.digest = true;
    Collect c;
    // Starting at 5 puts the scan just behind the opening delimiter. The two dash lines, of
    // different lengths, turn one framed message into three records.
    scan_mailbox(box, 5, opt, c);
    ASSERT_EQ(3u, c.records.size());
    EXPECT_STREQ("a", c.records[1].from);
    EXPECT_STREQ("c", c.records[2].from);
    EXPECT_TRUE(c.records[2].flags & F_NEW);
}

TEST(Scan, StopsWhenAsked) {
    std::string box;
    for (int i = 0; i < 5; i++)
        box += P + "m\n" + P;
    ScanOptions opt;
    Collect c;
    // Five messages are there but the third answer is false, so the scan must end early and say
    // that it was stopped.
    c.stop_after = 3;
    ScanOutcome o = scan_mailbox(box, 0, opt, c);
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(3u, c.records.size());
}

} // namespace
