// Against the test DNS responder on 127.0.0.1 in a private network
// namespace (run through testing/skerry/dns-netns): the real resolver path.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "skerry/log.h"
#include "skerry/ns.h"
#include "skerry/settings.h"
#include "skerry/table.h"

namespace {

class NsLive : public testing::Test {
  protected:
    // No resolver is installed, so the lookups go through the library's own.
    void SetUp() override {
        chanlog.fd = -1;
        mlfullname = const_cast<char *>("gull.shore.example");
    }
    std::string getmx(const char *name, int *r) {
        struct in_addr a[kNsMaxAddrs];
        int count = 0;
        *r = ns_getmx(name, &count, a, kNsMaxAddrs);
        std::string out;
        for (int i = 0; i < count; i++) {
            char b[INET_ADDRSTRLEN];
            out += std::string(i ? " " : "") + inet_ntop(AF_INET, &a[i], b, sizeof b);
        }
        return out;
    }
};

// The alias must lead to the same addresses in the same order as the name it stands for. A result
// of -2 is a failure that may pass, -1 one that will not.
TEST_F(NsLive, MailExchangersThroughTheResolver) {
    int r;
    EXPECT_EQ("127.0.0.2 127.0.0.3 127.0.0.4", getmx("shore.example", &r));
    EXPECT_EQ(0, r);
    EXPECT_EQ("127.0.0.2 127.0.0.3 127.0.0.4", getmx("alias.example", &r));
    EXPECT_EQ(0, r);
    getmx("broken.example", &r);
    EXPECT_EQ(-2, r);
    getmx("nowhere.example", &r);
    EXPECT_EQ(-1, r);
}

TEST_F(NsLive, CanonicalNameAndChannelTable) {
    char out[kNsNameSize];
    EXPECT_EQ(0, ns_getcn("www.shore.example", out, sizeof out));
    EXPECT_STREQ("web.shore.example", out);
    // TB_NS sends the lookup to the name service, and TB_CHANNEL makes the values exchanger
    // addresses. The argument 1 starts at the first value and 0 moves on, so the two calls give
    // the first two addresses of the test above.
    Table smtp{"smtp", "", "", 0, 0, TB_NS | TB_CHANNEL};
    char key[] = "shore.example";
    char value[kTbValueSize];
    EXPECT_EQ(0, tb_k2val(&smtp, 1, key, value));
    EXPECT_STREQ("127.0.0.2", value);
    EXPECT_EQ(0, tb_k2val(&smtp, 0, key, value));
    EXPECT_STREQ("127.0.0.3", value);
}

} // namespace
