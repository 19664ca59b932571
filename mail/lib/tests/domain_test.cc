/*
 * Looks host names up through several domain tables over one small database and checks which table
 * answers, with what official name and route, and then how address printing uses these answers. A
 * global environment builds the database once for the whole run. Before each test the Domains
 * fixture resets the settings, points mdbm at that database and fills dm_list, the null-ended list
 * that the lookups search, with its own tables. The resolver and ap_outtype outlive a test, so a
 * test that changes them sets them back.
 */
#include "skerry/domain.h"

#include <gtest/gtest.h>

#include <string>

#include "dbm_builder.h"
#include "skerry/log.h"
#include "skerry/settings.h"
#include "temp_dir.h"

namespace {

// Each row is a key, the name of its table and a value. The first word of the value is the
// official name and the words after it are the hosts to go through, so key a in t_bc stands for
// a.b.c by way of relay1. The temporary directory is a member so that the files last as long as
// the environment.
class DomainDb : public testing::Environment {
  public:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(dbm_build(dir.file("skerrydbm"),
                              {
                                  // domain b.c, key a
                                  {"a", "t_bc", "a.b.c relay1"},
                                  // domain c, key a.b and x.b
                                  {"a.b", "t_c", "wrong.c"},
                                  {"x.b", "t_c", "x.b.c relay2"},
                                  {"q r", "t_c", "spaced.c"},
                                  // the root domain: full names, and b.c for routing
                                  {"y.b.c", "t_root", "y.b.c"},
                                  {"x.example", "t_root", "x.example"},
                                  {"b.c", "t_route", "gate1 gate2"},
                                  // partial names
                                  {"loon", "t_part", "loon.lake.example hub"},
                                  {"lake", "t_part", "lake.example"},
                              },
                              &why))
            << why;
        path = dir.file("skerrydbm");
    }
    TempDir dir;
    std::string path;
};
// The test framework owns this object and deletes it. Its SetUp runs after static initialisation,
// so path is filled only once the tests are started.
DomainDb *db = static_cast<DomainDb *>(testing::AddGlobalTestEnvironment(new DomainDb));

// Each Table names the data and the DmTable beside it ties that data to a domain. Two of them have
// the empty domain: root, with ordinary full names, and route, whose TB_ROUTE flag lets a key
// stand for the hosts below it. The domain of c is written as "C" so that lookups of "c" must
// ignore case.
class Domains : public testing::Test {
  protected:
    Table t_bc{"t_bc", "", "", 0, 0, 0};
    Table t_c{"t_c", "", "", 0, 0, 0};
    Table t_root{"t_root", "", "", 0, 0, 0};
    Table t_route{"t_route", "", "", 0, 0, TB_ROUTE};
    Table t_part{"t_part", "", "", 0, 0, TB_PARTIAL};
    DmTable bc{"bc", "b.c", "bc", &t_bc};
    DmTable c{"c", "C", "c", &t_c};
    DmTable root{"root", "", "root", &t_root};
    DmTable route{"route", "", "route", &t_route};
    DmTable part{"part", "example", "part", &t_part};

    void SetUp() override {
        settings_defaults();
        chanlog.fd = -1;
        mdbm = db->path.c_str();
        // root stands before bc and c on purpose of the cases: a more specific table can win only
        // by its domain, not by its place. The sixth entry copied is the null that ends the list.
        DmTable *list[] = {&root, &route, &c, &bc, &part, nullptr};
        for (int i = 0; i < 6; i++)
            dm_list[i] = list[i];
    }
    std::string route_text(const DmRoute &r) {
        std::string s;
        for (int i = 0; i < r.dm_argc; i++)
            s += std::string(i ? " " : "") + r.dm_argv[i];
        return s;
    }
};

struct RouteCase {
    const char *host;
    const char *table; // the domain table that answered, or "-1"
    const char *official;
    const char *route;
};

class V2route : public Domains, public testing::WithParamInterface<RouteCase> {};

TEST_P(V2route, MostSpecificDomainFirst) {
    const RouteCase &rc = GetParam();
    char official[kDmTextSize] = "";
    DmRoute r;
    DmTable *dm = dm_v2route(rc.host, official, &r);
    // sk_code tells an error result from a real table, so it has to be asked before dm is
    // dereferenced. After an error the official name and the route are not compared.
    EXPECT_EQ(rc.table, sk_code(dm) ? std::to_string(sk_code(dm)) : std::string(dm->dm_name));
    if (sk_code(dm))
        return;
    EXPECT_STREQ(rc.official, official);
    EXPECT_EQ(rc.route, route_text(r));
}

INSTANTIATE_TEST_SUITE_P(Hosts, V2route,
                         testing::Values(RouteCase{"a.b.c", "bc", "a.b.c", "a.b.c relay1"},
                                         RouteCase{"X.B.C", "c", "x.b.c", "x.b.c relay2"},
                                         RouteCase{"y.b.c", "root", "y.b.c", "y.b.c"},
                                         RouteCase{"z.b.c", "route", "z.b.c", "z.b.c gate1 gate2"},
                                         RouteCase{"loon", "part", "loon.lake.example",
                                                   "loon.lake.example hub"},
                                         RouteCase{"heron.lake", "part", "heron.lake.example",
                                                   "heron.lake.example lake.example"},
                                         RouteCase{"nowhere.d", "-1", "", ""},
                                         // a quoted or escaped dot stays in its label
                                         RouteCase{"a\\.b.c", "c", "wrong.c", "wrong.c"},
                                         RouteCase{"\"q r\".c", "c", "spaced.c", "spaced.c"}));

