/*
 * Turns the results of address parsing, printing and tree editing into short strings and compares
 * them with the expected ones. parse_all walks a text address by address, passing the rest pointer
 * of one call to the next; tree_text shows the nodes of an address and ap_p2s its printed form.
 * The code under test keeps global state: chanlog.fd is set to -1 so that nothing is logged,
 * ap_outtype picks the print style, and an open group carries over between calls. A test that
 * changes ap_outtype puts AP_822 back for those that follow.
 */
#include "skerry/ap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "skerry/log.h"
#include "skerry/settings.h"
#include "temp_dir.h"

namespace {

// These short labels are the language of the expected trees. A kind without a case gives "?", so
// it shows up in a failed comparison instead of vanishing.
const char *kind_name(int k) {
    switch (k) {
    case APV_EMPTY:
        return "empty";
    case APV_LOCAL:
        return "local";
    case APV_DOMAIN:
        return "domain";
    case APV_DIRECTIVE:
        return "dir";
    case APV_COMMENT:
        return "comment";
    case APV_WORD:
        return "word";
    case APV_PHRASE:
        return "phrase";
    case APV_PHRASE_START:
        return "name";
    case APV_ROUTE_END:
        return ">";
    case APV_GROUP_PHRASE:
        return "gphrase";
    case APV_GROUP_START:
        return "group";
    case APV_GROUP_END:
        return ";";
    }
    return "?";
}

// Follows the ap_next chain and skips APV_EMPTY nodes, so a null tree or one of empty nodes gives
// "". A node without a value gives its label alone: the end of a route is ">", while a local part
// u is "local=u".
std::string tree_text(ApNode t) {
    std::string s;
    for (ApNode n = t; n; n = n->ap_next) {
        if (n->ap_obtype == APV_EMPTY)
            continue;
        if (!s.empty())
            s += ' ';
        s += kind_name(n->ap_obtype);
        if (n->ap_obvalue)
            s += std::string("=") + n->ap_obvalue;
    }
    return s;
}

// Every address of text: its tree, or "ERR"; addresses joined by " | ".
std::string parse_all(const char *text, std::string *printed = nullptr) {
    std::string out;
    const char *p = text;
    // The limit of 20 addresses turns a rest pointer that does not advance into a wrong result
    // instead of an endless loop.
    for (int i = 0; p && i < 20; i++) {
        ApNode tree, g, n, l, d, r;
        const char *rest = nullptr;
        int res = ap_str2parts(p, &rest, &tree, &g, &n, &l, &d, &r);
        // A result of 1 means that no address was left, so nothing is added: " , ," gives an empty
        // string, not an empty entry.
        if (res == 1) {
            ap_freetree(tree);
            break;
        }
        if (!out.empty())
            out += " | ";
        // An error ends the walk, but what was read before it stays: "list: a@b, c@d" gives its
        // first address and then ERR, because the group is still open at the end.
        if (res < 0) {
            ap_freetree(tree);
            out += "ERR";
            if (printed)
                *printed += printed->empty() ? "ERR" : " | ERR";
            break;
        }
        out += tree_text(tree);
        if (printed) {
            // s stays a null pointer if ap_p2s sets nothing; it is then shown as "(null)", as a
            // std::string must not be built from null.
            char *s = nullptr;
            EXPECT_EQ(0, ap_p2s(g, n, l, d, r, &s));
            if (!printed->empty())
                *printed += " | ";
            *printed += s ? s : "(null)";
            std::free(s);
        }
        ap_freetree(tree);
        p = rest;
    }
    return out;
}

// One input with two expectations: tree is compared with the nodes as tree_text shows them,
// printed with what ap_p2s makes of the parts.
struct ParseCase {
    const char *text;
    const char *tree;
    const char *printed; // with AP_822
};

// Both globals are set again before each case, because other tests in the same program may have
// left them changed.
class ApParse : public testing::TestWithParam<ParseCase> {
  protected:
    void SetUp() override {
        chanlog.fd = -1;
        ap_outtype = AP_822;
    }
};

TEST_P(ApParse, TreeAndPrint) {
    std::string printed;
    EXPECT_EQ(GetParam().tree, parse_all(GetParam().text, &printed));
    EXPECT_EQ(GetParam().printed, printed);
}

// A group start belongs to the first address of the list only, so "list: a@b, c@d;" prints as
// "list: a@b; | c@d". An address with several @ becomes a route read from the right: u@d1@d2 goes
// through d2 to u@d1, and outside angle brackets u also becomes the name. A comment is printed
// inside a name but dropped after an address. A name holding the word "at" needs quotes, and a
// newline ends the whole list, so w@f is not read.
INSTANTIATE_TEST_SUITE_P(
    Rfc822, ApParse,
    testing::Values(
        ParseCase{"u@d", "local=u domain=d", "u@d"},
        ParseCase{"x y <u@d>", "name=x y local=u domain=d >", "x y <u@d>"},
        ParseCase{"Name <@a,@b:u@d>", "name=Name domain=a domain=b local=u domain=d >",
                  "Name <@a,@b:u@d>"},
        ParseCase{"a, , b", "local=a | local=b", "a | b"}, ParseCase{" , ,", "", ""},
        ParseCase{"list: a@b, c@d;", "group=list local=a domain=b | local=c domain=d ;",
                  "list: a@b; | c@d"},
        ParseCase{"list: a@b, c@d", "group=list local=a domain=b | ERR", "list: a@b; | ERR"},
        ParseCase{"g: a@b, N <c@d>;", "group=g local=a domain=b | name=N local=c domain=d > ;",
                  "g: a@b; | N <c@d>"},
        ParseCase{"N <c@d>;", "ERR", "ERR"},
        ParseCase{"(one (inner) two) x@y", "comment=one (inner) two local=x domain=y", "x@y"},
        ParseCase{"\"a b\"@d", "local=a b domain=d", "\"a b\"@d"},
        ParseCase{"a.b@d", "local=a.b domain=d", "a.b@d"},
        ParseCase{"\"J. Smith\" <js@d>", "name=J. Smith local=js domain=d >",
                  "\"J. Smith\" <js@d>"},
        ParseCase{"u@d1@d2", "name=u domain=d2 local=u domain=d1 >", "u <@d2:u@d1>"},
        ParseCase{"u@d1@d2@d3", "name=u domain=d3 domain=d2 local=u domain=d1 >",
                  "u <@d3,@d2:u@d1>"},
        ParseCase{"Name <u@d1@d2>", "name=Name domain=d2 local=u domain=d1 >", "Name <@d2:u@d1>"},
        ParseCase{"<u@d>", "ERR", "ERR"}, ParseCase{"<file", "dir=Include local=file", "file"},
        ParseCase{":include: file", "dir=include local=file", "file"},
        ParseCase{"u@d (home)", "local=u domain=d comment=home", "u@d"},
        ParseCase{"x (c) y <u@d>", "name=x comment=c phrase=y local=u domain=d >", "x (c) y <u@d>"},
        ParseCase{"u@\xe9", "ERR", "ERR"}, ParseCase{"u\r@d", "ERR", "ERR"},
        ParseCase{"u@d, v@e\nw@f", "local=u domain=d | local=v domain=e", "u@d | v@e"},
        ParseCase{"\"unclosed", "ERR", "ERR"}, ParseCase{"(unclosed", "ERR", "ERR"},
        ParseCase{"a@", "ERR", "ERR"}, ParseCase{"a; b", "ERR", "ERR"},
        ParseCase{"a > b", "ERR", "ERR"}, ParseCase{"a<<b", "ERR", "ERR"},
        ParseCase{"u@[1.2.3.4]", "local=u domain=[1.2.3.4]", "u@\"[1.2.3.4]\""},
        ParseCase{"joe at home <j@h>", "name=joe at home local=j domain=h >",
                  "\"joe at home\" <j@h>"}));

// The three calls share the parser's group state. The first succeeds with group g still open, so
// the empty text after it is an error, while the third call sees the same text as a plain end of
// input. Null part pointers are accepted when only the tree is wanted.
TEST(Ap, DepthsCarryToTheNextAddressAndResetOnError) {
    chanlog.fd = -1;
    ApNode t;
    const char *rest;
    EXPECT_EQ(0, ap_str2parts("g: a@b,", &rest, &t, nullptr, nullptr, nullptr, nullptr, nullptr));
    ap_freetree(t);
    EXPECT_EQ(-1, ap_str2parts("", &rest, &t, nullptr, nullptr, nullptr, nullptr, nullptr));
    ap_freetree(t);
    // The error reset the open group.
    EXPECT_EQ(1, ap_str2parts("", &rest, &t, nullptr, nullptr, nullptr, nullptr, nullptr));
    ap_freetree(t);
}

// Without AP_822 the route is turned round and put behind the local part: @a,@b:u@d becomes
// u%d%b@a, where only the first hop, a, follows the @.
TEST(Ap, PercentRouteWithout822) {
    chanlog.fd = -1;
    ApNode t, g, n, l, d, r;
    const char *rest;
    ASSERT_EQ(0, ap_str2parts("N <@a,@b:u@d>", &rest, &t, &g, &n, &l, &d, &r));
    ap_outtype = 0;
    char *s = nullptr;
    // A null group and name leave the bare address, without N and the angle brackets.
    EXPECT_EQ(0, ap_p2s(nullptr, nullptr, l, d, r, &s));
    EXPECT_STREQ("u%d%b@a", s);
    std::free(s);
    ap_outtype = AP_822;
    EXPECT_EQ(0, ap_p2s(nullptr, nullptr, l, d, r, &s));
    EXPECT_STREQ("@a,@b:u@d", s);
    std::free(s);
    // With the local part and domain null as well, the route is printed alone and keeps its colon.
    EXPECT_EQ(0, ap_p2s(nullptr, nullptr, nullptr, nullptr, r, &s));
    EXPECT_STREQ("@a,@b:", s);
    std::free(s);
    ap_freetree(t);
}

struct ValCase {
    const char *value;
    int kind;
    const char *want;
};

class Val2str : public testing::TestWithParam<ValCase> {};

TEST_P(Val2str, QuotesByKind) {
    char out[64];
    EXPECT_GE(val2str(out, sizeof out, GetParam().value, GetParam().kind), 0);
    EXPECT_STREQ(GetParam().want, out);
}

// The kind decides what needs quotes. A space does in a local part but not in a phrase, and a dot
// is the reverse: a.b stays plain as a local part and is quoted as the start of a name. A value
// that already has its quotes gets no second pair. Comments and domain literals take backslashes
// instead, and the outer brackets of a literal stay bare, so [1.[2]] becomes [1.\[2\]].
INSTANTIATE_TEST_SUITE_P(Kinds, Val2str,
                         testing::Values(ValCase{"a b", APV_LOCAL, "\"a b\""},
                                         ValCase{"a b", APV_PHRASE, "a b"},
                                         ValCase{"a.b", APV_LOCAL, "a.b"},
                                         ValCase{"a.b", APV_PHRASE_START, "\"a.b\""},
                                         ValCase{"q\"x", APV_LOCAL, "\"q\\\"x\""},
                                         ValCase{"x at y", APV_PHRASE, "\"x at y\""},
                                         ValCase{"\"quoted, ok\"", APV_LOCAL, "\"quoted, ok\""},
                                         ValCase{"a(b)\\", APV_COMMENT, "a\\(b\\)\\\\"},
                                         ValCase{"[1.[2]]", APV_DLIT, "[1.\\[2\\]]"},
                                         ValCase{"x,y", APV_WORD, "\"x,y\""}));

// The closing zero counts towards the size: of "longer" only three characters fit into four bytes.
// The call fails, yet the buffer still holds a properly ended string.
TEST(Ap, Val2strRefusesOverflow) {
    char out[4];
    EXPECT_EQ(-1, val2str(out, sizeof out, "longer", APV_LOCAL));
    EXPECT_STREQ("lon", out);
}

// The labels change places, but a bracketed or quoted domain counts as one unit and comes back
// unchanged in spite of its dots. The result is a new string that the caller frees.
TEST(Ap, FlipDomain) {
    chanlog.fd = -1;
    for (auto [in, want] : {std::pair<const char *, const char *>{"a.b.c", "c.b.a"},
                            {"single", "single"},
                            {"[1.2.3.4]", "[1.2.3.4]"},
                            {"\"q.r\"", "\"q.r\""}}) {
        char *f = dm_flip(in);
        EXPECT_STREQ(want, f);
        std::free(f);
    }
}

// With 100000 characters on each side of the @, a fixed buffer anywhere on the way would cut the
// value and fail the comparison.
TEST(Ap, LongAddressesAreHandled) {
    chanlog.fd = -1;
    std::string big(100000, 'l');
    std::string text = big + "@" + big;
    EXPECT_EQ("local=" + big + " domain=" + big, parse_all(text.c_str()));
}

// The 50000 words are parsed once as a name and once as a local part. Both times they must end up
// in a single node, joined by single blanks, 99999 characters in all.
TEST(Ap, LongPhraseAndLocalPartOfManyWords) {
    chanlog.fd = -1;
    std::string words;
    for (int i = 0; i < 50000; i++)
        words += i ? " w" : "w";
    for (std::string text : {words + " <u@d>", words + "@d"}) {
        ApNode t, g, n, l, d, r;
        ASSERT_EQ(0, ap_str2parts(text.c_str(), nullptr, &t, &g, &n, &l, &d, &r)) << text.size();
        // Only the text with angle brackets has a name; in the other the words are the local part.
        ApNode words_at = n ? n : l;
        ASSERT_NE(nullptr, words_at);
        EXPECT_EQ(words, words_at->ap_obvalue);
        ap_freetree(t);
    }
}

// One chain is edited step by step, so each expectation depends on the calls before it. ap_append
// puts the new node directly behind the given one, which is why b, added last, stands before c.
TEST(Ap, TreePrimitives) {
    ApNode a = ap_alloc();
    ap_fllnode(a, APV_LOCAL, "a");
    ApNode c = ap_append(a, APV_DOMAIN, "c");
    ap_append(a, APV_COMMENT, "b");
    EXPECT_EQ("local=a comment=b domain=c", tree_text(a));
    // The change runs from a up to and including c but passes over the comment between them.
    ap_retype(a, c, APV_WORD);
    EXPECT_EQ("word=a comment=b word=c", tree_text(a));
    // The collected list is separate: a still holds both words and the comment afterwards.
    ApNode words = ap_collect(a, APV_WORD);
    EXPECT_EQ("word=a word=c", tree_text(words));
    ap_move(a, a->ap_next); // c goes right after a
    EXPECT_EQ("word=a word=c comment=b", tree_text(a));
    ap_delete(a, a->ap_next);
    EXPECT_EQ("word=a comment=b", tree_text(a));
    // A node linked with APP_NEXT starts another address, so ap_t2parts stops there and returns
    // it, and takes the word before it as the local part.
    ap_insert(a, APP_NEXT, words);
    ApNode g, n, l, d, r;
    EXPECT_EQ(words, ap_t2parts(a, &g, &n, &l, &d, &r));
    EXPECT_EQ(a, l);
    ap_sqdelete(a);
    EXPECT_EQ(words, a->ap_next);
    ap_freetree(a);
}

} // namespace

namespace {

// While a file is pushed, ap_parse1 reads from it and the end of a line ends an address. The empty
// last line gives no address of its own, so the third call already returns 1.
TEST(Ap, FileSourceReadsLinesAsAddresses) {
    chanlog.fd = -1;
    TempDir dir;
    std::string f = dir.write("list", "a@b\nName <c@d>\n\n");
    ASSERT_EQ(0, ap_fpush(f.c_str()));
    std::string got;
    for (int i = 0; i < 5; i++) {
        ApNode t = nullptr;
        int r = ap_parse1(&t);
        got += std::to_string(r) + ":" + tree_text(t) + ";";
        ap_freetree(t);
        if (r != 0)
            break;
    }
    ap_fpop();
    EXPECT_EQ("0:local=a domain=b;0:name=Name local=c domain=d >;1:;", got);
    // A failed push changes nothing, so it needs no ap_fpop before text is parsed again.
    EXPECT_EQ(-1, ap_fpush(dir.file("missing").c_str()));
    // The text source is back in use.
    EXPECT_EQ("local=x domain=y", parse_all("x@y"));
}

} // namespace
