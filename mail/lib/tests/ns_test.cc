#include "skerry/ns.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dns_packet.h"
#include "skerry/log.h"
#include "skerry/settings.h"
#include "skerry/table.h"

namespace {

// The fake name service: answers by (name, type), counted.
struct Fake {
    // Names must be entered here in lower case, because fake_query lowers the name it is asked
    // for; hosts and temporary are matched as spelled.
    std::map<std::pair<std::string, int>, DnsAnswer> answers;
    std::map<std::string, std::vector<std::string>> hosts;
    std::map<std::string, bool> temporary;
    int queries = 0;
    int send_result = 0;   // -1 or -2 to fail
    size_t cut = SIZE_MAX; // answer length limit
} fake;

// Gives the packet length, or the negative send_result before any packet is built. A failed send
// is counted as a query too.
int fake_query(const char *name, int type, unsigned char *answer, int anslen) {
    fake.queries++;
    if (fake.send_result)
        return fake.send_result;
    DnsAnswer a;
    std::string lname = name;
    for (char &ch : lname)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // A name without an entry is answered with NXDOMAIN. An entry without records is a different
    // case: the name exists but has nothing of that type.
    auto it = fake.answers.find({lname, type});
    if (it != fake.answers.end())
        a = it->second;
    else
        a.rcode = ns_r_nxdomain;
    std::vector<unsigned char> m = dns_build_answer(7, name, type, a);
    // The packet is limited by the caller's buffer as well as by cut, and the shortened length is
    // what the library is told.
    size_t n = std::min({m.size(), fake.cut, static_cast<size_t>(anslen)});
    std::memcpy(answer, m.data(), n);
    return static_cast<int>(n);
}

// The temporary flag is set on each call, also when no address is found, so the caller can tell a
// passing failure from a host without addresses.
int fake_hosts(const char *name, struct in_addr *out, int max, bool *temporary) {
    *temporary = fake.temporary.count(name) > 0;
    int n = 0;
    auto it = fake.hosts.find(name);
    if (it == fake.hosts.end())
        return 0;
    for (const std::string &a : it->second)
        if (n < max)
            inet_pton(AF_INET, a.c_str(), &out[n++]);
    return n;
}

DnsRecord mx(const std::string &owner, int pref, const std::string &host) {
    return DnsRecord{owner, ns_t_mx, host, pref};
}
DnsRecord cname(const std::string &owner, const std::string &target) {
    return DnsRecord{owner, ns_t_cname, target, 0};
}

class Ns : public testing::Test {
  protected:
    void SetUp() override {
        settings_defaults();
        chanlog.fd = -1;
        fake = Fake();
        NsResolver r{fake_query, fake_hosts};
        ns_set_resolver(&r);
        ns_cache_clear();
        mlfullname = const_cast<char *>("gull.shore.example");
        mlocfullname = const_cast<char *>("");
    }
    // Takes the fakes out again and clears the host names that SetUp put in place.
    void TearDown() override {
        ns_set_resolver(nullptr);
        mlfullname = mlocfullname = nullptr;
    }
    // ns_getmx's addresses as text.
    std::string getmx(const char *name, int *result) {
        struct in_addr a[kNsMaxAddrs];
        int count = -1;
        *result = ns_getmx(name, &count, a, kNsMaxAddrs);
        std::string out;
        for (int i = 0; i < count; i++) {
            char b[INET_ADDRSTRLEN];
            out += std::string(i ? " " : "") + inet_ntop(AF_INET, &a[i], b, sizeof b);
        }
        return out;
    }
    void host(const std::string &name, std::vector<std::string> addrs) { fake.hosts[name] = addrs; }
};

TEST_F(Ns, ExchangersInPreferenceOrderTwoAddressesEach) {
    fake.answers[{"shore.example", ns_t_mx}].answers = {
        mx("shore.example", 20, "c.example"), mx("shore.example", 5, "a.example"),
        mx("shore.example", 10, "b.example"), mx("shore.example", 10, "b2.example")};
    host("a.example", {"10.0.0.1", "10.0.0.2", "10.0.0.3"});
    host("b.example", {"10.0.0.4"});
    host("b2.example", {"10.0.0.5"});
    host("c.example", {"10.0.0.6"});
    int r;
    EXPECT_EQ("10.0.0.1 10.0.0.2 10.0.0.4 10.0.0.5 10.0.0.6", getmx("shore.example", &r));
    EXPECT_EQ(0, r);
}

// Passing mail to an exchanger no better than this host could send it round in a loop. In
// d.example the local host stands at 10, found despite its capitals, so 20 is cut and 5 stays. In
// e.example it is the best itself, which leaves nothing and gives -1.
TEST_F(Ns, LocalHostCutsWorseExchangers) {
    fake.answers[{"d.example", ns_t_mx}].answers = {mx("d.example", 10, "GULL.shore.example"),
                                                    mx("d.example", 5, "a.example"),
                                                    mx("d.example", 20, "c.example")};
    host("a.example", {"10.0.0.1"});
    host("c.example", {"10.0.0.6"});
    int r;
    EXPECT_EQ("10.0.0.1", getmx("d.example", &r));
    EXPECT_EQ(0, r);
    fake.answers[{"e.example", ns_t_mx}].answers = {mx("e.example", 20, "c.example"),
                                                    mx("e.example", 1, "gull.shore.example")};
    EXPECT_EQ("", getmx("e.example", &r));
    EXPECT_EQ(-1, r);
    // An exchanger as good as the local host is cut too, met before it or after it.
    fake.answers[{"f.example", ns_t_mx}].answers = {
        mx("f.example", 10, "before.example"), mx("f.example", 10, "gull.shore.example"),
        mx("f.example", 10, "after.example"), mx("f.example", 5, "a.example")};
    host("before.example", {"10.0.0.7"});
    host("after.example", {"10.0.0.8"});
    EXPECT_EQ("10.0.0.1", getmx("f.example", &r));
    EXPECT_EQ(0, r);
}

TEST_F(Ns, ElevenExchangersKeepTheTenBest) {
    // Best last: a full list drops its worst; worst last: the eleventh is ignored.
    for (bool best_last : {true, false}) {
        std::string name = best_last ? "many.example" : "more.example";
        DnsAnswer &a = fake.answers[{name, ns_t_mx}];
        for (int k = 1; k <= 11; k++) {
            // With the best last, k from 1 to 11 gives preferences 11 down to 1; otherwise 1 up to
            // 11. Either way h11 is the one to be dropped.
            int i = best_last ? 12 - k : k;
            std::string h = "h" + std::to_string(i) + ".example";
            a.answers.push_back(mx(name, i, h));
            host(h, {"10.0.1." + std::to_string(i)});
        }
        int r;
        std::string got = getmx(name.c_str(), &r);
        EXPECT_EQ(0, r) << name;
        EXPECT_EQ("10.0.1.1 10.0.1.2 10.0.1.3 10.0.1.4 10.0.1.5 10.0.1.6 10.0.1.7 10.0.1.8 "
                  "10.0.1.9 10.0.1.10",
                  got)
            << name;
    }
}

// The first answer holds only the alias and no exchanger, so the library has to ask again for the
// target. Two names pointing at each other would keep that going, so the number of queries must be
// bounded, here by 8, and the lookup ends with -1.
TEST_F(Ns, CnameAnswerIsQueriedAgainAndLoopsEnd) {
    fake.answers[{"alias.example", ns_t_mx}].answers = {cname("alias.example", "real.example")};
    fake.answers[{"real.example", ns_t_mx}].answers = {mx("real.example", 1, "a.example")};
    host("a.example", {"10.0.0.1"});
    int r;
    EXPECT_EQ("10.0.0.1", getmx("alias.example", &r));
    EXPECT_EQ(0, r);
    fake.answers[{"loop1.example", ns_t_mx}].answers = {cname("loop1.example", "loop2.example")};
    fake.answers[{"loop2.example", ns_t_mx}].answers = {cname("loop2.example", "loop1.example")};
    fake.queries = 0;
    EXPECT_EQ("", getmx("loop1.example", &r));
    EXPECT_EQ(-1, r);
    EXPECT_LE(fake.queries, 8);
}

// One failure and the ns_getmx result it must give: rcode is the answer's code, send a failure to
// get any answer, and temporary_host a passing failure of the address lookup.
struct FailCase {
    int rcode;
    int send;
    bool temporary_host;
    int want;
};

class NsFail : public Ns, public testing::WithParamInterface<FailCase> {};

TEST_P(NsFail, ResultCodes) {
    const FailCase &c = GetParam();
    // This also creates the entry, so an rcode of 0 means an existing name without records rather
    // than an unknown one.
    fake.answers[{"x.example", ns_t_mx}].rcode = c.rcode;
    fake.send_result = c.send;
    if (c.temporary_host)
        fake.temporary["x.example"] = true;
    int r;
    getmx("x.example", &r);
    EXPECT_EQ(c.want, r);
}

INSTANTIATE_TEST_SUITE_P(Answers, NsFail,
                         testing::Values(FailCase{ns_r_servfail, 0, false, -2},
                                         FailCase{ns_r_nxdomain, 0, false, -1},
                                         FailCase{0, -2, false, -2}, FailCase{0, -1, false, -1},
                                         // no MX records: the name itself, without address
                                         FailCase{0, 0, false, -1}, FailCase{0, 0, true, -2},
                                         FailCase{ns_r_formerr, 0, true, -2}));

// The answer is valid but holds no exchanger, so the addresses of the name itself are used.
TEST_F(Ns, NameWithoutExchangersIsItsOwn) {
    fake.answers[{"plain.example", ns_t_mx}] = DnsAnswer{};
    host("plain.example", {"10.0.0.9"});
    int r;
    EXPECT_EQ("10.0.0.9", getmx("plain.example", &r));
    EXPECT_EQ(0, r);
}

// Tries each length short of the whole MX answer; those below 12 end within the DNS header. What a
// cut answer yields is left open, as long as it is one of the three result codes and the parser
// survives it.
TEST_F(Ns, CutAnswersNeverReadPastTheirEnd) {
    fake.answers[{"shore.example", ns_t_mx}].answers = {mx("shore.example", 5, "a.example"),
                                                        cname("shore.example", "b.example")};
    host("a.example", {"10.0.0.1"});
    // Built with the same arguments as in fake_query, so this is the length of the packet the
    // library would get uncut.
    size_t full =
        dns_build_answer(7, "shore.example", ns_t_mx, fake.answers[{"shore.example", ns_t_mx}])
            .size();
    for (size_t cut = 0; cut < full; cut++) {
        fake.cut = cut;
        int r;
        getmx("shore.example", &r);
        EXPECT_TRUE(r == -2 || r == -1 || r == 0) << cut;
        char out[kNsNameSize];
        r = ns_getcn("shore.example", out, sizeof out);
        EXPECT_TRUE(r == -2 || r == -1 || r == 0) << cut;
    }
}

// A name that exists without an alias is its own canonical name, while an unknown one gives -1. A
// small buffer does not fail the call: four bytes take "web" and the closing NUL.
TEST_F(Ns, CanonicalName) {
    fake.answers[{"www.example", ns_t_cname}].answers = {cname("www.example", "web.example")};
    fake.answers[{"web.example", ns_t_cname}] = DnsAnswer{};
    char out[kNsNameSize];
    EXPECT_EQ(0, ns_getcn("www.example", out, sizeof out));
    EXPECT_STREQ("web.example", out);
    EXPECT_EQ(0, ns_getcn("web.example", out, sizeof out));
    EXPECT_STREQ("web.example", out);
    EXPECT_EQ(-1, ns_getcn("nowhere.example", out, sizeof out));
    char small[4];
    EXPECT_EQ(0, ns_getcn("www.example", small, sizeof small));
    EXPECT_STREQ("web", small);
}

// Both rounds make the same calls, the second from the cache. A last argument of 1 starts at the
// first value, 0 asks for the next, and -1 marks the end of the values.
TEST_F(Ns, FetchCachesAnswersAndFailures) {
    Table chan{"smtp", "", "", 0, 0, TB_NS | TB_CHANNEL};
    Table dom{"dns", "", "", 0, 0, TB_NS | TB_DOMAIN};
    fake.answers[{"shore.example", ns_t_mx}].answers = {mx("shore.example", 5, "a.example")};
    host("a.example", {"10.0.0.1", "10.0.0.2"});
    fake.answers[{"www.example", ns_t_cname}].answers = {cname("www.example", "web.example")};
    char v[kNsNameSize];
    for (int round = 0; round < 2; round++) {
        EXPECT_EQ(0, ns_fetch(&chan, "shore.example", v, 1));
        EXPECT_STREQ("10.0.0.1", v);
        EXPECT_EQ(0, ns_fetch(&chan, "shore.example", v, 0));
        EXPECT_STREQ("10.0.0.2", v);
        EXPECT_EQ(-1, ns_fetch(&chan, "shore.example", v, 0));
        EXPECT_EQ(0, ns_fetch(&dom, "WWW.example", v, 1));
        EXPECT_STREQ("web.example", v);
        EXPECT_EQ(-1, ns_fetch(&dom, "www.example", v, 0));
        EXPECT_EQ(-1, ns_fetch(&dom, "gone.example", v, 1));
    }
    EXPECT_EQ(3, fake.queries);
    EXPECT_EQ(-1, ns_fetch(&dom, "x", nullptr, 1));
    char value[kTbValueSize];
    char key[] = "gone.example";
    EXPECT_EQ(-1, tb_k2val(&dom, 1, key, value));
    EXPECT_STREQ("(ERROR)", value);
}

// Both channels take far.example, so the second match is b, and its lookup must reuse the answer
// fetched for the first.
TEST_F(Ns, ChannelSearchAsksTheNameServiceOnce) {
    Table t_a{"smtp", "", "", 0, 0, TB_NS | TB_CHANNEL};
    Table t_b{"smtp2", "", "", 0, 0, TB_NS | TB_CHANNEL};
    Channel a{}, b{};
    a.ch_name = "smtp";
    a.ch_table = &t_a;
    b.ch_name = "smtp2";
    b.ch_table = &t_b;
    ch_list[0] = &a;
    ch_list[1] = &b;
    ch_list[2] = nullptr;
    fake.answers[{"far.example", ns_t_mx}].answers = {mx("far.example", 5, "a.example")};
    host("a.example", {"10.0.0.1"});
    char host1[] = "far.example";
    EXPECT_EQ(&b, h2chan(host1, 2));
    EXPECT_EQ(1, fake.queries);
    fake.answers[{"down.example", ns_t_mx}].rcode = ns_r_servfail;
    char host2[] = "down.example";
    // h2chan hands failures back as codes inside the pointer, which sk_code takes out. A passing
    // failure must stay -2 here and not look like an unknown host, -1.
    EXPECT_EQ(-2, sk_code(h2chan(host2, 1)));
    char host3[] = "none.example";
    EXPECT_EQ(-1, sk_code(h2chan(host3, 1)));
}

// The response code sits in the low four bits of the header's fourth byte. Of these two only
// SERVFAIL counts as passing.
TEST_F(Ns, ErrorCodes) {
    unsigned char a[12] = {};
    a[3] = ns_r_servfail;
    EXPECT_EQ(-2, ns_error(a));
    a[3] = ns_r_refused;
    EXPECT_EQ(-1, ns_error(a));
}

} // namespace
