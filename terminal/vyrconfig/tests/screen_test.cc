// vyrconfig run whole against the simulated board in a private tmux, with
// its files at their fixed paths: start-up failures, the screens, popups
// and help windows, and what F10 installs.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>

#include <string>

#include "fixtures.h"
#include "gaiout.h"
#include "install.h"
#include "simboard.h"
#include "tmux.h"
#include "vyrboard.h"

namespace {

const std::string kProgram = std::string(SUITE_BIN_DIR) + "/vyrconfig";
const std::string kNsrun = std::string(SUITE_SOURCE_DIR) + "/testing/nsrun/nsrun";
// Comes to 1218 bytes, which holds Alpha's three formats. InstallOutcomes builds a gai.out with 2
// in place of the 8 (330 bytes) and expects the same install to fail as too small.
constexpr long kGaiRoom = 32 + 2 + 8 * 148;

// The numbers in t0, t32 and t52 are twice the index each one fills, so t32 goes to t[16] and t52
// to t[26]. The other entries are the same for each format, or follow from the first: a t0 of 1024
// puts 1000 in t[15].
FxFormat fmt(const std::string& name, uint16_t t0, uint16_t t32, uint16_t t52 = 0) {
    FxFormat f;
    f.name = name;
    f.t[0] = t0;
    f.t[1] = 1;
    f.t[16] = t32;
    f.t[15] = t0 - 24;
    f.t[20] = 63;
    f.t[26] = t52;
    return f;
}

// Alpha has three usable formats of four; Beta none; Gamma one.
FxDb sample_db() {
    FxDb db;
    FxMonitor a, b, g;
    a.name = "Alpha Colour";
    // Neither this delay nor Beta's is shown as stored. The tests expect 18 ticks to appear as
    // 0.50 and be installed as 30, and Beta's 150 to appear as 2.00 and be installed as 120.
    a.delay = 18;  // 0.30 s
    a.formats = {fmt("1024x768", 1024, 768), fmt("1280x1024", 1280, 1024),
                 fmt("special", 800, 600, 15), fmt("wrong kind", 800, 600, 3)};
    // The last two formats differ only in t[26]: with 15 the format is listed, with 3 it is not.
    // The expected index lists {0, 1, 2} rely on the unusable one coming last.
    b.name = "Beta Mono";
    b.vga = 0;
    b.flag = 1;
    b.delay = 150;  // 2.50 s
    b.formats = {fmt("huge", 4096, 4096)};
    g.name = "Gamma";
    g.delay = 60;
    g.formats = {fmt("640x480", 640, 480)};
    db.lead = 64;
    db.monitors = {a, b, g};
    return db;
}

// Each monitor gets the same small usable format, so a test can pick whichever one its cursor
// moves land on.
FxDb many_monitors(int n) {
    FxDb db;
    for (int i = 0; i < n; i++) {
        FxMonitor m;
        m.name = "m" + std::to_string(i);
        m.formats = {fmt("640x480", 640, 480)};
        db.monitors.push_back(m);
    }
    return db;
}

// With this board the form shows 1024 K of DRAM and 4096 K of VRAM, and the program reads
// monitors.dat. The start-up test uses type 0x60 to have mon_lc.dat read instead.
const char kBoard[] = "type 0x20\nmem-high 1\nmem-low 4\ndisplay-word 0xF0FF\n";

// A board, the program's files, and the ways to run the program on them.
struct Rig {
    std::string root() { return sim.dir / "vyr"; }
    std::string ucode() { return sim.dir / "vyr/ucode"; }
    std::string err_path() { return sim.dir / "err"; }
    std::string status_path() { return sim.dir / "status"; }

