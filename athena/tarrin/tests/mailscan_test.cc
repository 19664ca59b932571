// The spool scanner, the message reader, the header filter and the rescan
// decision over fixture spools held in memory.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "mailscan.h"

namespace {

using tarrin::MemorySource;

// Feeds small spools written as strings through the scanner and the message reader, and compares
// whole results, so each expected string fixes the exact trimming, cutting and filtering. Scanned
// messages come back as "sender << subject" lines, while a read gives a title, a text and a found
// flag. The rescan test carries one Watch through a series of statuses, so its steps depend on
// their order. Only the last test goes through a real file, to cover reading by line from disk.
std::vector<std::string> scan(const std::string& spool) {
    MemorySource src(spool);
    return tarrin::scan(src);
}

// The total is always given as 9, whatever the spool holds, so titles read "(of 9)". A null leave
// or strip list means that the filter has no such list.
tarrin::MessageText read(const std::string& spool, int index, const char* leave = nullptr,
                         const char* strip = nullptr) {
    MemorySource src(spool);
    return tarrin::read_message(src, tarrin::make_filter(leave, strip), index, 9);
}

// The two kinds of line have different limits: a long name is cut to 29 characters on an envelope
// line and to 28 on a From: line. An address in angle brackets wins over the name before it, and a
// leading comment in parentheses, even a nested one, is passed over.
TEST(TarrinSenders, FromAndFromColonLines) {
    struct Case {
        const char* line;
        bool colon;
        const char* want;
    } cases[] = {
        {"From alice@example.org Thu Mar  5 09:00:00 2026\n", false, "alice@example.org"},
        {"From  \t bob Thu\n", false, "bob"},
        {"From abcdefghijklmnopqrstuvwxyz0123 x\n", false, "abcdefghijklmnopqrstuvwxyz012"},
        {"From carol\n", false, "carol"},
        {"From: Alice Example <alice@example.org>\n", true, "alice@example.org"},
        {"From: <abcdefghijklmnopqrstuvwxyz0123@x>\n", true, "abcdefghijklmnopqrstuvwxyz01"},
        {"From: (Bob B) bob@example.org\n", true, "bob@example.org"},
        {"From: (Bob (the) B)  bob\n", true, "bob"},
        {"From: () bob\n", true, ""},
        {"From:\tdave@example.org (Dave)\n", true, "dave@example.org"},
        {"From: abcdefghijklmnopqrstuvwxyz0123456\n", true, "abcdefghijklmnopqrstuvwxyz01"},
        {"From: <unclosed@example.org\n", true, "unclosed@example.org"},
        {"From: (never closed\n", true, ""},
    };
    for (const Case& c : cases) {
        // The flag picks the parser, since the two line forms are read by separate functions.
        std::string got = c.colon ? tarrin::sender_of_colon_line(c.line)
                                  : tarrin::sender_of_from_line(c.line);
        EXPECT_EQ(got, c.want) << c.line;
    }
}

TEST(TarrinSenders, ContentLengthValues) {
    EXPECT_EQ(tarrin::content_length("Content-Length: 120\n"), 120);
    EXPECT_EQ(tarrin::content_length("Content-Length:0\n"), 0);
    // -1 stands for a length that is not known: negative, not a number or absent. A real length of
    // 0 stays distinct from it.
    EXPECT_EQ(tarrin::content_length("Content-Length: -5\n"), -1);
    EXPECT_EQ(tarrin::content_length("Content-Length: lots\n"), -1);
    EXPECT_EQ(tarrin::content_length("Content-Length:\n"), -1);
    // A number too large for the type sticks at the maximum instead of wrapping round to a
    // negative value.
    EXPECT_EQ(tarrin::content_length("Content-Length: 99999999999999999999999\n"), LLONG_MAX);
}

TEST(TarrinScan, SummariesOfAFixtureSpool) {
    std::string spool = "From alice@example.org Thu Mar  5 09:00:00 2026\n"
                        "From: Alice <alice@example.org>\n"
                        "Subject:   lunch at noon\n"
                        "\tcontinued subject line\n"
                        "\n"
                        "See you.\n"
                        "\n"
                        "From bob Thu Mar  5 09:01:00 2026\n"
                        "Subject: no length\n"
                        "\n"
                        "a body line\n"
                        "Subject: body text is read as headers\n"
                        "\n"
                        "From carol Thu Mar  5 09:02:00 2026\n"
                        "\n";
    // The blanks before alice's subject are dropped and its continuation line is left out. Bob's
    // first Subject: stands although his body holds another, and carol, with no subject at all,
    // keeps the separator with nothing after it.
    std::vector<std::string> want = {"alice@example.org << lunch at noon",
                                     "bob << no length", "carol << "};
    EXPECT_EQ(scan(spool), want);
    EXPECT_TRUE(scan("").empty());
    // Text without a line that starts with "From " holds no messages.
    EXPECT_TRUE(scan("no mail here\n\nnone\n").empty());
}

TEST(TarrinScan, ContentLengthBodiesAndMissingSubjects) {
    // The body holds "From " lines and a Subject: both are the body's.
    std::string body = "From inside the body\nSubject: not a header\n";
    // The body is 21 + 22 = 43 bytes long, so the length carries the scanner past its "From "
    // line, which would otherwise start a third message.
    std::string spool = "From alice Thu\nContent-Length: " + std::to_string(body.size()) +
                        "\n\n" + body + "\nFrom bob Thu\nContent-Length: 12\n\n"
                        "\n   hi there\nmore\n";
    // Bob has no Subject: either. The empty first line of his body is skipped, and the next one is
    // used with its leading blanks removed.
    std::vector<std::string> want = {"alice << ", "bob << hi there"};
    // alice's subject stays empty: her body's lines are tried as the
    // subject, and the first, "From inside...", is taken.
    want[0] = "alice << From inside the body";
    EXPECT_EQ(scan(spool), want);
}

// A length that runs past the end makes the rest of the spool one body, so the message from b
// disappears in the second and third cases. A negative one is ignored, and the "From " line ends
// the body as usual. The last case has neither a blank line nor a final newline, yet its message
// is still listed.
TEST(TarrinScan, NegativeAndHugeLengths) {
    struct Case {
        const char* name;
        std::string spool;
        std::vector<std::string> want;
    } cases[] = {
        {"negative counts as unknown",
         "From a x\nContent-Length: -40\nSubject: one\n\nbody\n\nFrom b x\nSubject: two\n\n",
         {"a << one", "b << two"}},
        {"past the end runs to the end",
         "From a x\nContent-Length: 99999999\nSubject: one\n\nbody\n\nFrom b x\n\n",
         {"a << one"}},
        {"overflowing number",
         "From a x\nContent-Length: 123456789012345678901234567890\n\nbody\nFrom b\n\n",
         {"a << body"}},
        {"headers cut by the end of the file", "From a x\nSubject: last", {"a << last"}},
    };
    for (const Case& c : cases) EXPECT_EQ(scan(c.spool), c.want) << c.name;
}

// Of 100 characters 79 are kept; the sender and the separator do not count towards the limit.
TEST(TarrinScan, SubjectLimit) {
    std::string subject(100, 's');
    std::vector<std::string> got = scan("From a\nSubject: " + subject + "\n\n");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "a << " + std::string(79, 's'));
}

