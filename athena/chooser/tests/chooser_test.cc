// chooser end to end, in a network namespace of its own: fake XDMCP hosts
// on 127.0.0.1-3 and on a veth with broadcast 192.0.2.255, a fake display
// manager on 127.0.0.1:7100, and private /etc/hosts and /etc/resolv.conf,
// so no lookup and no packet leaves the namespace. The display is reached
// through its socket file.
#include <gtest/gtest.h>
// X after gtest: its macros (None, Bool) would break gtest's templates.
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "editres.h"
#include "launch.h"
#include "textread.h"
#include "xinput.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

using namespace xh;

// Datagrams as hex: Willing {auth "", host, status} and Unwilling.
std::string array8(const std::string& s) {
    char b[8];
    // The length is kept to 16 bits, so it takes four digits: "ok" becomes 00026f6b.
    snprintf(b, sizeof b, "%04x", static_cast<unsigned>(s.size() & 0xffff));
    std::string out = b;
    // unsigned char keeps bytes above 0x7f positive; a negative one would print as eight digits
    // and not fit.
    for (unsigned char c : s) {
        snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}
// The length field is the body's byte count, half its hex digits, plus delta; a delta other than 0
// makes a packet whose length does not match. For willing("alpha", "ok") the body has 13 bytes and
// the header is 00010005000d.
std::string packet(int version, int opcode, const std::string& body, int delta = 0) {
    char b[16];
    snprintf(b, sizeof b, "%04x%04x%04x", version & 0xffff, opcode & 0xffff,
             static_cast<unsigned>(body.size() / 2 + delta) & 0xffff);
    return b + body;
}
std::string willing(const std::string& host, const std::string& status) {
    return packet(1, 5, array8("") + array8(host) + array8(status));
}
std::string unwilling(const std::string& host, const std::string& status) {
    return packet(1, 6, array8(host) + array8(status));
}

// Version 1, opcode 2, length 1, and a zero count of authentication names. The broadcast form
// differs in the opcode alone.
const std::string kQuery = "00010002000100";
const std::string kBroadcastQuery = "00010001000100";

// One udp line of the peer's log, with its fields in another order: to, from, ms, hex. The
// addresses are ADDR:PORT.
struct Datagram {
    std::string to, from;
    long ms;
    std::string hex;
};

// Runs the chooser against xdmcp-peer, then looks at three things: the peer's log, the rows read
// off the screen, and the program's exit status and output. start must come first in a test, as it
// sets the window, the widget tree and the input that the other helpers use.
class Chooser : public XvfbSuite {
  protected:
    void SetUp() override {
        // The tests share one X server, and start finds the chooser by its window name, so a
        // window from an earlier test has to be gone.
        ASSERT_TRUE(eventually(5000, [] { return find_window(xvfb->dpy(), "Chooser", 0) == 0; }));
        char tmpl[] = "/tmp/chooser-test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    // The program may have ended within the test, so it is killed only if it still runs. Its files
    // go last.
    void TearDown() override {
        if (app.running()) app.kill(SIGTERM);
        app.wait();
        run({"rm", "-rf", dir});
    }

    // Starts the chooser with `args` beside peers answering from `scripts`
    // ("ADDR:PORT=SCRIPT" as xdmcp-peer takes them).
    void start(const std::vector<std::string>& args, const std::vector<std::string>& scripts,
               const std::string& hosts = "127.0.0.1 localhost\n") {
        write(dir + "/hosts", hosts);
        write(dir + "/resolv.conf", "nameserver 127.0.0.1\n");
        write(dir + "/mounts", dir + "/hosts /etc/hosts\n" + dir + "/resolv.conf /etc/resolv.conf\n");
        std::string peer = std::string(SUITE_BUILD_DIR) + "/tests/xdmcp-peer --log " + dir +
                           "/log --ready " + dir + "/ready --tcp 127.0.0.1:7100 --udp 192.0.2.255:177";
        for (const char* a : {"127.0.0.1:177", "127.0.0.2:177", "127.0.0.3:177"}) {
            // A script replaces the plain address it starts with; an address without one still
            // listens, so its queries are logged though no answer is scripted.
            std::string spec = a;
            for (const std::string& s : scripts)
                if (s.rfind(a, 0) == 0) spec = s;
            peer += " --udp " + spec;
        }
        // The veth is there because loopback is not a broadcast interface and BROADCAST would find
        // nothing on it. The chooser waits for the ready file, or its first queries could be sent
        // before the peer listens. exec puts the chooser in the shell's place, so the exit status
        // and signals are its own.
        write(dir + "/net.sh",
              "set -e\nPATH=$PATH:/usr/sbin:/sbin\n"
              "ip link set lo up\n"
              "ip link add v0 type veth peer name v1\n"
              "ip addr add 192.0.2.1/24 broadcast 192.0.2.255 dev v0\n"
              "ip link set v0 up\nip link set v1 up\n" +
                  peer + " &\n"
                  "while [ ! -e " + dir + "/ready ]; do sleep 0.01; done\n"
                  "exec \"$@\"\n");
        AppOptions o;
        // Root can make a network namespace directly; another user needs a user namespace mapped
        // to root as well, hence -rn.
        o.argv = {"/usr/bin/unshare", getuid() == 0 ? "--net" : "-rn", "/bin/sh", dir + "/net.sh",
                  std::string(SUITE_BIN_DIR) + "/chooser", "-xrm", "*font: 6x13"};
        o.argv.insert(o.argv.end(), args.begin(), args.end());
        o.display = xvfb->display();
        o.mounts_file = dir + "/mounts";
        ASSERT_TRUE(app.start(o));
        dpy = xvfb->dpy();
        shell = find_window(dpy, "Chooser");
        ASSERT_NE(shell, 0u) << app.err();
        // The widget tree gives the list's window for reading and clicking, and later the buttons
        // by name.
        Editres er(xvfb->display());
        tree = er.tree(shell);
        std::optional<EditresWidget> l = find_widget(tree, "list");
        ASSERT_TRUE(l) << er.error();
        list = l->window;
        input = std::make_unique<Input>(xvfb->display());
    }

    static void write(const std::string& path, const std::string& text) {
        std::ofstream(path) << text;
    }
    // Reads the whole log afresh on each call, so it can be polled. An empty `to` matches every
    // destination; lines of another kind are skipped to their end.
    std::vector<Datagram> datagrams(const std::string& to = "") {
        std::vector<Datagram> out;
        std::istringstream in(slurp(dir + "/log"));
        std::string kind;
        Datagram d;
        while (in >> kind) {
            if (kind == "udp" && in >> d.to >> d.from >> d.ms >> d.hex) {
                if (to.empty() || d.to == to) out.push_back(d);
            } else {
                std::string rest;
                std::getline(in, rest);
            }
        }
        return out;
    }
    // The last field of the first tcp line, or an empty string when no connection has been logged.
    std::string tcp_record() {
        std::istringstream in(slurp(dir + "/log"));
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("tcp ", 0) == 0) return line.substr(line.rfind(' ') + 1);
        return "";
    }
    bool wait_datagrams(const std::string& to, size_t n, int ms = 8000) {
        return eventually(ms, [&] { return datagrams(to).size() >= n; });
    }
    std::string list_text() { return window_text(dpy, list, font); }
    // Waits up to five seconds for the exact rows. On failure the picture goes beside dir, not
    // into it, because TearDown deletes dir.
    bool lists(const std::string& want) {
        if (eventually(5000, [&] { return list_text() == want; })) return true;
        save_png(xvfb->display(), shell, dir + "/../chooser-failed.png");
        ADD_FAILURE() << "list shows \"" << list_text() << "\"\nlog:\n" << slurp(dir + "/log")
                      << "stderr:\n" << app.err();
        return false;
    }
    void click(const char* widget) {
        std::optional<EditresWidget> w = find_widget(tree, widget);
        ASSERT_TRUE(w) << widget;
        Geometry g = root_geometry(dpy, w->window);
        input->click_at(w->window, g.width / 2, g.height / 2);
        input->sync();
    }
    // Row `row` of the list, in the 6x13 font.
    void click_row(int row) {
        // Row 0 is clicked at y = 9 and row 1 at y = 24, near the middle of each.
        input->click_at(list, 20, 2 + row * 15 + 7);
        input->sync();
    }

    std::string dir;
    App app;
    Display* dpy = nullptr;
    Window shell = 0, list = 0;
    std::vector<EditresWidget> tree;
    std::unique_ptr<Input> input;
    // Initialized when the fixture is constructed, before SetUp, so xvfb must be connected by
    // then.
    CellFont font{xvfb->dpy(), "6x13"};
};

// The row host_text makes for plain text: the host padded to 30, a space, the status. max keeps
// resize from cutting a longer host.
std::string line(const std::string& host, const std::string& status) {
    std::string h = host;
    h.resize(std::max<size_t>(30, host.size()), ' ');
    return h + " " + status;
}

// Gives the three address forms at once and checks the window's place, the packet for each kind of
// destination, and the timing of the rounds.
TEST_F(Chooser, EveryDestinationThreeTimesTwoSecondsApart) {
    start({"127.0.0.1", "BROADCAST", "7f000002"}, {});
    // Centred across and a third down, its border outside that.
    Geometry g = root_geometry(dpy, shell);
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    XGetGeometry(dpy, shell, &root, &x, &y, &w, &h, &border, &depth);
    EXPECT_EQ(g.x - static_cast<int>(border), (WidthOfScreen(DefaultScreenOfDisplay(dpy)) - g.width) / 2);
    EXPECT_EQ(g.y - static_cast<int>(border), (HeightOfScreen(DefaultScreenOfDisplay(dpy)) - g.height) / 3);
    struct Want {
        const char* to;
        std::string hex;
    } want[] = {{"127.0.0.1:177", kQuery}, {"192.0.2.255:177", kBroadcastQuery},
                {"127.0.0.2:177", kQuery}};
    for (const Want& w : want) {
        // The third round goes out about four seconds after the first, within the default wait of
        // eight.
        ASSERT_TRUE(wait_datagrams(w.to, 3)) << w.to;
    }
    usleep(500000);  // a fourth round would come 2 s after the third; see below
    std::string source;
    for (const Want& w : want) {
        std::vector<Datagram> d = datagrams(w.to);
        ASSERT_EQ(d.size(), 3u) << w.to;
        for (const Datagram& x : d) {
            EXPECT_EQ(x.hex, w.hex) << w.to;
            if (source.empty()) source = x.from;
            // Just the ports are compared, since the source address differs between loopback and
            // the veth.
            EXPECT_EQ(x.from.substr(x.from.find(':')), source.substr(source.find(':')))
                << "one socket for all";
        }
        for (int i = 1; i < 3; ++i) {
            long gap = d[i].ms - d[i - 1].ms;
            // The lower limit leaves 100 ms for jitter around the two-second period; the upper one
            // leaves more for a slow machine.
            EXPECT_GE(gap, 1900) << w.to;
            EXPECT_LE(gap, 3000) << w.to;
        }
    }
    // Nine is three destinations times three rounds. With the half second slept above, this
    // watches past the time a fourth round would be due.
    EXPECT_FALSE(eventually(2000, [&] { return datagrams().size() > 9; })) << "only three rounds";
}

TEST_F(Chooser, AnswersListedSortedOncePerHost) {
    // Three bad answers, one per round: a length one too large, version 2, and opcode 7. "gamma"
    // would show up in the list if parse_answer let one through.
    std::string bad = packet(1, 5, array8("") + array8("gamma") + array8("ok"), 1) + "," +
                      packet(2, 5, array8("") + array8("gamma") + array8("ok")) + "," +
                      packet(1, 7, array8("gamma") + array8("ok"));
    // The first host repeats "ok" and then says "busy", so its row must stay the same in round two
    // and change in round three.
    start({"127.0.0.1", "127.0.0.2", "127.0.0.3"},
          {"127.0.0.1:177=" + willing("alpha", "ok") + "," + willing("alpha", "ok") + "," +
               willing("alpha", "busy"),
           "127.0.0.2:177=" + unwilling("beta", "full"), "127.0.0.3:177=" + bad});
    // 127.0.0.1 is named by its address; 127.0.0.2 has no name and keeps
    // the one it gave.
    EXPECT_TRUE(lists(line("beta", "full") + "\n" + line("localhost", "ok"))) << list_text();
    ASSERT_TRUE(wait_datagrams("127.0.0.1:177", 2));
    // The log shows the query, not that the answer was handled, so the chooser gets 300 ms for
    // that. The next round is still well over a second away.
    usleep(300000);
    EXPECT_EQ(list_text(), line("beta", "full") + "\n" + line("localhost", "ok"));
    ASSERT_TRUE(wait_datagrams("127.0.0.1:177", 3));
    EXPECT_TRUE(lists(line("beta", "full") + "\n" + line("localhost", "busy"))) << list_text();
    ASSERT_TRUE(wait_datagrams("127.0.0.3:177", 3));
    usleep(300000);
    EXPECT_EQ(list_text(), line("beta", "full") + "\n" + line("localhost", "busy"))
        << "malformed answers are ignored";
}

TEST_F(Chooser, AcceptWritesTheRecordToTheDisplayManager) {
    start({"-xdmaddress", "00021bbc7f000001", "-clientaddress", "0a000001", "-connectionType", "0",
           "127.0.0.1"},
          {"127.0.0.1:177=" + willing("alpha", "ok")});
    ASSERT_TRUE(lists(line("localhost", "ok"))) << list_text();
    click_row(0);
    click("accept");
    EXPECT_EQ(app.wait(), 0) << app.err();
    EXPECT_EQ(tcp_record(), "00040a000001" "0000" "00047f000001");
}

TEST_F(Chooser, AcceptWithoutSelectionRingsThenPrintsTheChoice) {
    start({"127.0.0.1"}, {"127.0.0.1:177=" + willing("alpha", "ok")});
    ASSERT_TRUE(lists(line("localhost", "ok"))) << list_text();
    BellCounter bells(xvfb->display());
    click("accept");
    // Waiting for the bell makes sure the first click was handled while no row was selected.
    ASSERT_TRUE(bells.wait_for(1));
    EXPECT_TRUE(app.running());
    click_row(0);
    click("accept");
    EXPECT_EQ(app.wait(), 0);
    // Connection type 0 on the first line, the four address bytes on the second.
    EXPECT_EQ(app.out(), "0\n127 0 0 1\n");
}

// The click highlights the row and CheckWilling takes that off again, so Accept finds no selection
// and rings instead of ending the program.
TEST_F(Chooser, AnUnwillingHostCannotStaySelected) {
    start({"127.0.0.2"}, {"127.0.0.2:177=" + unwilling("beta", "full")});
    ASSERT_TRUE(lists(line("beta", "full"))) << list_text();
    BellCounter bells(xvfb->display());
    click_row(0);
    click("accept");
    ASSERT_TRUE(bells.wait_for(1)) << "nothing is selected";
    EXPECT_TRUE(app.running());
    click("cancel");
    EXPECT_EQ(app.wait(), 0);
    EXPECT_EQ(app.out(), "");
}

// The private hosts file gives two of the names an address; "nosuchhost" is in neither file, and
// "7f000001" needs no lookup.
TEST_F(Chooser, NamesAreLookedUpAndAddressFormsRead) {
    // "broadcast" in lower case is a name; "cafehost" starts with hex
    // digits but is a name too.
    start({"broadcast", "cafehost", "nosuchhost", "7f000001"}, {},
          "127.0.0.3 broadcast\n127.0.0.2 cafehost\n");
    ASSERT_TRUE(wait_datagrams("127.0.0.1:177", 1));
    ASSERT_TRUE(wait_datagrams("127.0.0.3:177", 1));
    ASSERT_TRUE(wait_datagrams("127.0.0.2:177", 1));
    // Names are looked up before the first send, so the three queries belong to one round. This
    // short wait would let a stray fourth arrive, yet ends long before round two.
    usleep(100000);
    std::vector<Datagram> all = datagrams();
    ASSERT_EQ(all.size(), 3u) << "nosuchhost is skipped, nothing is broadcast";
    for (const Datagram& d : all) EXPECT_EQ(d.hex, kQuery) << d.to;
}

TEST_F(Chooser, ABadDisplayManagerAddressCannotBeReached) {
    // Twelve digits are six bytes, two short of what parse_xdm_address needs, so no connection is
    // tried and the log holds no tcp line.
    start({"-xdmaddress", "00021bbc7f00", "127.0.0.1"}, {"127.0.0.1:177=" + willing("alpha", "ok")});
    ASSERT_TRUE(lists(line("localhost", "ok"))) << list_text();
    click_row(0);
    click("accept");
    EXPECT_EQ(app.wait(), 1);
    EXPECT_EQ(app.err(), "Cannot connect to xdm\n");
    EXPECT_EQ(tcp_record(), "");
}

// The first query comes from the start and the next three from the Ping, so four is the full
// count. The answers are matched to the queries in order, and "again" belongs to the last.
TEST_F(Chooser, PingStartsTheRoundsAfreshWithAnEmptyList) {
    start({"127.0.0.1"}, {"127.0.0.1:177=" + willing("alpha", "ok") + "," + willing("alpha", "ok") +
                                              "," + "-" + "," + willing("alpha", "again")});
    ASSERT_TRUE(lists(line("localhost", "ok"))) << list_text();
    click("ping");
    ASSERT_TRUE(wait_datagrams("127.0.0.1:177", 2));
    EXPECT_TRUE(lists(line("localhost", "ok"))) << list_text();
    ASSERT_TRUE(wait_datagrams("127.0.0.1:177", 4));
    EXPECT_TRUE(lists(line("localhost", "again"))) << list_text();
    // Time for a query from the dropped schedule to show up in the log before the count is
    // checked.
    usleep(1500000);
    std::vector<Datagram> d = datagrams("127.0.0.1:177");
    ASSERT_EQ(d.size(), 4u) << "the round pending at the Ping was dropped";
    // The Ping sends at once, so the second query comes sooner than a full period after the first;
    // the later gaps are full periods again.
    EXPECT_LT(d[1].ms - d[0].ms, 1900);
    EXPECT_GE(d[2].ms - d[1].ms, 1900);
    EXPECT_GE(d[3].ms - d[2].ms, 1900);
}

}  // namespace