    // Both database files get the same bytes, so a test need not care which one its board type
    // selects, and a case can spoil one alone. The bytes of the database and of gai.out are kept
    // in the Rig for expected_gai. The return type has to be void for the ASSERT macros.
    void files(const FxDb& db, long gai_room = kGaiRoom) {
        xh::run({"mkdir", "-p", ucode()});
        db_bytes = fx_build_db(db);
        ASSERT_TRUE(fx_write_file(ucode() + "/monitors.dat", db_bytes));
        ASSERT_TRUE(fx_write_file(ucode() + "/mon_lc.dat", db_bytes));
        gai = fx_build_gai(gai_room);
        ASSERT_TRUE(fx_write_file(ucode() + "/gai.out", gai));
    }
    // The shell words that run the program with its files in place.
    std::string command(const std::string& args = "", const std::string& prefix = "") {
        // The bind puts root() over the program's fixed path for this one run. GAI is dropped so
        // that a value in the caller's environment can't redirect config.out. The prefix stands
        // after env's own assignments, so it can be a further assignment (GAI=...) or a wrapper
        // command (setpriv ...). ESCDELAY keeps curses from waiting long for the rest of a key
        // sequence after a lone Escape.
        return kNsrun + " --bind " + root() + " /usr/X5/lib/vyr -- env -u GAI VYR_DEVDIR=" +
               sim.devdir() + " ESCDELAY=25 LC_ALL=C TERM=tmux " + prefix + " " + kProgram +
               " " + args;
    }
    // A run that must end before any screen: all it printed, and its status.
    std::string run_direct(int* status, const std::string& args = "",
                           const std::string& prefix = "") {
        return xh::run({"sh", "-c", command(args, prefix) + " 2>&1"}, status);
    }
    bool start_screen(const std::string& args = "", const std::string& prefix = "") {
        // Standard error goes to a file, which keeps messages off the screen under test and lets
        // them be compared exactly. The shell outlives the program and writes its exit status
        // last, which is what ended() waits for.
        return tmux.start(command(args, prefix) + " 2>" + err_path() + "; echo $? >" +
                          status_path());
    }
    // The exit status once the program has ended.
    int ended() {
        // The redirection creates the status file before echo fills it, so the wait is for content
        // and not for the file to exist. A timeout gives -1, which no shell status can equal.
        if (!xh::eventually(15000, [&] { return !xh::slurp(status_path()).empty(); })) return -1;
        return std::atoi(xh::slurp(status_path()).c_str());
    }