// The cursor remembers the last match, so repeated calls give the tables with the same domain in
// list order and then -1. Setting it to null starts a new search.
TEST_F(Domains, NameCursorWalksMatchingDomains) {
    DmCursor cur = nullptr;
    EXPECT_EQ(&root, dm_nm2struct("", &cur));
    EXPECT_EQ(&route, dm_nm2struct("", &cur));
    EXPECT_EQ(-1, sk_code(dm_nm2struct("", &cur)));
    cur = nullptr;
    EXPECT_EQ(&c, dm_nm2struct("c", &cur));
}

// The first name is a single label of 300 characters; the second has 21 short labels and ends in
// the known domain c. Both give -1, the code of an unknown host.
TEST_F(Domains, OverlongNamesAreRefused) {
    char official[kDmTextSize];
    DmRoute r;
    std::string big(300, 'a');
    EXPECT_EQ(-1, sk_code(dm_v2route(big.c_str(), official, &r)));
    std::string many;
    for (int i = 0; i < 20; i++)
        many += "q.";
    many += "c";
    EXPECT_EQ(-1, sk_code(dm_v2route(many.c_str(), official, &r)));
}

} // namespace

#include "skerry/ap.h"
#include "skerry/ns.h"

namespace {

// Prints the first address of text in the current ap_outtype style. When ap_p2s fails its code
// becomes the result, so a temporary failure reads "-2", and s is not looked at.
std::string print_first(const char *text) {
    ApNode t, g, n, l, d, r;
    const char *rest;
    if (ap_str2parts(text, &rest, &t, &g, &n, &l, &d, &r) != 0) {
        ap_freetree(t);
        return "ERR";
    }
    char *s = nullptr;
    int res = ap_p2s(g, n, l, d, r, &s);
    std::string out = res == 0 ? s : std::to_string(res);
    std::free(s);
    ap_freetree(t);
    return out;
}

// AP_BIG turns the labels of a known host round, while unknown.host, which no table has, stays as
// written. AP_NODOTS cuts a.b.c to a because the table of domain b.c answers for it; y.b.c and
// z.b.c are answered by tables with the empty domain and keep their full names.
TEST_F(Domains, PrintStylesUseOfficialNames) {
    ap_outtype = AP_822 | AP_BIG;
    EXPECT_EQ("u@c.b.a", print_first("u@a.b.c"));
    EXPECT_EQ("u@unknown.host", print_first("u@unknown.host"));
    ap_outtype = AP_822 | AP_NODOTS;
    EXPECT_EQ("u@a", print_first("u@A.B.C"));
    EXPECT_EQ("N <@a,@y.b.c:u@z.b.c>", print_first("N <@a.b.c,@y.b.c:u@z.b.c>"));
    ap_outtype = AP_822;
}

int failing_query(const char *, int, unsigned char *, int) {
    return -2;
}

// An unknown host is printed as it stands, but a failure that may pass must not be: the -2 of the
// query comes through dm_v2route and then through ap_p2s.
TEST_F(Domains, TemporaryFailureStopsPrinting) {
    Table t_ns{"t_ns", "", "", 0, 0, TB_NS | TB_DOMAIN | TB_ABORT};
    DmTable ns{"ns", "example", "ns", &t_ns};
    dm_list[0] = &ns;
    dm_list[1] = nullptr;
    NsResolver r{failing_query, nullptr};
    ns_set_resolver(&r);
    char official[kDmTextSize];
    DmRoute route;
    EXPECT_EQ(-2, sk_code(dm_v2route("x.example", official, &route)));
    ap_outtype = AP_822 | AP_BIG;
    EXPECT_EQ("-2", print_first("u@x.example"));
    ap_outtype = AP_822;
    // r is a local variable, so the resolver must be taken out before the test returns.
    ns_set_resolver(nullptr);
}

// A name-service table that cannot answer now: with "abort" the search stops
// there; without it the root table that knows the host still answers.
TEST_F(Domains, TemporaryFailureAbortsOnlyWhereFlagged) {
    NsResolver r{failing_query, nullptr};
    ns_set_resolver(&r);
    for (int flags : {TB_NS | TB_DOMAIN | TB_ABORT, TB_NS | TB_DOMAIN}) {
        // Without this the second round could be answered from what the first one left in the
        // cache, and not by the query.
        ns_cache_clear();
        Table t_ns{"t_ns", "", "", 0, 0, flags};
        DmTable ns{"ns", "example", "ns", &t_ns};
        dm_list[0] = &ns;
        dm_list[1] = &root;
        dm_list[2] = nullptr;
        char official[kDmTextSize] = "";
        DmRoute route;
        DmTable *dm = dm_v2route("x.example", official, &route);
        if (flags & TB_ABORT) {
            EXPECT_EQ(-2, sk_code(dm));
        } else {
            EXPECT_EQ(&root, dm);
            EXPECT_STREQ("x.example", official);
        }
    }
    ns_set_resolver(nullptr);
}

} // namespace