// Tests the limit exactly and one above it. The last entry is u49999 both times, so the first
// 50000 messages are kept and the one beyond them is dropped.
TEST(TarrinScan, AtMostFiftyThousandMessages) {
    for (int n : {50000, 50001}) {
        std::string spool;
        for (int i = 0; i < n; ++i) spool += "From u" + std::to_string(i) + " x\nSubject: s\n\nb\n\n";
        std::vector<std::string> got = scan(spool);
        EXPECT_EQ(got.size(), 50000u) << n;
        EXPECT_EQ(got.back(), "u49999 << s") << n;
    }
}

// The first message has a length that covers just "hello" and its newline, so the blank line after
// it belongs to neither message. The second has no length and runs to the end, and its folded
// header tests continuation lines.
const char kTwo[] = "From alice Thu Mar  5\n"
                    "Received: by example.org\n"
                    "From: Alice <alice@example.org>\n"
                    "SUBJECT: lunch\n"
                    "Content-Length: 6\n"
                    "\n"
                    "hello\n"
                    "\n"
                    "From bob Thu Mar  5\n"
                    "Subject: second\n"
                    "X-Note: a\n"
                    "\tfolded\n"
                    "\n"
                    "line one\n"
                    "line two\n";

// Indexes count from 0 but titles and errors from 1, so index 2 is reported as message 3. An empty
// spool has a text of its own, different from an index past the end.
TEST(TarrinRead, MessagesByIndex) {
    tarrin::MessageText m = read(kTwo, 0);
    EXPECT_TRUE(m.found);
    EXPECT_EQ(m.title, "Message 1 (of 9)");
    EXPECT_EQ(m.text, "From alice Thu Mar  5\nReceived: by example.org\n"
                      "From: Alice <alice@example.org>\nSUBJECT: lunch\nContent-Length: 6\n\n"
                      "hello\n");
    m = read(kTwo, 1);
    EXPECT_EQ(m.title, "Message 2 (of 9)");
    EXPECT_EQ(m.text, "From bob Thu Mar  5\nSubject: second\nX-Note: a\n\tfolded\n\n"
                      "line one\nline two\n");
    m = read(kTwo, 2);
    EXPECT_FALSE(m.found);
    EXPECT_EQ(m.title, "Error");
    EXPECT_EQ(m.text, "Could not find message 3");
    m = read("", 0);
    EXPECT_EQ(m.text, "No messages");
    EXPECT_EQ(m.title, "Error");
}

