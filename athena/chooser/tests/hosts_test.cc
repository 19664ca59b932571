/*
 * Tests how host arguments and hex strings are read, how query packets are built and answers
 * parsed, and how hosts become display lines and reply records. The helpers b(), s() and answer()
 * build byte strings, so a test can state a datagram as numbers or text and spoil one field at a
 * time. Each test makes its own data and shares no state with the others. Addresses are compared
 * in network byte order, as inet_addr() returns them.
 */
#include "hosts.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace chooser {
namespace {

Bytes b(std::initializer_list<int> v) {
    Bytes out;
    for (int x : v) out.push_back(static_cast<uint8_t>(x));
    return out;
}
Bytes s(const std::string& t) { return Bytes(t.begin(), t.end()); }

// A Willing (auth, host, status) or Unwilling (host, status) datagram with
// the length field it should have, adjusted by `delta`.
Bytes answer(int opcode, std::vector<std::string> arrays, int delta = 0, int version = 1) {
    Bytes body;
    for (const std::string& a : arrays) {
        // Each array goes out as a two-byte count, high byte first, then its characters: "ok"
        // becomes 0 2 'o' 'k'.
        body.push_back(static_cast<uint8_t>(a.size() >> 8));
        body.push_back(static_cast<uint8_t>(a.size()));
        body.insert(body.end(), a.begin(), a.end());
    }
    // Only the stated length moves with delta; the body stays whole. {"beta", "full"} has 12 body
    // bytes, so a delta of -1 states 11 in front of 12.
    int len = static_cast<int>(body.size()) + delta;
    Bytes out = b({version >> 8, version & 0xff, 0, opcode, len >> 8 & 0xff, len & 0xff});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::optional<Answer> parse(const Bytes& d) { return parse_answer(d.data(), d.size()); }

TEST(ChooserHosts, HostArgumentForms) {
    struct C {
        const char* arg;
        HostArg::Kind kind;
        const char* address;  // dotted, for kAddress
    } rows[] = {
        {"BROADCAST", HostArg::kBroadcast, nullptr},
        {"broadcast", HostArg::kName, nullptr},
        {"127.0.0.1", HostArg::kAddress, "127.0.0.1"},
        {"7f000001", HostArg::kAddress, "127.0.0.1"},
        {"c0a80107", HostArg::kAddress, "192.168.1.7"},
        {"7f01", HostArg::kAddress, "127.1.0.0"},
        {"7f0000017", HostArg::kName, nullptr},  // nine digits: a name
        {"cafe", HostArg::kAddress, "202.254.0.0"},
        {"cafehost", HostArg::kName, nullptr},
        {"db.example", HostArg::kName, nullptr},
        {"1.2.3", HostArg::kName, nullptr},
        {"1.2.3.4.5", HostArg::kName, nullptr},
        {"255.255.255.255", HostArg::kSkip, nullptr},
        {"ffffffff", HostArg::kSkip, nullptr},
        {"CAFE", HostArg::kName, nullptr},
        {"", HostArg::kName, nullptr},
    };
    for (const C& c : rows) {
        HostArg h = parse_host_arg(c.arg);
        EXPECT_EQ(h.kind, c.kind) << c.arg;
        if (!c.address) continue;
        EXPECT_EQ(h.address, inet_addr(c.address)) << c.arg;
    }
}

TEST(ChooserHosts, HexBytes) {
    EXPECT_EQ(*hex_bytes("00027f"), b({0, 2, 0x7f}));
    EXPECT_EQ(*hex_bytes("0a0"), b({0x0a})) << "a last odd digit is ignored";
    EXPECT_EQ(*hex_bytes(""), Bytes{});
    EXPECT_FALSE(hex_bytes("0g"));
    EXPECT_FALSE(hex_bytes("0A"));
}

TEST(ChooserHosts, QueryPackets) {
    // The bytes are version 1, the opcode, and a length of 1 that counts the single zero byte at
    // the end.
    EXPECT_EQ(query_packet(kQuery), b({0, 1, 0, 2, 0, 1, 0}));
    EXPECT_EQ(query_packet(kBroadcastQuery), b({0, 1, 0, 1, 0, 1, 0}));
}

TEST(ChooserHosts, AnswersAreReadOnlyWhenWellFormed) {
    std::optional<Answer> w = parse(answer(5, {"", "alpha", "ok"}));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->willing);
    EXPECT_EQ(w->hostname, s("alpha"));
    EXPECT_EQ(w->status, s("ok"));
    std::optional<Answer> u = parse(answer(6, {"beta", "full"}));
    ASSERT_TRUE(u);
    EXPECT_FALSE(u->willing);
    EXPECT_EQ(u->status, s("full"));
    // A non-empty first array must not stop a Willing from being read.
    EXPECT_TRUE(parse(answer(5, {"MIT-MAGIC-COOKIE-1", "a", "b"})));
    struct Bad {
        const char* why;
        Bytes d;
    } bad[] = {
        {"length one more", answer(5, {"", "alpha", "ok"}, 1)},
        {"length one less", answer(6, {"beta", "full"}, -1)},
        {"version 2", answer(5, {"", "alpha", "ok"}, 0, 2)},
        {"version 0", answer(6, {"beta", "full"}, 0, 0)},
        {"opcode 7 (Request)", answer(7, {"beta", "full"})},
        {"a Query", b({0, 1, 0, 2, 0, 1, 0})},
        {"Willing with two arrays", answer(5, {"alpha", "ok"})},
        {"empty", {}},
    };
    for (const Bad& x : bad) EXPECT_FALSE(parse(x.d)) << x.why;
    // The whole datagram has 19 bytes, 6 of header and 13 of body. Each prefix of 0 to 18 bytes
    // must be refused, whether the cut falls in the header or in an array.
    Bytes good = answer(5, {"", "alpha", "ok"});
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(parse_answer(good.data(), n)) << "cut at " << n;
}

TEST(ChooserHosts, DisplayText) {
    // The name is padded to 30 columns, then come one space and the status. A longer name pushes
    // the status to the right instead of being cut.
    EXPECT_EQ(host_text(s("alpha"), s("ok")), "alpha" + std::string(25, ' ') + " ok");
    std::string longname(40, 'x');
    EXPECT_EQ(host_text(s(longname), s("up")), longname + " up");
    EXPECT_EQ(host_text({}, {}), std::string(30, ' ') + " ");
}

TEST(ChooserHosts, OneLinePerHostAndStatusReplaced) {
    HostList list;
    int lookups = 0;
    AddrToName names = [&](uint32_t a) -> std::optional<std::string> {
        ++lookups;
        if (a == inet_addr("127.0.0.1")) return std::string("localhost");
        return std::nullopt;
    };
    Answer ok{true, s("alpha"), s("ok")};
    EXPECT_TRUE(list.add(inet_addr("127.0.0.1"), ok, names));
    EXPECT_FALSE(list.add(inet_addr("127.0.0.1"), ok, names)) << "same status: no change";
    Answer busy{false, s("renamed"), s("busy")};
    EXPECT_TRUE(list.add(inet_addr("127.0.0.1"), busy, names));
    ASSERT_EQ(list.size(), 1u);
    std::vector<std::string> t = list.sorted_texts();
    EXPECT_EQ(t[0], host_text(s("localhost"), s("busy"))) << "the name stays, the status changes";
    EXPECT_FALSE(list.find_text(t[0])->willing);
    EXPECT_EQ(lookups, 1);
    // The lookup gives nothing for this address, so the hostname from the answer is what gets
    // shown.
    EXPECT_TRUE(list.add(inet_addr("127.0.0.2"), Answer{true, s("beta"), s("x")}, names));
    EXPECT_TRUE(list.add(inet_addr("10.0.0.9"), Answer{true, {}, s("y")}, names));
    EXPECT_EQ(lookups, 2) << "an empty hostname is not looked up";
    EXPECT_TRUE(list.add(std::nullopt, Answer{true, s("six"), s("z")}, names));
    t = list.sorted_texts();
    ASSERT_EQ(t.size(), 4u);
    // Spaces sort before letters, so the host with the blank name comes first.
    EXPECT_EQ(t[0], host_text({}, s("y")));
    EXPECT_EQ(t[1], host_text(s("beta"), s("x")));
    EXPECT_EQ(t[3], host_text(s("six"), s("z")));
    const Host* six = list.find_text(t[3]);
    // A host added without an address gets type 256 and no address bytes.
    EXPECT_EQ(six->connection_type, 256);
    EXPECT_TRUE(six->connection_address.empty());
}

TEST(ChooserHosts, ReplyRecordAndPrintedForm) {
    // Both byte strings carry a two-byte count, and the type sits between them as two bytes, high
    // byte first, so 256 shows up as 1 0.
    EXPECT_EQ(reply_record(b({10, 0, 0, 1}), 0, b({127, 0, 0, 1})),
              b({0, 4, 10, 0, 0, 1, 0, 0, 0, 4, 127, 0, 0, 1}));
    EXPECT_EQ(reply_record({}, 256, {}), b({0, 0, 1, 0, 0, 0}));
    Host h;
    h.connection_address = b({192, 168, 1, 7});
    EXPECT_EQ(printed_choice(h), "0\n192 168 1 7\n");
}

TEST(ChooserHosts, XdmAddressMustBeInternetAndWhole) {
    // Family 2, then the port and the address in network order: 0x1b 0xbc is 27 * 256 + 188 =
    // 7100.
    std::optional<XdmAddress> a = parse_xdm_address(b({0, 2, 0x1b, 0xbc, 127, 0, 0, 1}));
    ASSERT_TRUE(a);
    EXPECT_EQ(ntohs(a->port_net), 7100);
    EXPECT_EQ(a->addr_net, inet_addr("127.0.0.1"));
    EXPECT_FALSE(parse_xdm_address(b({0, 2, 0x1b, 0xbc, 127, 0, 0})));
    EXPECT_FALSE(parse_xdm_address(b({0, 1, 0x1b, 0xbc, 127, 0, 0, 1})));
    EXPECT_FALSE(parse_xdm_address({}));
}

}  // namespace
}  // namespace chooser
