// The simulated console end to end: the real simulator, a client that zooms
// by hand through the device layer, and a driver standing in for valo that
// hands the client the display, keyboard and mouse devices.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "le_bytes.h"
#include "rondel.h"
#include "wire.h"
#include "xharness.h"

namespace {

// Given to the simulator on its command line and put in the requests a zoom makes. The expected
// log lines spell the number out as 4242, so a change here must be made there as well.
constexpr int kV86pid = 4242;
const std::string kPid = std::to_string(getpid());

// The release and acquire signals come to this process: taken with
// sigtimedwait, never by a handler.
void block_vt_signals() {
    // Must run before a terminal is put in process-controlled mode: the default action of both
    // signals ends the process, and sigtimedwait needs them blocked. A child made by fork()
    // inherits the mask.
    sigset_t m;
    sigemptyset(&m);
    sigaddset(&m, SIGUSR1);
    sigaddset(&m, SIGUSR2);
    sigprocmask(SIG_BLOCK, &m, nullptr);
}

// The signal that came, 0 for none in time; *from gets its sender.
[[maybe_unused]] int take_signal(int sig, pid_t* from, int ms = 5000) {
    // A pending signal is returned at once, so ms = 0 just empties out one that is already there.
    // The wait is split into seconds and nanoseconds: 1500 ms gives {1, 500000000}. When nothing
    // comes, *from keeps its old value.
    sigset_t m;
    sigemptyset(&m);
    sigaddset(&m, sig);
    siginfo_t si;
    timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    int got = sigtimedwait(&m, &si, &ts);
    if (got > 0 && from) *from = si.si_pid;
    return got > 0 ? got : 0;
}

class Rig {
  public:
    explicit Rig(std::vector<std::string> opts = {}) {
        block_vt_signals();
        char t[] = "/tmp/rondel-zoom.XXXXXX";
        if (!mkdtemp(t)) return;
        dir_ = t;
        std::string sock = dir_ + "/driver";
        int lis = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un sa = {};
        sa.sun_family = AF_UNIX;
        std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", sock.c_str());
        // Listening has to start before the simulator is spawned, because the driver tries to
        // connect once and exits if that fails.
        if (bind(lis, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(lis, 1) != 0)
            return;
        // The driver wants exactly four arguments, a socket path and three descriptor numbers. The
        // simulator puts the numbers in place of the % words.
        std::vector<std::string> argv = {std::string(SUITE_BIN_DIR) + "/rondel-sim",
                                         "--v86pid",
                                         std::to_string(kV86pid),
                                         "--valo",
                                         ZOOM_DRIVER,
                                         "--args",
                                         sock + " %screen %kbd %mouse"};
        argv.insert(argv.end(), opts.begin(), opts.end());
        if (!sim_.spawn(argv, {"TMPDIR=" + dir_}, true)) return;
        pollfd p = {lis, POLLIN, 0};
        // Accepting only after poll reports a connection keeps the test from hanging if the driver
        // never starts: after 10 seconds driver_ stays -1 and ready() is false.
        if (poll(&p, 1, 10000) == 1) driver_ = accept4(lis, nullptr, nullptr, SOCK_CLOEXEC);
        close(lis);
        take_devices();
        // The simulator was given dir_ as its TMPDIR, so its own directory is found here by its
        // prefix, which is 11 characters long. The "driver" socket in the same place doesn't
        // match.
        if (DIR* d = opendir(dir_.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strncmp(e->d_name, "rondel-sim.", 11) == 0)
                    setenv("RONDEL_DEVDIR", (dir_ + "/" + e->d_name).c_str(), 1);
            closedir(d);
        }
    }
    // The simulator is told to quit and waited for before its directory is removed, so that it
    // isn't still using the files. The variable is cleared so that later code isn't pointed at a
    // directory that is gone.
    ~Rig() {
        for (int fd : {screen, kbd, mouse, driver_})
            if (fd >= 0) close(fd);
        ask("quit");
        sim_.wait(5000);
        unsetenv("RONDEL_DEVDIR");
        if (!dir_.empty()) xh::run({"rm", "-rf", dir_});
    }
    bool ready() const { return screen >= 0 && kbd >= 0 && mouse >= 0; }
    pid_t pid() const { return sim_.pid(); }
    // Sends a command without waiting for its answer.
    void say(const std::string& cmd) { sim_.write_line(cmd); }
    // The placeholder text matches no expected reply, so a simulator that has died or hung shows
    // up as a failed comparison that prints it.
    std::string answer() {
        std::string line;
        return sim_.read_line(&line, 10000) ? line : "(no answer)";
    }
    // Each command gets one reply line, read in order. A say() must therefore be followed by its
    // own answer() before the next ask(), or that ask() would return the older reply.
    std::string ask(const std::string& cmd) {
        say(cmd);
        return answer();
    }
    // The log lines since the last call.
    std::vector<std::string> log() {
        // The whole log comes as one reply line with entries parted by semicolons: "ok a;b"
        // becomes {"a", "b"}. Any other reply is returned as the single entry, so that a failed
        // comparison shows it. Reading empties the log, which is why tests call this once just to
        // drop earlier lines.
        std::string a = ask("log");
        std::vector<std::string> lines;
        if (a.compare(0, 3, "ok ") != 0) return {a};
        std::istringstream in(a.substr(3));
        std::string l;
        while (std::getline(in, l, ';'))
            if (!l.empty()) lines.push_back(l);
        return lines;
    }
    // Whether the driver saw a zoom signal within ms.
    bool zoom_signalled(int ms = 5000) {
        // Takes one byte a call, so a second signal is left for the next call. If the driver has
        // gone, poll reports the socket readable but read returns 0, and the result is false.
        pollfd p = {driver_, POLLIN, 0};
        char c = 0;
        return poll(&p, 1, ms) == 1 && read(driver_, &c, 1) == 1 && c == 'Z';
    }
    // New descriptors in this process for the files the driver holds open. They stay -1 unless all
    // three arrive together, and the destructor closes them.
    int screen = -1, kbd = -1, mouse = -1;  // valo's devices

  private:
    // Receives the one message the driver sends on connecting. Its single data byte is there
    // because a stream socket needs some data to carry descriptors; reading it here leaves only
    // "Z" bytes for zoom_signalled().
    void take_devices() {
        if (driver_ < 0) return;
        char byte;
        iovec iov = {&byte, 1};
        alignas(cmsghdr) char ctl[CMSG_SPACE(3 * sizeof(int))];
        msghdr m = {};
        m.msg_iov = &iov;
        m.msg_iovlen = 1;
        m.msg_control = ctl;
        m.msg_controllen = sizeof ctl;
        if (recvmsg(driver_, &m, MSG_CMSG_CLOEXEC) != 1) return;
        cmsghdr* c = CMSG_FIRSTHDR(&m);
        // The exact length is required: a message with any other number of descriptors is ignored
        // and all three members stay -1.
        if (!c || c->cmsg_type != SCM_RIGHTS || c->cmsg_len != CMSG_LEN(3 * sizeof(int))) return;
        int fds[3];
        std::memcpy(fds, CMSG_DATA(c), sizeof fds);
        screen = fds[0];
        kbd = fds[1];
        mouse = fds[2];
    }
    xh::Child sim_;
    std::string dir_;
    int driver_ = -1;
};

// The SETPPIFUNC request, its console record inline after the 28 bytes.
std::vector<uint8_t> ppi_request(uint32_t kind, const std::vector<uint8_t>& record,
                                 const uint8_t* desc) {
    // Layout: process id at 0, kind at 4, a word at 8 that is nonzero only when a record follows,
    // the 12-byte descriptor at 16, and the record from 28. A 20-byte display record thus makes 48
    // bytes, a 32-byte keyboard record 60 and the mouse's empty one 28, the len= values in the
    // log.
    std::vector<uint8_t> r(kPpiRequestSize + record.size(), 0);
    put_le32(&r[0], kV86pid);
    put_le32(&r[4], kind);
    put_le32(&r[8], record.empty() ? 0 : 0x1000);
    std::memcpy(&r[16], desc, 12);
    std::copy(record.begin(), record.end(), r.begin() + kPpiRequestSize);
    return r;
}

// The zoom as valo makes it, control by control; returns the terminal.
int zoom_by_hand(Rig& rig) {
    // The order of the calls is the order of kZoomLog, so a call added, dropped or moved here
    // needs the same change there. Some steps feed later ones: VT_OPENQRY names the terminal,
    // MULT_CON_INIT and GETPPIFUNC fill parts of the SETPPIFUNC requests. The caller owns the
    // terminal returned and must close it.
    int con = rdl_open("/dev/console", O_WRONLY);
    EXPECT_GE(con, 0);
    int32_t vtno = -1;
    EXPECT_EQ(rdl_ioctl(con, VT_OPENQRY, &vtno), 0);
    uint8_t tio[kTermioSize];
    EXPECT_EQ(rdl_ioctl(con, CON_TCGETA, tio), 0);
    close(con);
    char name[16];
    std::snprintf(name, sizeof name, "/dev/vt%02d", vtno);
    int vt = rdl_open(name, O_RDWR);
    EXPECT_GE(vt, 0);
    EXPECT_EQ(rdl_ioctl_int(vt, KDSKBMODE, 0), 0);
    // Only the listed bits are cleared and the others are carried over from the console's
    // settings: input flags ffff become e40b, in which IXON is still set, and local flags 00ff
    // become 0080.
    put_le16(tio, le16(tio) &
                      ~(IGNPAR | ISTRIP | INPCK | INLCR | IGNCR | ICRNL | IUCLC | IXANY | IXOFF));
    put_le16(tio + 2, le16(tio + 2) & ~OPOST);
    put_le16(tio + 4, (le16(tio + 4) | CS8) & ~PARENB);
    put_le16(tio + 6, le16(tio + 6) & ~(ISIG | ICANON | XCASE | ECHO | ECHOE | ECHOK | ECHONL));
    // With 1 and 0 a read returns as soon as one byte is there. The values read from the console
    // were 6 and 7.
    tio[kTermioCcOffset + VMIN_INDEX] = 1;
    tio[kTermioCcOffset + VTIME_INDEX] = 0;
    EXPECT_EQ(rdl_ioctl(vt, CON_TCSETAW, tio), 0);
    EXPECT_EQ(rdl_ioctl_int(vt, VT_ACTIVATE, vtno), 0);
    EXPECT_EQ(rdl_ioctl_int(vt, VT_WAITACTIVE, vtno), 0);
    int contype = rdl_ioctl_int(vt, KDCONTYPE, 0);
    dev_t rdev = 0;
    EXPECT_EQ(rdl_fstat_rdev(vt, &rdev), 0);
    EXPECT_EQ(minor(rdev), static_cast<unsigned>(vtno));
    // The first 8 bytes go in as two process ids, the last 8 come back as mc_id and mc_data. Both
    // console records below must carry that answer, so this call has to come before they are
    // built.
    uint8_t mc[16] = {};
    put_le32(mc, static_cast<uint32_t>(getpid()));
    put_le32(mc + 4, kV86pid);
    EXPECT_EQ(rdl_ioctl(vt, MULT_CON_INIT, mc), 0);
    uint8_t info[8];
    EXPECT_EQ(rdl_ioctl(vt, KDDISPINFO, info), 0);
    uint8_t desc[12];
    int got = 0;
    // The 12 bytes are copied unchanged into all three SETPPIFUNC requests, so they must be
    // fetched first.
    EXPECT_EQ(rdl_str_ioctl(vt, GETPPIFUNC, -1, desc, 0, sizeof desc, &got), 0);
    EXPECT_EQ(got, 12);
    // The display record has the console type at 0, display type at 2, monitor at 4 and the
    // MULT_CON_INIT answer at 8. The keyboard record has the same answer at 24, besides fixed
    // values at 12 and 20. Bytes not set must stay zero; the display's last word, for one, is
    // checked.
    std::vector<uint8_t> disp(20, 0), key(32, 0);
    put_le16(&disp[0], static_cast<unsigned>(contype));
    put_le16(&disp[2], le32(info));
    put_le16(&disp[4], le32(info + 4));
    std::memcpy(&disp[8], mc + 8, 8);
    put_le16(&key[0], static_cast<unsigned>(contype));
    put_le32(&key[12], 4);
    key[20] = 1;
    std::memcpy(&key[24], mc + 8, 8);
    std::vector<uint8_t> r = ppi_request(0, disp, desc);
    EXPECT_EQ(rdl_ioctl(rig.screen, SETPPIFUNC, r.data()), 0);
    r = ppi_request(0x20002, key, desc);
    EXPECT_EQ(rdl_ioctl(rig.kbd, SETPPIFUNC, r.data()), 0);
    r = ppi_request(0, {}, desc);
    EXPECT_EQ(rdl_ioctl(rig.mouse, SETPPIFUNC, r.data()), 0);
    EXPECT_EQ(rdl_ioctl_int(rig.kbd, PPI_ENABLE, 0), 0);
    uint8_t hot[2] = {0x10, 0x20};  // Alt, the D key
    EXPECT_EQ(rdl_str_ioctl(vt, SETZOOM, -1, hot, 2, 2, &got), 0);
    uint8_t mode[kVtModeSize];
    EXPECT_EQ(rdl_ioctl(vt, VT_GETMODE, mode), 0);
    // Byte 0 is the mode and byte 1 waitv; the release, acquire and third signal follow as 16-bit
    // values at 2, 4 and 6. The first two must be signals that block_vt_signals() blocks.
    uint8_t pmode[kVtModeSize] = {VT_PROCESS, 0};
    put_le16(pmode + 2, SIGUSR1);
    put_le16(pmode + 4, SIGUSR2);
    put_le16(pmode + 6, SIGTERM);
    EXPECT_EQ(rdl_ioctl(vt, VT_SETMODE, pmode), 0);
    EXPECT_EQ(rdl_ioctl_int(vt, KDSETMODE, 1), 0);
    // Filled with ff so that a call that succeeds without writing an answer reads as 65535 and
    // fails the check against vtno.
    uint8_t st[kVtStatSize] = {0xff, 0xff};
    EXPECT_EQ(rdl_ioctl(vt, VT_GETSTATE, st), 0);
    EXPECT_EQ(le16(st), static_cast<unsigned>(vtno));
    // Active at once: the screen is taken now.
    EXPECT_EQ(rdl_ioctl_int(vt, VT_RELDISP, 2), 0);
    int32_t leds = -1;
    EXPECT_EQ(rdl_ioctl(vt, KDGETLED, &leds), 0);
    EXPECT_EQ(rdl_ioctl_int(rig.screen, MIOC_ACQUIRE, 0), 0);
    int32_t dos = -1;
    EXPECT_EQ(rdl_ioctl(rig.kbd, KBLEDQUERY, &dos), 0);
    // Carries DOS's Caps Lock over to the terminal. The test has set "leds 1" before, so bit 0 is
    // on and the log shows KDSETLED 4.
    EXPECT_EQ(rdl_ioctl_int(vt, KDSETLED, dos & 1 ? CON_LED_CAP : 0), 0);
    uint32_t v86[5] = {6, kV86pid, 8, 0, 0};
    rdl_sysi86(81, v86);
    return vt;
}

// The exact log of zoom_by_hand(), in order, with PID standing for this process's id. It assumes
// terminal 2 is the free one and v86 process 4242. Long entries are split into adjacent literals,
// so a comma lost between two entries would join them into one. Closing /dev/console adds no line.
const char* const kZoomLog[] = {
    "console OPEN",
    "console IOCTL 0x5600 arg=0 len=0 VT_OPENQRY -> 0 vt=2",
    "console IOCTL 0x5401 arg=0 len=0 TCGETA -> 0 iflag=ffff oflag=0001 cflag=00bf lflag=00ff "
    "line=1 vmin=6 vtime=7",
    "vt02 OPEN pid=PID",
    "vt02 IOCTL 0x4b06 arg=0 len=0 KDSKBMODE 0 -> 0",
    "vt02 IOCTL 0x5407 arg=0 len=17 TCSETAW iflag=e40b oflag=0000 cflag=00bf lflag=0080 line=1 "
    "vmin=1 vtime=0 -> 0",
    "vt02 IOCTL 0x5606 arg=2 len=0 VT_ACTIVATE 2 -> 0",
    "vt02 IOCTL 0x5607 arg=2 len=0 VT_WAITACTIVE 2 -> 0",
    "vt02 IOCTL 0x4b3e arg=0 len=0 KDCONTYPE -> 1",
    "vt02 FSTAT -> 2",
    "vt02 IOCTL 0x4d23 arg=0 len=16 MULT_CON_INIT id1=PID id2=4242 -> 0 mc_id=4d430002 "
    "mc_data=da7a02",
    "vt02 IOCTL 0x77730001 arg=0 len=0 KDDISPINFO -> 0 disp=5 mon=3",
    "vt02 STR 0xaf0a len=0 GETPPIFUNC -> 0 50504931010002000df0ad0b",
    "screen IOCTL 0xaf20 arg=0 len=48 SETPPIFUNC pid=4242 kind=0 record=20 contype=1 disp=5 mon=3 "
    "mc_id=4d430002 mc_data=da7a02 -> 0",
    "kbd IOCTL 0xaf20 arg=0 len=60 SETPPIFUNC pid=4242 kind=20002 record=32 contype=1 "
    "mc_id=4d430002 "
    "mc_data=da7a02 -> 0",
    "mouse IOCTL 0xaf20 arg=0 len=28 SETPPIFUNC pid=4242 kind=0 record=0 -> 0",
    "kbd IOCTL 0xaf1c arg=0 len=0 PPI_ENABLE 0 -> 0",
    "vt02 STR 0xaf1e len=2 SETZOOM mods=10 scan=20 -> 0",
    "vt02 IOCTL 0x5601 arg=0 len=0 VT_GETMODE -> 0 mode=0 waitv=0 rel=0 acq=0 fr=0",
    "vt02 IOCTL 0x5602 arg=0 len=8 VT_SETMODE mode=1 waitv=0 rel=10 acq=12 fr=15 -> 0",
    "vt02 IOCTL 0x4b0a arg=1 len=0 KDSETMODE 1 -> 0",
    "vt02 IOCTL 0x5603 arg=0 len=6 VT_GETSTATE -> 0 active=2 signal=0 state=0006",
    "vt02 IOCTL 0x5605 arg=2 len=0 VT_RELDISP 2 -> 0",
    "vt02 IOCTL 0x4b31 arg=0 len=0 KDGETLED -> 0 0",
    "screen IOCTL 0xaf15 arg=0 len=0 MIOC_ACQUIRE -> 0",
    "kbd IOCTL 0xaf14 arg=0 len=0 KBLEDQUERY -> 0 1",
    "vt02 IOCTL 0x4b32 arg=4 len=0 KDSETLED 4 -> 0",
    "v86 OPEN",
    "v86 cmd=6 args=4242,8,0,0",
};

std::vector<std::string> with_pid(const char* const* lines, size_t n) {
    std::vector<std::string> v;
    for (size_t i = 0; i < n; i++) {
        std::string s = lines[i];
        // Replaces each "PID" in turn. The loop ends because the number put in holds only digits
        // and can't match again.
        for (size_t at; (at = s.find("PID")) != std::string::npos;) s.replace(at, 3, kPid);
        v.push_back(s);
    }
    return v;
}

// Drops the start-up lines first, since the log is then compared whole: an extra, missing or
// swapped line fails the test. After the zoom and again after the unzoom, the "console" command is
// used to check the simulator's state as well as its log.
TEST(SimZoom, ZoomByHandLogsEveryControlInOrderAndLeavesTheConsoleZoomed) {
    Rig rig;
    ASSERT_TRUE(rig.ready());
    rig.log();
    EXPECT_EQ(rig.ask("leds 1"), "ok 1");  // DOS's Caps Lock
    int vt = zoom_by_hand(rig);
    EXPECT_EQ(rig.log(), with_pid(kZoomLog, sizeof kZoomLog / sizeof *kZoomLog));
    std::string state = rig.ask("console");
    EXPECT_NE(
        state.find(
            "ok active=2 pending=0 leds=4 dosleds=1 ppi=on switched=screen,kbd,mouse, held=yes "
            "setzoom=vt02,10,20 | vt01 "),
        std::string::npos)
        << state;
    EXPECT_NE(state.find(
                  "| vt02 opens=1 mode=process rel=10 acq=12 fr=15 kb=0 kd=1 iflag=e40b oflag=0000 "
                  "cflag=00bf lflag=0080 vmin=1 vtime=0 holder=" +
                  kPid),
              std::string::npos)
        << state;
    // Unzoom: the screen back, the PPI off, the console as it was, the
    // terminal closed (seen before the v86 request that follows it), the
    // mouse disconnected.
    EXPECT_EQ(rdl_ioctl_int(rig.screen, MIOC_RELEASE, 0), 0);
    EXPECT_EQ(rdl_ioctl_int(rig.kbd, PPI_DISABLE, 0), 0);
    EXPECT_EQ(rdl_ioctl_int(vt, KDSETLED, 0), 0);
    EXPECT_EQ(rdl_ioctl_int(vt, KDSETMODE, 0), 0);
    uint8_t automatic[kVtModeSize] = {};
    EXPECT_EQ(rdl_ioctl(vt, VT_SETMODE, automatic), 0);
    close(vt);
    // This goes over the connection the zoom opened, so no second "v86 OPEN" is expected in the
    // log.
    uint32_t v86[5] = {17, kV86pid, 8, 0, 0};
    rdl_sysi86(81, v86);
    EXPECT_EQ(rdl_ioctl_int(rig.mouse, PPI_DISCONNECT, 0), 0);
    EXPECT_EQ(rig.log(),
              (std::vector<std::string>{
                  "screen IOCTL 0xaf16 arg=0 len=0 MIOC_RELEASE -> 0",
                  "kbd IOCTL 0xaf1d arg=0 len=0 PPI_DISABLE 0 -> 0",
                  "vt02 IOCTL 0x4b32 arg=0 len=0 KDSETLED 0 -> 0",
                  "vt02 IOCTL 0x4b0a arg=0 len=0 KDSETMODE 0 -> 0",
                  "vt02 IOCTL 0x5602 arg=0 len=8 VT_SETMODE mode=0 waitv=0 rel=0 acq=0 fr=0 -> 0",
                  "vt02 CLOSE",
                  "v86 cmd=17 args=4242,8,0,0",
                  "mouse IOCTL 0xaf21 arg=0 len=0 PPI_DISCONNECT -> 0",
              }));
    state = rig.ask("console");
    // rfind with position 0 tests for a prefix. DOS's own lights stay at 1, since the unzoom only
    // resets the terminal's.
    EXPECT_EQ(
        state.rfind(
            "ok active=1 pending=0 leds=0 dosleds=1 ppi=off switched= held=no setzoom=none | vt01 ",
            0),
        0u)
        << state;
    EXPECT_EQ(state.find("vt02"), std::string::npos) << state;
}

// A v86 connection of our own, whose requests can be sent without waiting.
int raw_v86() {
    // A SOCK_SEQPACKET socket keeps message bounds, so one send is one whole request and one recv
    // one whole answer.
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un sa = {};
    sa.sun_family = AF_UNIX;
    std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s/v86", rdl_devdir());
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return -1;
    return fd;
}

// The data is five 32-bit words, the command and four arguments. The arguments are left zero, so
// command 17 is logged as "v86 cmd=17 args=0,0,0,0".
bool send_v86(int fd, uint32_t cmd) {
    RdlFrame f;
    f.kind = RDL_REQUEST;
    f.op = RDL_OP_V86;
    f.has_dat = true;
    f.dat.assign(20, 0);
    put_le32(f.dat.data(), cmd);
    std::vector<uint8_t> b = rdl_encode(f);
    return send(fd, b.data(), b.size(), 0) == static_cast<ssize_t>(b.size());
}

// The content of the answer isn't looked at; any message counts. It is read so that the next call
// waits for the next answer, and a closed connection gives false.
bool v86_answered(int fd) {
    uint8_t buf[256];
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 5000) == 1 && recv(fd, buf, sizeof buf, 0) > 0;
}

// Builds the awkward case on purpose: the simulator is stopped while both the close and the
// request are queued, then wakes to find them together. The log must still show the close first,
// the order in which they were done.
TEST(SimZoom, TerminalClosedBeforeARequestIsLoggedBeforeIt) {
    Rig rig;
    ASSERT_TRUE(rig.ready());
    int v86 = raw_v86();
    ASSERT_GE(v86, 0);
    ASSERT_TRUE(send_v86(v86, 0));
    ASSERT_TRUE(v86_answered(v86));  // served ahead of the terminal from now on
    int vt = rdl_open("/dev/vt02", O_RDWR);
    EXPECT_EQ(rdl_ioctl_int(vt, KDSETMODE, 1), 0);
    rig.log();
    // Both wait for the simulator at once, the request's connection first.
    kill(rig.pid(), SIGSTOP);
    close(vt);
    ASSERT_TRUE(send_v86(v86, 17));
    kill(rig.pid(), SIGCONT);
    ASSERT_TRUE(v86_answered(v86));
    EXPECT_EQ(rig.log(), (std::vector<std::string>{"vt02 CLOSE", "v86 cmd=17 args=0,0,0,0"}));
    close(v86);
}

// A terminal in process-controlled mode (signals 10, 12, 15), made active.
int hold_terminal(int n) {
    // The calling process becomes the terminal's holder and gets its signals. Returning from
    // VT_WAITACTIVE means the terminal is active; by then the acquire signal may be pending, and a
    // test that later waits for SIGUSR2 must take it first.
    char name[16];
    std::snprintf(name, sizeof name, "/dev/vt%02d", n);
    int vt = rdl_open(name, O_RDWR);
    EXPECT_GE(vt, 0);
    uint8_t pmode[kVtModeSize] = {VT_PROCESS, 0};
    put_le16(pmode + 2, SIGUSR1);
    put_le16(pmode + 4, SIGUSR2);
    put_le16(pmode + 6, SIGTERM);
    EXPECT_EQ(rdl_ioctl(vt, VT_SETMODE, pmode), 0);
    EXPECT_EQ(rdl_ioctl_int(vt, VT_ACTIVATE, n), 0);
    EXPECT_EQ(rdl_ioctl_int(vt, VT_WAITACTIVE, n), 0);
    return vt;
}

bool has_line(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

// The active strings end in a space so that "active=1" can't also match a number such as 10. Each
// case has a rig of its own, so the first switch doesn't affect the second.
TEST(SimZoom, UserSwitchAsksTheHolderToReleaseAndGoesAheadOnlyWhenAllowed) {
    struct Case {
        const char* what;
        int answer;
        const char* reply;
        const char* active;
    } cases[] = {
        {"allowed", 1, "ok active=1", "ok active=1 "},
        {"refused", 0, "error refused active=2", "ok active=2 "},
    };
    for (const Case& k : cases) {
        Rig rig;
        ASSERT_TRUE(rig.ready()) << k.what;
        int vt = hold_terminal(2);
        take_signal(SIGUSR2, nullptr, 0);  // the acquisition of terminal 2
        rig.log();
        // Sent with say(), because the reply comes only after the VT_RELDISP below. ask() would
        // sit waiting for an answer that this same thread has yet to allow.
        rig.say("vt 1");
        pid_t from = 0;
        EXPECT_EQ(take_signal(SIGUSR1, &from), SIGUSR1) << k.what;
        EXPECT_EQ(from, rig.pid()) << k.what;
        // The switch waits for the answer; the simulator still serves.
        EXPECT_EQ(rdl_ioctl_int(vt, VT_RELDISP, k.answer), 0) << k.what;
        EXPECT_EQ(rig.answer(), k.reply) << k.what;
        EXPECT_EQ(rig.ask("console").rfind(k.active, 0), 0u) << k.what;
        std::vector<std::string> log = rig.log();
        EXPECT_TRUE(has_line(log, "vt02 signal 10 (release) to pid " + kPid)) << k.what;
        EXPECT_TRUE(has_line(log, "vt02 IOCTL 0x5605 arg=" + std::to_string(k.answer) +
                                      " len=0 VT_RELDISP " + std::to_string(k.answer) + " -> 0"))
            << k.what;
        close(vt);
    }
}

TEST(SimZoom, SwitchingBackSendsTheAcquireSignalToTheHolder) {
    Rig rig;
    ASSERT_TRUE(rig.ready());
    int vt = hold_terminal(2);
    pid_t from = 0;
    // The first acquire signal must be taken here. Left pending, it would satisfy the later wait
    // for SIGUSR2 even if switching back sent nothing.
    EXPECT_EQ(take_signal(SIGUSR2, &from), SIGUSR2);
    rig.say("vt 1");
    EXPECT_EQ(take_signal(SIGUSR1, nullptr), SIGUSR1);
    EXPECT_EQ(rdl_ioctl_int(vt, VT_RELDISP, 1), 0);
    EXPECT_EQ(rig.answer(), "ok active=1");
    rig.log();
    EXPECT_EQ(rig.ask("vt 2"), "ok active=2");  // terminal 1 lets go at once
    EXPECT_EQ(take_signal(SIGUSR2, &from), SIGUSR2);
    EXPECT_EQ(from, rig.pid());
    EXPECT_EQ(rdl_ioctl_int(vt, VT_RELDISP, 2), 0);
    EXPECT_EQ(rig.log(), (std::vector<std::string>{
                             "user switch to vt2", "vt02 signal 12 (acquire) to pid " + kPid,
                             "vt02 IOCTL 0x5605 arg=2 len=0 VT_RELDISP 2 -> 0"}));
    close(vt);
}

TEST(SimZoom, WaitActiveIsAnsweredWhenItsTerminalBecomesActive) {
    Rig rig;
    ASSERT_TRUE(rig.ready());
    int vt = hold_terminal(2);
    rig.log();
    // The wait blocks its caller, so it is made in a child. The child leaves by _exit so that it
    // doesn't run the parent's Rig destructor and shut the simulator down.
    pid_t waiter = fork();
    if (waiter == 0) {
        int fd = rdl_open("/dev/vt03", O_RDWR);
        _exit(fd >= 0 && rdl_ioctl_int(fd, VT_WAITACTIVE, 3) == 0 ? 0 : 1);
    }
    std::vector<std::string> log;
    // Each rig.log() call empties the log, so the lines are gathered across tries. Seeing "waits"
    // proves the request reached the simulator before the switch is asked for.
    EXPECT_TRUE(xh::eventually(5000, [&] {
        for (const std::string& l : rig.log()) log.push_back(l);
        return has_line(log, "vt03 IOCTL 0x5607 arg=3 len=0 VT_WAITACTIVE 3 waits");
    }));
    rig.say("vt 3");
    EXPECT_EQ(take_signal(SIGUSR1, nullptr), SIGUSR1);
    int st = -1;
    // With WNOHANG, 0 means the child is still running: asking for the switch isn't enough, the
    // holder has to release first.
    EXPECT_EQ(waitpid(waiter, &st, WNOHANG), 0);  // still waiting
    EXPECT_EQ(rdl_ioctl_int(vt, VT_RELDISP, 1), 0);
    EXPECT_EQ(rig.answer(), "ok active=3");
    EXPECT_EQ(waitpid(waiter, &st, 0), waiter);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    EXPECT_TRUE(has_line(rig.log(), "vt03 IOCTL 0x5607 arg=3 len=0 VT_WAITACTIVE 3 -> 0"));
    close(vt);
}

TEST(SimZoom, ReleaseWithNoLiveHolderIsRefusedAndTheSwitchGoesAhead) {
    Rig rig;
    ASSERT_TRUE(rig.ready());
    // The holder sets the mode and dies; a child of it keeps the terminal open.
    int pids[2];
    ASSERT_EQ(pipe(pids), 0);
    // The holder passes on its child's id through the pipe before it exits, so the read after
    // waitpid finds it there. Reaping the holder matters: until then its process id would still
    // exist as a zombie and could still be signalled.
    pid_t holder = fork();
    if (holder == 0) {
        int fd = hold_terminal(2);
        pid_t g = fork();
        if (g == 0) {
            pause();
            _exit(0);
        }
        (void)fd;
        _exit(write(pids[1], &g, sizeof g) == sizeof g ? 0 : 1);
    }
    int st = -1;
    ASSERT_EQ(waitpid(holder, &st, 0), holder);
    pid_t keeper = 0;
    ASSERT_EQ(read(pids[0], &keeper, sizeof keeper), static_cast<ssize_t>(sizeof keeper));
    close(pids[0]);
    close(pids[1]);
    rig.log();
    EXPECT_EQ(rig.ask("vt 1"), "ok active=1");
    std::vector<std::string> log = rig.log();
    EXPECT_TRUE(has_line(log, "vt02 signal 10 (release) refused: no live holder"))
        << rig.ask("console");
    // The terminal is still open through the keeper, but its mode has gone back to auto, as no
    // process is left to answer for it.
    std::string state = rig.ask("console");
    EXPECT_NE(state.find("| vt02 opens=1 mode=auto"), std::string::npos) << state;
    // The keeper would otherwise pause forever, holding the terminal and the other descriptors it
    // inherited.
    kill(keeper, SIGKILL);
}

TEST(SimZoom, FailMakesTheNextControlFailOrEveryOneUntilOff) {
    Rig rig;
    ASSERT_TRUE(rig.ready());
    int vt = hold_terminal(2);
    const uint8_t* desc = nullptr;
    uint8_t d[12];
    int got = 0;
    // Fetched before any fault is set. The mouse request built from it carries no console record,
    // so it is accepted here without a MULT_CON_INIT.
    ASSERT_EQ(rdl_str_ioctl(vt, GETPPIFUNC, -1, d, 0, sizeof d, &got), 0);
    desc = d;
    std::vector<uint8_t> mouse_req = ppi_request(0, {}, desc);
    struct Case {
        const char* name;
        std::function<int()> call;
    } cases[] = {
        {"PPI_ENABLE", [&] { return rdl_ioctl_int(rig.kbd, PPI_ENABLE, 0); }},
        {"PPI_DISABLE", [&] { return rdl_ioctl_int(rig.kbd, PPI_DISABLE, 0); }},
        {"MIOC_ACQUIRE", [&] { return rdl_ioctl_int(rig.screen, MIOC_ACQUIRE, 0); }},
        {"MIOC_RELEASE", [&] { return rdl_ioctl_int(rig.screen, MIOC_RELEASE, 0); }},
        {"KBLEDQUERY",
         [&] {
             int32_t l;
             return rdl_ioctl(rig.kbd, KBLEDQUERY, &l);
         }},
        {"PPI_DISCONNECT", [&] { return rdl_ioctl_int(rig.mouse, PPI_DISCONNECT, 0); }},
        {"SETPPIFUNC", [&] { return rdl_ioctl(rig.mouse, SETPPIFUNC, mouse_req.data()); }},
        {"GETPPIFUNC", [&] { return rdl_str_ioctl(vt, GETPPIFUNC, -1, d, 0, sizeof d, &got); }},
        {"SETZOOM",
         [&] {
             uint8_t h[2] = {1, 2};
             return rdl_str_ioctl(vt, SETZOOM, -1, h, 2, 2, &got);
         }},
        {"VT_SETMODE",
         [&] {
             uint8_t m[kVtModeSize] = {};
             return rdl_ioctl(vt, VT_SETMODE, m);
         }},
    };
    // Each control is called twice: the first call must fail with the errno asked for, the second
    // must succeed, which shows the fault was used up. VT_SETMODE comes last and puts the terminal
    // back in automatic mode.
    for (const Case& k : cases) {
        EXPECT_EQ(rig.ask(std::string("fail ") + k.name + " EBUSY"), "ok") << k.name;
        // Cleared so that EBUSY left over from the case before can't pass for this one's.
        errno = 0;
        EXPECT_EQ(k.call(), -1) << k.name;
        EXPECT_EQ(errno, EBUSY) << k.name;
        EXPECT_EQ(k.call(), 0) << k.name << " fails only once";
    }
    std::vector<std::string> log = rig.log();
    EXPECT_TRUE(has_line(log, "screen IOCTL 0xaf16 arg=0 len=0 MIOC_RELEASE -> -1 EBUSY"))
        << log.size();
    EXPECT_TRUE(has_line(log, "screen IOCTL 0xaf16 arg=0 len=0 MIOC_RELEASE -> 0"));
    EXPECT_EQ(rig.ask("fail MIOC_RELEASE always"), "ok");
    // With no errno named, the fault is EIO, and "always" keeps it in force until "fail off".
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(rdl_ioctl_int(rig.screen, MIOC_RELEASE, 0), -1) << i;
        EXPECT_EQ(errno, EIO) << i;
    }
    EXPECT_EQ(rig.ask("fail off"), "ok");
    EXPECT_EQ(rdl_ioctl_int(rig.screen, MIOC_RELEASE, 0), 0);
    for (const char* bad :
         {"fail NOSUCH", "fail MIOC_RELEASE EWHAT", "fail MIOC_RELEASE EIO sometimes"})
        EXPECT_EQ(rig.ask(bad).rfind("error usage", 0), 0u) << bad;
    close(vt);
}

TEST(SimZoom, HotKeySignalsValoOnlyOnceSetzoomWasGivenAndUnzoomAlways) {
    Rig rig;
    ASSERT_TRUE(rig.ready());
    EXPECT_EQ(rig.ask("hotkey"), "error no SETZOOM");
    // A passing check uses up the whole wait, hence 200 ms here and not the default 5 seconds.
    EXPECT_FALSE(rig.zoom_signalled(200));
    EXPECT_EQ(rig.ask("unzoom"), "ok");
    EXPECT_TRUE(rig.zoom_signalled());
    int vt = rdl_open("/dev/vt02", O_RDWR);
    uint8_t hot[2] = {0x14, 0x2d};
    int got = 0;
    ASSERT_EQ(rdl_str_ioctl(vt, SETZOOM, -1, hot, 2, 2, &got), 0);
    rig.log();
    EXPECT_EQ(rig.ask("hotkey"), "ok");
    EXPECT_TRUE(rig.zoom_signalled());
    std::vector<std::string> log = rig.log();
    ASSERT_EQ(log.size(), 1u);
    // Only the start is compared, because the line ends with the driver's process id, which the
    // test doesn't know. The bytes 0x14 and 0x2d given above appear as mods=14 scan=2d.
    EXPECT_EQ(log[0].rfind("hotkey mods=14 scan=2d on vt02: zoom signal to pid ", 0), 0u) << log[0];
    // Closing the zoom terminal forgets its hot key.
    close(vt);
    EXPECT_TRUE(xh::eventually(5000, [&] { return rig.ask("hotkey") == "error no SETZOOM"; }));
    // valo's own zoom signal to the emulator.
    rig.log();
    kill(rig.pid(), RONDEL_ZOOM_SIGNAL);
    std::vector<std::string> seen;
    EXPECT_TRUE(xh::eventually(5000, [&] {
        for (const std::string& l : rig.log()) seen.push_back(l);
        return has_line(seen, "zoom signal received from " + kPid);
    }));
}

}  // namespace