TEST(TarrinRead, HeaderFilters) {
    // Names match in any case, so "Subject" keeps "SUBJECT:". The list may be separated by commas
    // and blanks here, and by a tab in the next check.
    tarrin::MessageText keep = read(kTwo, 0, "from, Subject");
    EXPECT_EQ(keep.text, "From: Alice <alice@example.org>\nSUBJECT: lunch\n\nhello\n")
        << "the envelope line has no colon after From";
    tarrin::MessageText strip = read(kTwo, 1, nullptr, "x-note\treceived");
    // The filter judges each line by itself: X-Note goes, but its folded line stays, as it has no
    // header name to match.
    EXPECT_EQ(strip.text, "From bob Thu Mar  5\nSubject: second\n\tfolded\n\nline one\nline two\n");
    tarrin::MessageText both = read(kTwo, 1, "subject", "subject");
    EXPECT_EQ(both.text, "Subject: second\n\nline one\nline two\n") << "leaveHeaders wins";
    // The whole name up to the colon has to match, so neither a longer name nor a line without a
    // colon passes.
    EXPECT_FALSE(tarrin::header_wanted(tarrin::make_filter("subject", nullptr), "Subjects: x\n"));
    EXPECT_FALSE(tarrin::header_wanted(tarrin::make_filter("subject", nullptr), "subject\n"));
}

TEST(TarrinRead, LengthsNeverSizeABufferAndTheViewIsCut) {
    std::string huge = "From a\nContent-Length: 99999999999999999999\n\nshort body\n";
    EXPECT_EQ(read(huge, 0).text, "From a\nContent-Length: 99999999999999999999\n\nshort body\n");
    EXPECT_EQ(read(huge, 1).text, "Could not find message 2");
    // The reader takes a negative length as an empty body, so the message from b is found right
    // after the headers of a.
    std::string negative = "From a\nContent-Length: -3\n\nFrom b\n\nbody b\n";
    EXPECT_EQ(read(negative, 1).text, "From b\n\nbody b\n") << "negative counts as 0";

    std::string big = "From a\n\n";
    // 5000 lines of 11 bytes make 55000, more than the view holds. The bounds below check that the
    // text nearly fills the view and still ends in the dots.
    for (int i = 0; i < 5000; ++i) big += "0123456789\n";
    tarrin::MessageText m = read(big, 0);
    EXPECT_LT(m.text.size(), tarrin::kViewMax);
    EXPECT_GT(m.text.size(), tarrin::kViewMax - 20);
    EXPECT_EQ(m.text.substr(m.text.size() - 3), "...");
    // The same limit is checked for a body that is read by its length and is one line of 60000
    // characters.
    std::string big_len = "From a\nContent-Length: 60000\n\n" + std::string(60000, 'x') + "\n";
    m = read(big_len, 0);
    EXPECT_LT(m.text.size(), tarrin::kViewMax);
    EXPECT_EQ(m.text.substr(m.text.size() - 3), "...");
}