    SimBoard sim;
    // Must be declared after sim, whose directory holds the socket. Members are destroyed in
    // reverse order, so the tmux server is killed before that directory is removed.
    Tmux tmux{sim.dir.path};
    std::vector<uint8_t> db_bytes, gai;
};

using Vyr = ::testing::Test;

TEST_F(Vyr, StartUpFailuresPrintTheirMessageAndEndWithoutAScreen) {
    struct {
        const char* label;
        const char* board;
        // A plain function pointer, so the lambdas below can't capture and get at the files
        // through the Rig. It runs after files() and before the program starts; nullptr leaves the
        // files as they are.
        void (*spoil)(Rig*);
        std::string args, prefix, output;
    } cases[] = {
        {"not root", kBoard, nullptr, "", "setpriv --reuid=65534 --regid=65534 --clear-groups",
         "vyrconfig: this program must be run as root.\n"},
        {"no such device", kBoard, nullptr, "/dev/none", "", "/dev/none: No such file or directory\n"},
        {"privilege refused", "iopl refuse", nullptr, "", "",
         "vyrconfig: can't get access to board registers.\n"},
        {"no board", "type 0x40", nullptr, "", "",
         "vyrconfig: Lumora Vexa Intelligent Graphics Controller not installed.\n"},
        {"probe does not read back", "probe no", nullptr, "", "",
         "vyrconfig: Lumora Vexa Intelligent Graphics Controller not installed.\n"},
        {"damaged database", kBoard,
         [](Rig* v) {
             FxDb d = sample_db();
             d.damage = FX_BACKWARD;
             fx_write_file(v->ucode() + "/monitors.dat", fx_build_db(d));
         },
         "", "",
         "The database has been damaged and cannot be used.  Use your backup\n"
         "disk for installation.\n"},
        {"missing database", kBoard, [](Rig* v) { unlink((v->ucode() + "/monitors.dat").c_str()); },
         "", "", "vyrconfig: /usr/X5/lib/vyr/ucode/monitors.dat: No such file or directory\n"},
        {"other boards read mon_lc.dat", "type 0x60",
         [](Rig* v) { unlink((v->ucode() + "/mon_lc.dat").c_str()); }, "", "",
         "vyrconfig: /usr/X5/lib/vyr/ucode/mon_lc.dat: No such file or directory\n"},
        {"database too short", kBoard,
         [](Rig* v) { fx_write_file(v->ucode() + "/monitors.dat", {1, 2, 3}); }, "", "",
         "Internal error: error reading end record\n"},
        {"no monitors", kBoard,
         [](Rig* v) { fx_write_file(v->ucode() + "/monitors.dat", fx_build_db(FxDb())); }, "", "",
         "The database has been damaged and cannot be used.  Use your backup\n"
         "disk for installation.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case has its own board, directory and transcript, so files spoiled in one can't
        // reach the next.
        Rig r;
        ASSERT_TRUE(r.sim.start(c.board));
        r.files(sample_db());
        if (c.spoil) c.spoil(&r);
        int status = -1;
        EXPECT_EQ(r.run_direct(&status, c.args, c.prefix), c.output);
        EXPECT_EQ(status, 1);
        std::string t = r.sim.stop();
        // A transcript with nothing under its two headings shows that the root check comes before
        // the device or the board is touched.
        if (std::string(c.label) == "not root") {
            EXPECT_EQ(t, "driver:\nboard:\n");  // nothing opened
        }
    }
}

TEST_F(Vyr, DeviceInUse) {
    Rig r;
    ASSERT_TRUE(r.sim.start(kBoard));
    r.files(sample_db());
    // vyr_open runs in the test process here, so the device directory must be in the test's own
    // environment; command() sets it separately for the program. The handle stays open until the
    // program has ended, and the variable is cleared so that later tests don't inherit it.
    setenv("VYR_DEVDIR", r.sim.devdir().c_str(), 1);
    int held = vyr_open("/dev/vyr", O_RDONLY);
    ASSERT_GE(held, 0);
    int status = -1;
    EXPECT_EQ(r.run_direct(&status), "vyrconfig: device /dev/vyr is in use.\n");
    EXPECT_EQ(status, 1);
    vyr_close(held);
    unsetenv("VYR_DEVDIR");
}

}  // namespace

namespace {

// The screen's lines as the test sees them.
std::vector<std::string> lines(const std::string& screen) {
    // Blank lines are kept, so an index into the result is a screen row counted from 0. A final
    // newline adds no empty entry: "a\n\nb\n" gives "a", "" and "b".
    std::vector<std::string> v;
    size_t at = 0;
    while (at < screen.size()) {
        size_t nl = screen.find('\n', at);
        if (nl == std::string::npos) nl = screen.size();
        v.push_back(screen.substr(at, nl - at));
        at = nl + 1;
    }
    return v;
}

// The whole form after Beta Mono is chosen: no usable format leaves that field blank, and its 150
// ticks show as 2.00. Borders appear as the letters of the line-drawing character set: l, k, m and
// j for corners, q and x for lines.
const char kFormScreen[] =
    "lqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqk\n"
    "xLumora Vexa Configuration Utility                                             x\n"
    "x                                                                              x\n"
    "x                                                                              x\n"
    "x           LVGA daughterboard is installed                                    x\n"
    "x           VGA pass-through is enabled                                        x\n"
    "x           DRAM Size                              1024 K bytes                x\n"
    "x           VRAM Size                              4096 K bytes                x\n"
    "x                                                                              x\n"
    "x                                                                              x\n"
    "x           Display Monitor                        Beta Mono                   x\n"
    "x           Default Display Format                                             x\n"
    "x           Video Sync Delay                       2.00                        x\n"
    "x                                                                              x\n"
    "x                                                                              x\n"
    "x                                                                              x\n"
    "x                                                                              x\n"
    "x                                                                              x\n"
    "x                                                                              x\n"
    "x                                                                              x\n"
    "xqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqx\n"
    "x F1 - Help | ENTER - List of options | F10 - Install                          x\n"
    "x Arrows - Position cursor                                                     x\n"
    "mqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqj\n";

// The terminal sequences for reverse video and bold. Searching for one joined to a text matches
// only where the attribute starts right at that text, which is how the tests find the cursor.
const char kStandout[] = "\x1b[7m";
const char kBold[] = "\x1b[1m";

// The expected gai.out: the sample board's 4 MB and Alpha's three formats.
std::vector<uint8_t> expected_gai(const Rig& r, int monitor, const std::vector<int>& listed,
                                  int delay_ticks) {
    // Starts from the gai.out that files() wrote and replaces just the FORMATS section, so
    // comparing the whole file also proves that the bytes around the section were left alone.
    MlDb db;
    EXPECT_EQ(ml_parse(r.db_bytes.data(), r.db_bytes.size(), &db), ML_OK);
    OptList f{"", "", 0, true, {}, 0};
    // The item's value is the format's index in the monitor's own list, and the label is left
    // empty. For Alpha, {0, 1, 2} leaves out index 3, the unusable format.
    for (int i : listed) f.items.push_back({"", i});
    std::vector<uint8_t> s = formats_section(&db, monitor, f, delay_ticks, 512);
    std::vector<uint8_t> want = r.gai;
    // The copy checks no bounds, so this is for files with room for the section. Cases where the
    // install must fail compare with r.gai directly.
    std::copy(s.begin(), s.end(), want.begin() + fx_gai_formats_offset());
    return want;
}

TEST_F(Vyr, ChooseInstallAndCompareWhatWasWritten) {
    Rig r;
    ASSERT_TRUE(r.sim.start(kBoard));
    r.files(sample_db());
    ASSERT_TRUE(r.start_screen());

    // The monitor choice at start: no Escape, bold key names, first monitor current.
    ASSERT_TRUE(r.tmux.shows("Monitor types"));
    // Read only after shows() has seen the popup, because the program draws at its own pace. Row 3
    // is the window's top border, row 5 its first list row and row 7 its foot.
    std::vector<std::string> s = lines(r.tmux.screen());
    EXPECT_EQ(s[1], "xLumora Vexa Configuration Utility                                             x");
    EXPECT_EQ(s[3], "x lqMonitor typesqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqk  x");
    EXPECT_EQ(s[5], "x xAlpha Colour             Beta Mono                Gamma                  x  x");
    EXPECT_EQ(s[7], "x mqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqj  x");
    EXPECT_EQ(s[21], "x F1 - Help | ENTER - Select monitor | Arrows - Position cursor                x");
    std::string attrs = r.tmux.screen(true);
    // The trailing blanks matter: the highlight covers the padded cell, not just the name.
    EXPECT_NE(attrs.find(std::string(kStandout) + "Alpha Colour           "), std::string::npos);
    EXPECT_NE(attrs.find(std::string(kBold) + "F1"), std::string::npos);
    EXPECT_NE(attrs.find(std::string(kBold) + "ENTER"), std::string::npos);
    EXPECT_NE(attrs.find(std::string(kBold) + "Arrows"), std::string::npos);
    std::string before = r.tmux.screen(true);

    // F1: the start help wrapped at 55 columns; only Escape closes it.
    r.tmux.keys({"F1"});
    ASSERT_TRUE(r.tmux.shows("lqHelpq"));
    s = lines(r.tmux.screen());
    // The help window starts at column 9 and is 57 wide: 55 columns of text and two borders. Row 4
    // is its top, rows 5 to 10 hold the text and row 11 is its foot.
    EXPECT_EQ(s[4].substr(9, 57), "lqHelpqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqk");
    EXPECT_EQ(s[5].substr(9, 57), "xThis program allows you to specify the configuration   x");
    EXPECT_EQ(s[10].substr(9, 57), "xhave.                                                  x");
    EXPECT_EQ(s[11].substr(9, 57), "mqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqj");
    EXPECT_EQ(s[21], "x ESC - Previous menu                                                          x");
    // Enter and Right go to the help window, which ignores them.
    r.tmux.keys({"Enter", "Right", "Escape"});
    ASSERT_TRUE(r.tmux.shows(before, true));  // the popup and its key bar as they were

    // Escape is not allowed here; Right moves to Beta, which has no usable format.
    r.tmux.keys({"Escape", "Right"});
    ASSERT_TRUE(r.tmux.shows(std::string(kStandout) + "Beta Mono", true));
    r.tmux.keys({"Enter"});
    ASSERT_TRUE(r.tmux.shows(kFormScreen));
    EXPECT_TRUE(r.tmux.shows(std::string(kStandout) + "Beta Mono           ", true));

    // Field 0 again: a later choice, Escape allowed; Alpha rebuilds the formats.
    r.tmux.keys({"Enter"});
    ASSERT_TRUE(r.tmux.shows("ESC - Previous menu | ENTER - Select monitor"));
    r.tmux.keys({"Left", "Enter"});
    ASSERT_TRUE(r.tmux.shows("Display Monitor                        Alpha Colour"));
    s = lines(r.tmux.screen());
    // Alpha's largest usable format becomes the default, although it is second in the list, and
    // its 0.30 s delay becomes 0.50.
    EXPECT_EQ(s[11], "x           Default Display Format                 1280x1024                   x");
    EXPECT_EQ(s[12], "x           Video Sync Delay                       0.50                        x");

    // Field 1: the formats that fit, the largest current; Up picks the first.
    r.tmux.keys({"Down", "Enter"});
    ASSERT_TRUE(r.tmux.shows("lqDefault display formatsqk"));
    s = lines(r.tmux.screen());
    // 29 columns take in the form's border, one blank and the 27-column popup. The fourth format
    // would stand on row 8, so the blank row there shows that "wrong kind" was left out.
    EXPECT_EQ(s[5].substr(0, 29), "x x        1024x768         x");
    EXPECT_EQ(s[6].substr(0, 29), "x x        1280x1024        x");
    EXPECT_EQ(s[7].substr(0, 29), "x x        special          x");
    EXPECT_EQ(s[8].substr(0, 29), "x x                         x");
    EXPECT_TRUE(r.tmux.shows(std::string(kStandout) + "1280x1024", true));
    r.tmux.keys({"Up", "Enter"});
    ASSERT_TRUE(r.tmux.shows("Default Display Format                 1024x768 "));

    // Leaving the monitor popup with Escape still rebuilds the formats.
    r.tmux.keys({"Up", "Enter"});
    ASSERT_TRUE(r.tmux.shows("ESC - Previous menu | ENTER - Select monitor"));
    r.tmux.keys({"Escape"});
    ASSERT_TRUE(r.tmux.shows("Default Display Format                 1280x1024 "));
    // The rebuild has put the default back to 1280x1024, so the first format is picked again. This
    // is the choice behind the ic_display_mode of 0 expected at the end.
    r.tmux.keys({"Down", "Enter", "Up", "Enter"});
    ASSERT_TRUE(r.tmux.shows("Default Display Format                 1024x768 "));

    // Field 2: its help; Escape leaves the delay as it was; then "1.00".
    r.tmux.keys({"Down", "F1"});
    ASSERT_TRUE(r.tmux.shows("xSelect a delay, in seconds, to use when switching into x"));
    r.tmux.keys({"Escape", "Enter"});
    ASSERT_TRUE(r.tmux.shows("Delay (sec)"));
    r.tmux.keys({"Down", "Escape"});
    // Waiting for the form's own key bar first means that the delay is read after the popup has
    // closed.
    ASSERT_TRUE(r.tmux.shows("F10 - Install"));
    EXPECT_TRUE(r.tmux.shows("Video Sync Delay                       0.50"));
    r.tmux.keys({"Enter"});
    ASSERT_TRUE(r.tmux.shows("Delay (sec)"));
    r.tmux.keys({"Down", "Down", "Enter"});
    ASSERT_TRUE(r.tmux.shows("Video Sync Delay                       1.00"));
    r.tmux.keys({"Home"});
    ASSERT_TRUE(r.tmux.shows(std::string(kStandout) + "Alpha Colour", true));
    r.tmux.keys({"End", "F10"});
    // Has to come before the files are read: once the status is in, the program has finished
    // writing them.
    EXPECT_EQ(r.ended(), 0);
    EXPECT_EQ(xh::slurp(r.err_path()), "");
    EXPECT_EQ(xh::slurp(r.root() + "/config.out"),
              "icCPU:\t\t\t0xff\nicSynch:\t\t100\nic_num_formats:\t\t3\n"
              "ic_vga_supported:\t1\nic_display_mode:\t0\n");
    // The 1.00 chosen above is 60 ticks here and 100, in hundredths of a second, in config.out.
    std::vector<uint8_t> want = expected_gai(r, 0, {0, 1, 2}, 60);
    EXPECT_EQ(xh::slurp(r.ucode() + "/gai.out"), std::string(want.begin(), want.end()));
    // The first request sends zeros and gets 10 back. The second returns that value together with
    // the figures of config.out in the same order, in hex: ff, 64 for 100, 3 formats, 1 and 0.
    EXPECT_EQ(r.sim.stop(),
              "driver:\n"
              "open /dev/vyr read\n"
              "request VYMO_SET_INSTALLCONFIG (0x6701) {0 0 0 0 0 0} -> 0 {10 0 0 0 0 0}\n"
              "request VYMO_SET_INSTALLCONFIG (0x6701) {10 ff 64 3 1 0} -> 0 {10 ff 64 3 1 0}\n"
              "close /dev/vyr\n"
              "board:\n"
              "iopl 3 granted\n"
              "fpga image A: 3737 bytes, 29896 bits\n"
              "board started\n"
              "port 0x2b0: 44 writes, last 0x2000\n"
              "port 0x2b2: 42 writes, last 0xd000\n"
              "port 0x2b4: 17 writes, last 0x0\n"
              "port 0x2b6: 6 writes, last 0x0\n"
              "port 0x2b7: 1 writes, last 0xc0\n"
              "port 0x2b8: 6 writes, last 0x2d\n"
              "port 0x2bb: 1 writes, last 0x0\n"
              "port 0x2bc: 1 writes, last 0x0\n"
              "port 0x2bd: 1 writes, last 0x0\n"
              "port 0x2be: 2 writes, last 0xbf\n");
}

// Thirteen monitors in three columns: row 4 holds only the thirteenth, so
// Up from the first row of the second column lands on row 3.
TEST_F(Vyr, ThirteenMonitorsCursor) {
    Rig r;
    ASSERT_TRUE(r.sim.start(kBoard));
    r.files(many_monitors(13));
    ASSERT_TRUE(r.start_screen());
    ASSERT_TRUE(r.tmux.shows("m12"));
    std::vector<std::string> s = lines(r.tmux.screen());
    // List row 4 is screen row 9, as the list starts on row 5. The 70 blanks show that the other
    // two cells of the row are empty.
    EXPECT_EQ(s[9], "x xm12" + std::string(70, ' ') + "x  x");
    r.tmux.keys({"Right"});
    // The blank after the name tells m1 from m10, m11 and m12.
    ASSERT_TRUE(r.tmux.shows(std::string(kStandout) + "m1 ", true));
    r.tmux.keys({"Up"});
    ASSERT_TRUE(r.tmux.shows(std::string(kStandout) + "m10 ", true));
    r.tmux.keys({"Up", "Up", "Up", "Up"});  // rows 2, 1, 0, then round to row 3
    ASSERT_TRUE(r.tmux.shows(std::string(kStandout) + "m10 ", true));
    r.tmux.keys({"Left", "Left"});  // to m9, then round the row to its last column
    ASSERT_TRUE(r.tmux.shows(std::string(kStandout) + "m11 ", true));
    r.tmux.keys({"Down", "Enter"});  // below m11 is empty: back to row 0
    ASSERT_TRUE(r.tmux.shows("Display Monitor                        m2 "));
}

// A list taller than the room above the key bar scrolls.
TEST_F(Vyr, TallMonitorListScrolls) {
    Rig r;
    ASSERT_TRUE(r.sim.start(kBoard));
    r.files(many_monitors(60));
    ASSERT_TRUE(r.start_screen());
    // Sixty monitors in three columns make 20 rows, of which 14 fit: m0 to m41 are in view and m42
    // would open the next row.
    ASSERT_TRUE(r.tmux.shows("m41"));
    std::string first = r.tmux.screen();
    EXPECT_EQ(first.find("m42"), std::string::npos);
    std::vector<std::string> s = lines(first);
    EXPECT_EQ(s[20].substr(0, 4), "xqmq");  // the window's foot, above the key bar
    r.tmux.keys({"Up"});  // round to the last row
    // Up from m0 goes round to row 19, whose first cell is m57. The view then has to show rows 6
    // to 19, from m18 to m59, so m0 is gone.
    ASSERT_TRUE(r.tmux.shows(std::string(kStandout) + "m57 ", true));
    std::string last = r.tmux.screen();
    EXPECT_EQ(last.find("m0 "), std::string::npos);
    EXPECT_NE(last.find("m59"), std::string::npos);
    r.tmux.keys({"Down"});
    ASSERT_TRUE(r.tmux.shows(std::string(kStandout) + "m0 ", true));
    r.tmux.keys({"Enter", "F10"});
    EXPECT_EQ(r.ended(), 0);
}

struct InstallCase {
    const char* label;
    const char* board;
    // Room given to fx_build_gai for the FORMATS section. -1 builds a file without that section.
    long gai_room;  // -2: no gai.out
    // A % stands for the test's own directory, which isn't known until the Rig exists.
    std::string prefix;
    // Sent while the monitor popup is open, just before the Enter that picks: {} takes Alpha and
    // {"Right"} takes Beta.
    std::vector<std::string> keys;  // after the monitor choice's Enter
    int status;
    // config_dir is relative to the test's directory, and empty means the program's usual place.
    // An empty config means that no text may be found in config.out there.
    std::string err, config_dir, config;
    int gai_monitor;  // -1: gai.out must be as it was
    std::vector<int> listed;
    // In ticks, 60 to the second: 30 is the 0.50 shown for Alpha.
    int delay;
};

// Alpha with nothing changed on the form: 50 is its 0.50 s delay, and display mode 1 is the index
// of 1280x1024.
const char kAlphaConfig[] =
    "icCPU:\t\t\t0xff\nicSynch:\t\t50\nic_num_formats:\t\t3\n"
    "ic_vga_supported:\t1\nic_display_mode:\t1\n";

TEST_F(Vyr, InstallOutcomes) {
    // A failed install request or a missing GAI directory still ends with status 0 and an updated
    // gai.out. Trouble with gai.out itself ends with status 1, but config.out has been written by
    // then, so those cases expect both.
    const InstallCase cases[] = {
        {"install request fails", "type 0x20\nmem-high 1\nmem-low 4\ndisplay-word 0xF0FF\ninstall EIO", kGaiRoom, "", {}, 0,
         "VYMO_SET_INSTALLCONFIG: Input/output error\n", "", kAlphaConfig, 0, {0, 1, 2}, 30},
        {"no usable format", kBoard, kGaiRoom, "", {"Right"}, 0, "", "",
         "icCPU:\t\t\t0xff\nicSynch:\t\t200\nic_num_formats:\t\t0\n"
         "ic_vga_supported:\t0\nic_display_mode:\t0\n",
         1, {}, 120},
        {"config.out follows GAI", kBoard, kGaiRoom, "GAI=%/gai", {}, 0, "", "gai", kAlphaConfig,
         0, {0, 1, 2}, 30},
        {"GAI directory missing", kBoard, kGaiRoom, "GAI=%/none", {}, 0, "", "", "", 0,
         {0, 1, 2}, 30},
        {"FORMATS section too small", kBoard, 32 + 2 + 2 * 148, "", {}, 1,
         "vyrconfig: /usr/X5/lib/vyr/ucode/gai.out: FORMATS section too small\n", "",
         kAlphaConfig, -1, {}, 0},
        {"no FORMATS section", kBoard, -1, "", {}, 1,
         "vyrconfig: /usr/X5/lib/vyr/ucode/gai.out: no FORMATS section\n", "", kAlphaConfig, -1,
         {}, 0},
        {"no gai.out", kBoard, -2, "", {}, 1,
         "vyrconfig: /usr/X5/lib/vyr/ucode/gai.out: No such file or directory\n", "",
         kAlphaConfig, -1, {}, 0},
    };
    for (const InstallCase& c : cases) {
        SCOPED_TRACE(c.label);
        Rig r;
        ASSERT_TRUE(r.sim.start(c.board));
        // files() writes a gai.out in any case, so for -2 one is built with room 0 and then
        // removed.
        r.files(sample_db(), c.gai_room < -1 ? 0 : c.gai_room);
        if (c.gai_room < -1) unlink((r.ucode() + "/gai.out").c_str());
        // Made for each case, though only one points GAI at it. The directory "none" is never
        // made, which is what the missing-directory case needs.
        xh::run({"mkdir", "-p", r.sim.dir / "gai"});
        std::string prefix = c.prefix;
        if (prefix.find('%') != std::string::npos) prefix.replace(prefix.find('%'), 1, r.sim.dir.path);
        ASSERT_TRUE(r.start_screen("", prefix));
        ASSERT_TRUE(r.tmux.shows("Monitor types")) << xh::slurp(r.err_path());
        r.tmux.keys(c.keys);
        r.tmux.keys({"Enter"});
        ASSERT_TRUE(r.tmux.shows("Display Monitor"));
        r.tmux.keys({"F10"});
        EXPECT_EQ(r.ended(), c.status);
        EXPECT_EQ(xh::slurp(r.err_path()), c.err);
        std::string dir = c.config_dir.empty() ? r.root() : r.sim.dir / c.config_dir;
        EXPECT_EQ(xh::slurp(dir + "/config.out"), c.config);
        // When the install must fail, the file has to match what files() wrote. With no gai.out
        // the expected bytes are emptied, since a missing file reads as empty; this also shows
        // that the program doesn't create one.
        std::vector<uint8_t> want =
            c.gai_monitor < 0 ? r.gai : expected_gai(r, c.gai_monitor, c.listed, c.delay);
        if (c.gai_room < -1) want.clear();
        EXPECT_TRUE(xh::slurp(r.ucode() + "/gai.out") == std::string(want.begin(), want.end()));
        std::string t = r.sim.stop();
        if (std::string(c.label) == "install request fails") {
            // The figures are hex, so 32 is the delay of 50, and the last 1 is the display mode.
            EXPECT_NE(t.find("{8 ff 32 3 1 1} -> EIO\n"), std::string::npos) << t;  // width 8
        }
    }
}

}  // namespace