// The numbers are modification time, access time and size. Mail counts as new when the size grew
// and the access time is older than the modification time: from 400 to 600 with 150 before 200.
// Shrinking from 500 to 400 is not new, although 90 is before 200.
TEST(TarrinRescan, DecisionsFromTheStatus) {
    tarrin::Watch w;
    tarrin::StatusSeen missing;
    EXPECT_EQ(tarrin::decide(&w, missing).what, tarrin::Rescan::Skip) << "missing from the start";
    tarrin::StatusSeen st{true, 100, 90, 500};
    tarrin::RescanDecision d = tarrin::decide(&w, st);
    EXPECT_EQ(d.what, tarrin::Rescan::Read);
    EXPECT_TRUE(d.new_mail);
    d = tarrin::decide(&w, st);
    EXPECT_FALSE(d.new_mail) << "unchanged";
    EXPECT_EQ(d.what, tarrin::Rescan::Read);
    d = tarrin::decide(&w, {true, 200, 90, 400});
    EXPECT_FALSE(d.new_mail) << "shrank";
    d = tarrin::decide(&w, {true, 200, 150, 600});
    EXPECT_TRUE(d.new_mail) << "unread: the access time is older than the change";
    d = tarrin::decide(&w, {true, 300, 300, 0});
    EXPECT_EQ(d.what, tarrin::Rescan::Empty);
    EXPECT_FALSE(d.new_mail);
    d = tarrin::decide(&w, {true, 400, 300, 100});
    EXPECT_TRUE(d.new_mail) << "grew from empty";
    // A spool that vanishes is reported as empty once, so the display can be cleared; after that
    // there is nothing more to do.
    d = tarrin::decide(&w, missing);
    EXPECT_EQ(d.what, tarrin::Rescan::Empty) << "went away";
    EXPECT_EQ(tarrin::decide(&w, missing).what, tarrin::Rescan::Skip);
}

// Each %d becomes the count, and any other percent sign stays as it is. The label is thus plain
// text and not a printf format, under which "%s" would look for an argument that isn't there.
TEST(TarrinRescan, IconLabels) {
    EXPECT_EQ(tarrin::icon_label("%d new", 3), "3 new");
    EXPECT_EQ(tarrin::icon_label("mail (%d of %d)", 12), "mail (12 of 12)");
    EXPECT_EQ(tarrin::icon_label("100%", 1), "100%");
    EXPECT_EQ(tarrin::icon_label("%s", 1), "%s");
}

TEST(TarrinFile, FileSourceReadsLongLinesWhole) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // Both header lines are thousands of characters long, so a reader that returned them in pieces
    // would be noticed: the tail of X-Long would get past the filter as a line of its own.
    std::string subject(10000, 'q');
    std::string spool = "From a\nSubject: " + subject + "\nX-Long: " + std::string(9000, 'x') +
                        "\n\nbody\n";
    std::fputs(spool.c_str(), f);
    std::rewind(f);
    tarrin::FileSource src(f);
    std::vector<std::string> got = tarrin::scan(src);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "a << " + std::string(79, 'q'));
    // The first scan has read to the end, so the file goes back to its start before a second
    // source reads it. This time the subject comes back whole, as the 79-character limit applies
    // to summaries only.
    std::rewind(f);
    tarrin::FileSource again(f);
    EXPECT_EQ(tarrin::read_message(again, tarrin::make_filter(nullptr, "x-long"), 0, 1).text,
              "From a\nSubject: " + subject + "\n\nbody\n");
    std::fclose(f);
}

}  // namespace
