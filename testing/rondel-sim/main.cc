// rondel-sim: a simulated Rondel emulator for one DOS session. It owns the
// session's video memory and devices, starts valo the way the emulator does
// and answers its requests; a test or a person drives it with line commands
// on standard input, one answer line each.
//
// Interface of the simulated console (what a zoom meets):
// - sockets "console" and "vt01".."vt08" in the device directory
//   (RONDEL_DEVDIR), reached by rdl_open("/dev/console") and "/dev/vtNN";
//   each connection is one open of that terminal. Terminal 1 is X's and
//   active at start; VT_OPENQRY names the lowest terminal from 2 that no one
//   has open. A terminal is a stream (I_STR takes GETPPIFUNC and SETZOOM);
//   its fstat minor number is its number; KDCONTYPE's result is 1;
//   MULT_CON_INIT gives mc_id 0x4d4300NN and mc_data 0xda7aNN on terminal
//   NN; KDDISPINFO gives the --console type and monitor 0 (mono, herc),
//   1 (cga), 2 (ega) or 3 (vga); GETPPIFUNC gives the 12 bytes
//   50 50 49 31 01 00 02 00 0d f0 ad 0b, which SETPPIFUNC must carry back.
// - the holder of a terminal is the process (SO_PEERCRED) whose connection
//   set VT_PROCESS; its release and acquire signals go to it by kill().
// - every control on the console, its terminals and the display, keyboard
//   and mouse devices is logged, one line each, in the order received:
//     DEV IOCTL 0xCODE arg=N len=N NAME [ARG|RECORD] -> RESULT [ERRNO|RECORD]
//     DEV STR 0xCODE len=N NAME [RECORD] -> RESULT [RECORD]
//   DEV is console, vt01..vt08, screen, kbd or mouse; also "vtNN OPEN
//   pid=P", "vtNN CLOSE", "vtNN FSTAT -> N", "v86 cmd=C args=A,B,C,D". A
//   VT_WAITACTIVE that has to wait logs "... VT_WAITACTIVE N waits", and
//   its answer once the terminal is active.
// - signals: "vtNN signal S (release|acquire) to pid P", or "... refused: no
//   live holder" (the terminal then switches automatically); valo's zoom
//   signal to us: "zoom signal received from P"; ours to valo: "hotkey
//   mods=MM scan=SS on vtNN: zoom signal to pid P", "unzoom: zoom signal to
//   pid P".
// - commands: vt N, hotkey, unzoom, leds [N], fail NAME [ERRNO] [always],
//   fail off, console (see --help).
#include <errno.h>
#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "keyboard.h"
#include "le_bytes.h"
#include "record_page.h"
#include "rondel.h"
#include "screenshot.h"
#include "video.h"
#include "wire.h"
#include "zoomdev.h"

namespace {

const char kHelp[] =
    "usage: rondel-sim [options]\n"
    "Simulates the Rondel emulator for one DOS session and starts valo on it.\n"
    "\n"
    "options:\n"
    "  --adapter NAME    mono, cga, ega, vga (default) or herc\n"
    "  --no-mouse        the session has no mouse (valo gets mouse descriptor -1)\n"
    "  --devno N         low byte of the devices' device number (default 5)\n"
    "  --v86pid N        the VM86 process id passed to valo (default: our pid)\n"
    "  --no-save         no save area (save-area id -1)\n"
    "  --screen-addr HEX attach address of the screen memory (default 8000000)\n"
    "  --codepage N      the session's code page (default 850)\n"
    "  --echo            run a tiny DOS prompt that echoes typed keys\n"
    "  --valo PATH       the program to start (default: valo beside rondel-sim)\n"
    "  --args \"WORDS\"    start it with these words instead of the eleven arguments;\n"
    "                    %screen %kbd %mouse %shmid %saveid %pid %v86pid stand for ours\n"
    "  --log FILE        also append every request to FILE\n"
    "  --console TYPE    the console's display type: mono, herc, cga, ega, vga\n"
    "                    (default), or none for a console that answers neither\n"
    "                    KDDISPTYPE nor KDDISPINFO; valo opens it as /dev/console\n"
    "                    and its terminals as /dev/vt01../dev/vt08 (terminal 1 is\n"
    "                    the one X runs on); each control is logged as\n"
    "                    \"DEV IOCTL 0xCODE arg=N len=N NAME ... -> RESULT ...\"\n"
    "  --help            this text\n"
    "\n"
    "commands on standard input (each answers one line, \"ok ...\" or \"error ...\"; a\n"
    "command that waits holds back the ones after it, and the end of input ends the\n"
    "simulation once every command is answered):\n"
    "  text ROW COL ATTR STRING   write STRING with attribute ATTR (hex) at ROW,COL\n"
    "  cls [ATTR]                 clear the text screen\n"
    "  cursor ROW COL             move the cursor\n"
    "  scroll N                   scroll the text up N rows (down when negative)\n"
    "  sample                     draw a sample screen: colours, box lines and accented\n"
    "                             code-page letters (with --echo, the prompt goes below)\n"
    "  gfx KIND [PAGE]            draw a graphics test pattern: cga320, cga640 or herc\n"
    "                             (PAGE 0 or 1): pixel x,y has value (x / band + y / band)\n"
    "                             modulo the values, with 4 bands of lines and 4 (cga320)\n"
    "                             or 10 bands of columns; scan line 1 has the top value\n"
    "                             (the mode register chooses how it shows: set mode 0x0a\n"
    "                             for cga320, 0x1a for cga640, 0x02 or 0x82 for herc)\n"
    "  poke OFFSET HEXBYTES       write bytes at OFFSET (hex) of the screen segment\n"
    "  set FIELD VALUE            set a register: mode colsel seq1 grx_misc codepage start\n"
    "                             cursor_start cursor_end cursor_addr columns rows crtcN paletteN\n"
    "  reads short|fail N         make the next N record reads short or failing\n"
    "  update [wait]              post an update message; with wait, the record carries\n"
    "                             VM86WAIT and the answer comes once valo releases it\n"
    "  screen                     the visible text, rows joined by '|'\n"
    "  screenshot FILE            write valo's window on $DISPLAY to FILE (binary PPM);\n"
    "                             answers its size, WIDTHxHEIGHT\n"
    "  keys                       hex of the scancodes received since last asked\n"
    "  mouse                      hex of the mouse packet bytes since last asked\n"
    "  leds [N]                   the DOS lock state (1 caps, 2 num, 4 scroll), which\n"
    "                             KBLEDQUERY reports; with N, set it first\n"
    "  vt N [SECONDS]             the user switches the console to terminal N: a\n"
    "                             process-controlled terminal's holder gets its release\n"
    "                             signal and the answer waits for its VT_RELDISP:\n"
    "                             \"ok active=N\", \"error refused active=M\", or \"error\n"
    "                             timeout\" (the switch still waits)\n"
    "  hotkey                     the zoom hot key on the zoom terminal: valo gets the\n"
    "                             zoom signal once SETZOOM was given (else \"error no\n"
    "                             SETZOOM\")\n"
    "  unzoom                     send valo the zoom signal\n"
    "  fail NAME [ERRNO] [always] the next NAME control on the console, a terminal or\n"
    "                             the display, keyboard or mouse device (VT_SETMODE,\n"
    "                             TCSETAW, MIOC_RELEASE, SETPPIFUNC, KBLEDQUERY, ...)\n"
    "                             fails with ERRNO (name or number, default EIO); with\n"
    "                             always, every one until \"fail off\"\n"
    "  fail off                   no more failures\n"
    "  console                    the console's state: active terminal, DOS and console\n"
    "                             LEDs, the devices' zoom state, then per open terminal\n"
    "                             its modes, termio flags and holder\n"
    "  log                        the requests received since last asked, joined by ';'\n"
    "  segments                   whether the screen and save segments still exist\n"
    "  wait-ready [SECONDS]       wait until valo reports ready (v86 request 6)\n"
    "  hangup                     close the display and keyboard streams under valo\n"
    "  kill SIGNAL                send valo a signal (number or name)\n"
    "  wait-exit [SECONDS]        wait for valo to end: its status, whether its SIGTERM\n"
    "                             reached us, and the segments' state\n"
    "  quit                       end valo and the simulation\n";

// The order matters: kRoleName is indexed by role, and device_control treats every role up to
// R_MOUSE as one of the display, keyboard and mouse devices.
enum Role { R_SCREEN, R_KBD, R_MOUSE, R_DSP, R_KBDSTREAM, R_V86, R_CONSOLE, R_VT };
const char* const kRoleName[] = {"screen",    "kbd", "mouse",   "dsp",
                                 "kbdstream", "v86", "console", "vt"};

// One socket to a client. After a hang-up fd is -1 but the entry stays in the list until the main
// loop sweeps it, because the loop matches connections to poll results by index.
struct Conn {
    int fd;
    Role role;
    bool dinit = false;
    // Frames valo has not taken yet: we never block on a send, as valo may
    // be waiting for the reply to a request we would then never read.
    std::deque<std::vector<uint8_t>> out;
    int vt = 0;        // the terminal of an R_VT connection
    int id = 0;        // never reused, unlike the descriptor
    pid_t peer = 0;    // the connecting process
};

// The one command whose answer is still owed. While kind is not NONE no further command line is
// run; the deadline is on the now_ms clock.
struct Waiter {
    enum { NONE, RELEASE, READY, EXIT, SWITCH } kind = NONE;
    long deadline_ms = 0;
};

// The process that set a terminal's process-controlled mode, and its
// connection: its signals go there while both live.
struct Holder {
    // Connection ids start at 1, so 0 means that there is no holder.
    int conn = 0;
    pid_t pid = 0;
};

// A VT_WAITACTIVE answered once its terminal is active.
struct Parked {
    int conn;
    // Kept whole because the late reply has to carry this request's operation and sequence number.
    RdlFrame req;
    std::string line;
};

// The state of the whole simulation, used by nearly every function below. Socket traffic goes from
// the poll loop in main through serve and handle_frame to a handler for the operation, which logs
// with note and replies with send_frame. Commands go from standard input through run_buffered to
// command. Whatever changes the console has to be followed by console_changed, so that signals go
// out and parked calls are answered.
struct Sim {
    Video video;
    Keyboard kbd;
    bool echo = false;
    bool mouse = true;
    bool save = true;
    int devno = 5;
    long v86pid = 0;
    unsigned long screen_addr = 0x8000000, save_addr = 0xa000000;
    std::string valo_path, args_override, log_path;
    std::string devdir;
    std::vector<Conn> conns;
    int listen_dsp = -1, listen_kbd = -1, listen_v86 = -1, listen_console = -1;
    int listen_vt[kConsoleVts + 1] = {};
    Console console;
    Holder holder[kConsoleVts + 1];
    std::vector<Parked> parked;
    int switch_to = 0;          // the `vt` command's terminal while it waits
    ZoomDevices zoom;
    Faults faults;
    int next_conn = 1;
    int screen_shmid = -1, save_shmid = -1;
    // The record page, once valo has asked for it: then the record is built
    // when an update is posted, not when valo reads it.
    int page_shmid = -1;
    RdlRecordPage* page = nullptr;
    pid_t valo_pid = -1;
    int valo_status = -1;
    bool sigterm_from_valo = false;
    // Set by v86 request 6 and not cleared again, so a wait-ready that comes later is answered at
    // once.
    bool ready = false;
    int releases = 0;
    uint32_t counter = 0;
    std::vector<std::string> reqlog;
    Waiter waiter;
    int sigfd = -1;
};

Sim sim;

// Monotonic time, so setting the system clock does not shorten or stretch a deadline.
long now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

void answer(const std::string& s) {
    std::fputs(s.c_str(), stdout);
    std::fputc('\n', stdout);
    // Standard output may be a pipe, and a driver waiting for this line would hang if it stayed in
    // the buffer.
    std::fflush(stdout);
}

// Feeds two readers: the list that the log command empties, and the optional file. The file is
// opened and closed for each line, so it is up to date whenever someone looks at it.
void note(const std::string& s) {
    sim.reqlog.push_back(s);
    if (!sim.log_path.empty()) {
        if (FILE* f = std::fopen(sim.log_path.c_str(), "a")) {
            std::fprintf(f, "%s\n", s.c_str());
            std::fclose(f);
        }
    }
}

std::string hex(const std::vector<uint8_t>& v) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < v.size(); i++) {
        std::snprintf(b, sizeof b, "%s%02x", i ? " " : "", v[i]);
        s += b;
    }
    return s;
}

std::string dev_name(const Conn& c) {
    if (c.role != R_VT) return kRoleName[c.role];
    char b[8];
    std::snprintf(b, sizeof b, "vt%02d", c.vt);
    return b;
}

// Looks up by id because the kernel hands a closed descriptor number to the next connection. The
// pointer is good only until conns grows or shrinks.
Conn* conn_by_id(int id) {
    for (Conn& c : sim.conns)
        if (c.id == id && c.fd >= 0) return &c;
    return nullptr;
}

int listen_at(const std::string& name) {
    // SOCK_SEQPACKET keeps message boundaries, so one recv yields one frame. Close-on-exec keeps
    // the listening sockets out of valo.
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un sa = {};
    sa.sun_family = AF_UNIX;
    std::string path = sim.devdir + "/" + name;
    std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", path.c_str());
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 8) != 0) {
        std::perror(path.c_str());
        std::exit(2);
    }
    return fd;
}

// Sends what is queued on c, oldest first, as far as its socket takes it.
void flush_out(Conn& c) {
    while (c.fd >= 0 && !c.out.empty()) {
        const std::vector<uint8_t>& b = c.out.front();
        if (send(c.fd, b.data(), b.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
            // The frame stays at the front of the queue; the main loop asks for POLLOUT while
            // something is queued and comes back here.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
            if (errno != EPIPE && errno != ECONNRESET) std::perror("rondel-sim: send");
            // The peer is gone, so the queue is dropped. The descriptor is left open: the next
            // recv reports the hang-up, and hung_up then does the closing in one place.
            c.out.clear();
            return;
        }
        c.out.pop_front();
    }
}

void send_frame(Conn& c, const RdlFrame& f) {
    // Goes through the queue even when the socket is idle, so a new frame cannot overtake an older
    // one that is still waiting.
    c.out.push_back(rdl_encode(f));
    flush_out(c);
}

// Copies the operation and sequence number from the request so that the caller can match the
// answer. A null data pointer means a reply without a data part, which differs from an empty one.
void reply(Conn& c, const RdlFrame& req, int result, int err = 0,
           const uint8_t* data = nullptr, size_t n = 0) {
    if (req.kind == RDL_POST && result >= 0) return;  // a post is answered only when it fails
    RdlFrame r;
    r.kind = RDL_REPLY;
    r.op = req.op;
    r.seq = req.seq;
    r.result = result;
    std::snprintf(r.err, sizeof r.err, "%s", rdl_errno_name(err));
    r.has_dat = data != nullptr;
    if (data) r.dat.assign(data, data + n);
    send_frame(c, r);
}

// Writes the record into the page. Changes of a record valo did not take
// (its read came back short or failed) are carried into this one.
void write_page() {
    RdlRecordPage* p = sim.page;
    uint8_t rec[sizeof p->record];
    size_t n = build_record(sim.video, rec);
    uint32_t seq = p->seq.load(std::memory_order_relaxed);
    uint32_t flags = le32(rec);
    // A sequence of 0 means that no record has been written yet, so there is nothing to carry
    // over. Otherwise taken equals the sequence only when the last record was consumed.
    if (seq && p->taken.load() != seq) flags |= le32(p->record) & (0xFFFFu | 0x10000u);
    put_le32(rec, flags);
    p->seq.store(seq + 1, std::memory_order_relaxed);
    // Keeps the odd number ahead of the record's bytes for other processors. Without the fence a
    // reader could see new bytes under the old even number.
    std::atomic_thread_fence(std::memory_order_release);
    std::memcpy(p->record, rec, n);
    p->length = static_cast<uint32_t>(n);
    p->seq.store(seq + 2, std::memory_order_release);
}

// Creates the page on the first request and gives the same segment id to later ones. The id is the
// reply's result, for the caller to attach.
void serve_record_page(Conn& c, const RdlFrame& req) {
    note(dev_name(c) + " RECORD_PAGE");
    if (c.role != R_SCREEN) return reply(c, req, -1, EINVAL);
    if (!sim.page) {
        sim.page_shmid = shmget(IPC_PRIVATE, sizeof(RdlRecordPage), IPC_CREAT | 0600);
        void* at = sim.page_shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(sim.page_shmid, nullptr, 0);
        if (at == reinterpret_cast<void*>(-1)) return reply(c, req, -1, ENOMEM);
        // Constructs the object in the shared memory itself, so that its atomics exist before
        // either side uses them.
        sim.page = new (at) RdlRecordPage();
        // Reads asked to come back short or fail now count in the page.
        sim.page->short_reads = sim.video.short_reads;
        sim.page->failed_reads = sim.video.failed_reads;
        // Cleared after the move, so that a requested short or failed read is not counted in both
        // places.
        sim.video.short_reads = sim.video.failed_reads = 0;
        // The first record is written before the reply goes out, so the caller finds a complete
        // one as soon as it attaches.
        write_page();
    }
    reply(c, req, sim.page_shmid);
}

void post_update() {
    // The record goes in before the messages, so a client woken by one finds the new contents.
    if (sim.page) write_page();
    for (Conn& c : sim.conns) {
        // Only display streams that have passed DINIT are told. The counter rises once per
        // message, so with no such stream it stays put.
        if (c.role != R_DSP || !c.dinit) continue;
        sim.counter++;
        RdlFrame m;
        m.kind = RDL_MESSAGE;
        m.op = RDL_OP_PUTMSG;
        m.has_ctl = m.has_dat = true;
        // The counter goes out low byte first: 258 becomes 02 01 00 00. The same four bytes serve
        // as control and data part.
        for (int i = 0; i < 4; i++) m.ctl.push_back(static_cast<uint8_t>(sim.counter >> (8 * i)));
        m.dat = m.ctl;
        send_frame(c, m);
    }
}

void serve_read(Conn& c, const RdlFrame& req) {
    uint8_t rec[1024];
    size_t n = build_record(sim.video, rec);
    note(dev_name(c) + " READ " + std::to_string(req.cmd));
    // Requested failures are used up before requested short reads, one per read.
    if (sim.video.failed_reads > 0) {
        sim.video.failed_reads--;
        return reply(c, req, -1, EIO);
    }
    if (sim.video.short_reads > 0) {
        sim.video.short_reads--;
        n /= 2;
    }
    // The halved length is capped again by what the caller asked for, so a small read stays small.
    if (static_cast<size_t>(req.cmd) < n) n = static_cast<size_t>(req.cmd);
    reply(c, req, static_cast<int>(n), 0, rec, n);
}

// Declared early because it is reentrant: handle_frame leads to take_hangups and device_control,
// and both serve other connections from inside.
bool serve(Conn& c);

void reply_with(Conn& c, const RdlFrame& req, const ConsoleReply& r) {
    reply(c, req, r.ret, r.err, r.data.empty() ? nullptr : r.data.data(), r.data.size());
}

// Hands each signal the console has queued to the holder of its terminal.
// A release that cannot be delivered would hold the console for ever: the
// holder is gone, so the terminal switches automatically again.
void deliver_signals() {
    Console& con = sim.console;
    // Loops until the queue is empty because console_abandon can finish a switch and queue an
    // acquire signal for the next terminal, which then goes out in the same call.
    while (!con.signals.empty()) {
        VtSignal s = con.signals.front();
        con.signals.erase(con.signals.begin());
        // Told from the console's state as well as the number, since a terminal may use one signal
        // for both purposes.
        bool release = con.pending && con.active == s.vt && s.sig == con.vt[s.vt].relsig;
        const Holder& h = sim.holder[s.vt];
        char line[96];
        int n = std::snprintf(line, sizeof line, "vt%02d signal %d (%s) ", s.vt, s.sig,
                              release ? "release" : "acquire");
        // The pid alone is not enough: once the connection has closed, that number may belong to
        // another process.
        if (h.pid > 0 && conn_by_id(h.conn) && kill(h.pid, s.sig) == 0) {
            std::snprintf(line + n, sizeof line - n, "to pid %d", static_cast<int>(h.pid));
            note(line);
            continue;
        }
        std::snprintf(line + n, sizeof line - n, "refused: no live holder");
        note(line);
        sim.holder[s.vt] = {};
        // An undelivered acquire signal needs no such step, as its switch has already finished.
        if (release) console_abandon(con, s.vt);
    }
}

// Answers the VT_WAITACTIVE calls whose terminal is now active.
void answer_parked() {
    // The index moves on only past an entry that stays, because erasing brings the next one to the
    // same place. A call whose connection has gone is dropped without an answer.
    for (size_t i = 0; i < sim.parked.size();) {
        Parked& p = sim.parked[i];
        Conn* c = conn_by_id(p.conn);
        if (c && sim.console.active != p.req.arg) {
            i++;
            continue;
        }
        if (c) {
            ConsoleReply r;
            note(p.line + " " + control_summary(VT_WAITACTIVE, p.req.arg, nullptr, 0, r));
            reply_with(*c, p.req, r);
        }
        sim.parked.erase(sim.parked.begin() + static_cast<long>(i));
    }
}

// Signals go first: an abandoned release can complete a switch, and the calls waiting for that
// terminal are then answered in the same pass.
void console_changed() {
    deliver_signals();
    answer_parked();
}

// Handles both ioctls and stream controls on the console and its terminals. One request goes
// through fault injection, console_ioctl, the holder table, the log and the reply, in that order,
// and then the consequences are worked off.
void serve_console(Conn& c, const RdlFrame& req, const std::string& line) {
    unsigned code = static_cast<unsigned>(req.cmd);
    const uint8_t* in = req.dat.data();
    size_t n = req.dat.size();
    Console& con = sim.console;
    int self = c.vt ? c.vt : con.active;   // the console speaks for the active terminal
    ConsoleReply r;
    // A requested failure replaces the control altogether, so the console's state stays as it was.
    if (int e = fault_take(sim.faults, code)) r.ret = -1, r.err = e;
    else r = console_ioctl(con, c.vt, code, req.arg, in, n);
    if (code == VT_WAITACTIVE && r.err == EAGAIN) {
        note(line + " VT_WAITACTIVE " + std::to_string(req.arg) + " waits");
        // No reply is sent here, so the caller stays blocked in its request until answer_parked
        // finds the terminal active.
        sim.parked.push_back({c.id, req, line});
        return console_changed();
    }
    // Success implies a record of the right length, so in[0] can be read. Going back to automatic
    // mode clears the holder.
    if (code == VT_SETMODE && r.ret == 0)
        sim.holder[self] = in[0] == VT_PROCESS ? Holder{c.id, c.peer} : Holder{};
    note(line + " " + control_summary(code, req.arg, in, n, r));
    // The caller's own reply is queued before the signals and parked answers that this control may
    // set off.
    reply_with(c, req, r);
    console_changed();
}

// The display, keyboard and mouse devices' own controls.
ConsoleReply device_control(Conn& c, const RdlFrame& req, std::string* what) {
    unsigned code = static_cast<unsigned>(req.cmd);
    ConsoleReply r;
    if (code == VM86RELEASE && c.role == R_SCREEN) {
        sim.releases++;
        // Later records no longer ask for a wait, and an "update wait" command that is still open
        // gets its answer here.
        sim.video.wait = false;
        if (sim.waiter.kind == Waiter::RELEASE) {
            sim.waiter.kind = Waiter::NONE;
            answer("ok released");
        }
        return r;
    }
    if (code == KBLEDQUERY && c.role == R_KBD) {
        // Scancodes valo wrote before asking are on another connection:
        // take them first so the answer reflects them.
        for (Conn& k : sim.conns)
            if (k.role == R_KBDSTREAM)
                while (k.fd >= 0 && serve(k)) {
                }
        r.data = {static_cast<uint8_t>(dos_leds(sim.kbd)), 0, 0, 0};
        return r;
    }
    if (code == MIOC_MSEWRITE && c.role == R_MOUSE) {
        // A mouse packet is exactly three bytes; another length is refused and nothing is stored.
        if (req.dat.size() != 3) r.ret = -1, r.err = EINVAL;
        else sim.kbd.packets.insert(sim.kbd.packets.end(), req.dat.begin(), req.dat.end());
        return r;
    }
    // This test depends on the order of Role. The zoom code fills in what, which control_summary
    // then inserts before the result.
    if (c.role <= R_MOUSE && code >= 0xaf00 && code <= 0xafff) {
        ZoomDev dev = c.role == R_SCREEN ? ZD_SCREEN : c.role == R_KBD ? ZD_KBD : ZD_MOUSE;
        return zoom_control(sim.zoom, sim.console, sim.v86pid, dev, code, req.dat.data(),
                            req.dat.size(), what);
    }
    r.ret = -1;
    r.err = EINVAL;
    return r;
}

void serve_ioctl(Conn& c, const RdlFrame& req) {
    char line[96];
    std::snprintf(line, sizeof line, "%s IOCTL 0x%x arg=%d len=%zu", dev_name(c).c_str(),
                  static_cast<unsigned>(req.cmd), req.arg, req.dat.size());
    if (c.role == R_CONSOLE || c.role == R_VT) return serve_console(c, req, line);
    unsigned code = static_cast<unsigned>(req.cmd);
    ConsoleReply r;
    std::string what;
    // As for the console, a requested failure comes before the device sees the control, so no
    // state changes.
    if (int e = fault_take(sim.faults, code)) r.ret = -1, r.err = e;
    else r = device_control(c, req, &what);
    note(std::string(line) + " " +
         control_summary(code, req.arg, req.dat.data(), req.dat.size(), r, what));
    reply_with(c, req, r);
}

void serve_str(Conn& c, const RdlFrame& req) {
    char line[96];
    // Terminals take the same route as their ioctls, so faults, parking and logging work alike for
    // both kinds of call.
    if (c.role == R_VT) {
        std::snprintf(line, sizeof line, "%s STR 0x%x len=%zu", dev_name(c).c_str(),
                      static_cast<unsigned>(req.cmd), req.dat.size());
        return serve_console(c, req, line);
    }
    uint32_t pid = 0;
    if (req.dat.size() >= 4) std::memcpy(&pid, req.dat.data(), 4);
    std::snprintf(line, sizeof line, "%s STR 0x%x len=%zu pid=%u", kRoleName[c.role],
                  static_cast<unsigned>(req.cmd), req.dat.size(), pid);
    note(line);
    if (static_cast<unsigned>(req.cmd) == DINIT && (c.role == R_DSP || c.role == R_KBDSTREAM)) {
        // The data must be exactly the four bytes of the session's VM86 process id. A stream that
        // passes is marked, and post_update sends to marked display streams.
        if (req.dat.size() != 4 || static_cast<long>(pid) != sim.v86pid)
            return reply(c, req, -1, EINVAL, nullptr, 0);
        c.dinit = true;
        return reply(c, req, 0, 0, nullptr, 0);
    }
    reply(c, req, -1, EINVAL);
}

void serve_v86(Conn& c, const RdlFrame& req) {
    uint32_t w[5] = {};
    // Copies at most five words. Those a shorter request leaves out stay 0, so the log line is the
    // same shape for each request.
    std::memcpy(w, req.dat.data(), req.dat.size() < 20 ? req.dat.size() : 20);
    char line[96];
    std::snprintf(line, sizeof line, "v86 cmd=%u args=%u,%u,%u,%u", w[0], w[1], w[2], w[3], w[4]);
    note(line);
    if (w[0] == 6) {
        // Remembered as well as answered, since the report may arrive before anyone has asked for
        // it.
        sim.ready = true;
        if (sim.waiter.kind == Waiter::READY) {
            sim.waiter.kind = Waiter::NONE;
            answer("ok ready");
        }
    }
    reply(c, req, 0);
}

// A terminal closed before this request was sent is seen closed first, so
// that the log keeps the caller's order: the hang-ups already there are taken.
void take_hangups(const Conn& except) {
    for (Conn& k : sim.conns) {
        // The requesting connection is skipped because its frame is being handled right now.
        if (k.role != R_VT || k.fd < 0 || &k == &except) continue;
        pollfd p = {k.fd, POLLIN, 0};
        // Frames sent before the hang-up may still be queued, so serve runs until it has taken
        // them and reached the close itself.
        if (poll(&p, 1, 0) == 1 && (p.revents & POLLHUP))
            while (k.fd >= 0 && serve(k)) {
            }
    }
}

// Dispatches one decoded frame. Keyboard writes arrive as messages and get no reply; requests and
// posts go on to the switch, and other kinds are ignored.
void handle_frame(Conn& c, const RdlFrame& f) {
    if (f.kind == RDL_REQUEST || f.kind == RDL_POST) take_hangups(c);
    if (f.kind == RDL_MESSAGE && f.op == RDL_OP_WRITE) {
        if (c.role != R_KBDSTREAM) return note(dev_name(c) + " WRITE refused");
        // True only if echoing changed video memory, so keys without --echo cause no update
        // message.
        if (kbd_receive(sim.kbd, f.dat.data(), f.dat.size(), sim.echo ? &sim.video : nullptr))
            post_update();
        return;
    }
    if (f.kind != RDL_REQUEST && f.kind != RDL_POST) return;
    switch (f.op) {
    case RDL_OP_READ:
        if (c.role == R_SCREEN) return serve_read(c, f);
        return reply(c, f, -1, EINVAL);
    case RDL_OP_IOCTL: return serve_ioctl(c, f);
    case RDL_OP_STR: return serve_str(c, f);
    case RDL_OP_FSTAT: {
        // A terminal's minor number is its number.
        dev_t rdev = c.role == R_VT ? makedev(kVtMajor, c.vt) : makedev(60, sim.devno);
        note(dev_name(c) + " FSTAT -> " + std::to_string(minor(rdev)));
        return reply(c, f, static_cast<int>(rdev));
    }
    case RDL_OP_ISASTREAM:
        return reply(c, f, (c.role == R_DSP || c.role == R_KBDSTREAM || c.role == R_VT) ? 1 : 0);
    case RDL_OP_V86: return serve_v86(c, f);
    case RDL_OP_RECORD_PAGE: return serve_record_page(c, f);
    default: return reply(c, f, -1, EINVAL);
    }
}

// A hung-up terminal connection is a close of that terminal.
void hung_up(Conn& c) {
    close(c.fd);
    c.fd = -1;
    if (c.role != R_VT) return;
    note(dev_name(c) + " CLOSE");
    // Comes before the holder check: a last close has already reset the mode, so the abandon below
    // applies only while others keep the terminal open.
    console_close(sim.console, c.vt);
    Holder& h = sim.holder[c.vt];
    // Compared by connection, so closing a second descriptor of the same process does not end the
    // process control.
    if (h.conn == c.id) {
        h = {};
        // Others still have it open: process control ends with its holder.
        if (sim.console.vt[c.vt].mode == VT_PROCESS) console_abandon(sim.console, c.vt);
    }
    console_changed();
}

// Serves one frame; false when there was none to take.
bool serve(Conn& c) {
    // One buffer for all calls, nested ones included. That works because the frame is decoded into
    // f before handle_frame can lead back here.
    static uint8_t buf[kRdlHeaderSize + 2 * kRdlMaxPart];
    if (c.fd < 0) return false;   // hung up earlier in this round
    ssize_t n = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    // Zero means that the peer has closed. False is returned after the hang-up too, so that the
    // loops which drain a connection stop.
    if (n <= 0) {
        hung_up(c);
        return false;
    }
    RdlFrame f;
    if (rdl_decode(buf, static_cast<size_t>(n), &f)) handle_frame(c, f);
    else note(dev_name(c) + " malformed frame");
    return true;
}

std::string segment_state(int id) {
    if (id < 0) return "none";
    shmid_ds ds;
    if (shmctl(id, IPC_STAT, &ds) != 0) return "removed";
    // A segment marked for removal lives on while someone is attached, and it counts as removed
    // here.
    return (ds.shm_perm.mode & SHM_DEST) ? "removed" : "present";
}

std::string segments() {
    return "screen=" + segment_state(sim.screen_shmid) + " save=" + segment_state(sim.save_shmid);
}

// Takes every pending signal. Runs before any wait for valo, so that a
// SIGTERM valo sent before it ended is counted while its pid is known.
bool drain_signals() {
    bool keep_running = true;
    signalfd_siginfo si;
    while (read(sim.sigfd, &si, sizeof si) == sizeof si) {
        // Its use is to wake the poll loop; reap collects the status. Several exits can merge into
        // one SIGCHLD, so it is not counted.
        if (si.ssi_signo == SIGCHLD) continue;
        if (static_cast<int>(si.ssi_signo) == RONDEL_ZOOM_SIGNAL) {
            note("zoom signal received from " + std::to_string(si.ssi_pid));
            continue;
        }
        if (si.ssi_signo == SIGTERM && sim.valo_pid > 0 &&
            static_cast<pid_t>(si.ssi_pid) == sim.valo_pid) {
            sim.sigterm_from_valo = true;
            note("SIGTERM from valo");
        } else {
            keep_running = false;
        }
    }
    return keep_running;
}

// reap is called from commands and from cleanup as well as from the main loop, so the wish to stop
// is kept here until the loop looks.
bool stop_requested = false;

std::string vt_socket(int vt) {
    char b[8];
    std::snprintf(b, sizeof b, "vt%02d", vt);
    return b;
}

void reap() {
    if (!drain_signals()) stop_requested = true;
    int st;
    if (sim.valo_pid > 0 && waitpid(sim.valo_pid, &st, WNOHANG) == sim.valo_pid) {
        // Follows the shell's convention: an exit code as it is, or 128 plus the signal number, so
        // death by SIGKILL gives 137.
        sim.valo_status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        // From here on -1 means "not running", which the commands test before they send a signal.
        sim.valo_pid = -1;
    }
}

std::string exit_report() {
    return "ok status=" + std::to_string(sim.valo_status) +
           " sigterm=" + (sim.sigterm_from_valo ? "yes" : "no") + " " + segments();
}

void cleanup() {
    if (sim.valo_pid > 0) {
        kill(sim.valo_pid, SIGTERM);
        // Allows about two seconds, 200 steps of 10 ms, for an orderly end before SIGKILL. After
        // that the wait can block, since SIGKILL cannot be ignored.
        for (int i = 0; i < 200 && sim.valo_pid > 0; i++) {
            usleep(10000);
            reap();
        }
        if (sim.valo_pid > 0) {
            kill(sim.valo_pid, SIGKILL);
            waitpid(sim.valo_pid, nullptr, 0);
        }
    }
    if (sim.screen_shmid >= 0) shmctl(sim.screen_shmid, IPC_RMID, nullptr);
    if (sim.save_shmid >= 0) shmctl(sim.save_shmid, IPC_RMID, nullptr);
    if (sim.page_shmid >= 0) shmctl(sim.page_shmid, IPC_RMID, nullptr);
    // The sockets have to go before the directory, because rmdir removes only an empty one.
    for (const char* n : {"vsdsp", "vskbd"})
        unlink((sim.devdir + "/" + n + std::to_string(sim.devno)).c_str());
    unlink((sim.devdir + "/v86").c_str());
    unlink((sim.devdir + "/console").c_str());
    for (int i = 1; i <= kConsoleVts; i++) unlink((sim.devdir + "/" + vt_socket(i)).c_str());
    rmdir(sim.devdir.c_str());
}

// Takes "TERM", "SIGTERM" or a number; text that is not in the table goes through atoi.
int signal_number(const std::string& s) {
    static const struct {
        const char* name;
        int sig;
    } kSignals[] = {{"TERM", SIGTERM}, {"QUIT", SIGQUIT}, {"INT", SIGINT},   {"HUP", SIGHUP},
                    {"SYS", SIGSYS},   {"ABRT", SIGABRT}, {"SEGV", SIGSEGV}, {"BUS", SIGBUS},
                    {"KILL", SIGKILL}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2}};
    std::string n = s.rfind("SIG", 0) == 0 ? s.substr(3) : s;
    for (const auto& k : kSignals)
        if (n == k.name) return k.sig;
    return std::atoi(s.c_str());
}

void check_waiter();

// The user's switch; answered at once, or once the holder has answered
// the release.
void user_switch(int to, double secs) {
    Console& con = sim.console;
    int e = console_switch(con, to);
    note("user switch to vt" + std::to_string(to) +
         (e ? std::string(" ") + rdl_errno_name(e) : ""));
    // A rejected switch is answered here without setting a waiter, so the next command can run at
    // once.
    if (e) return answer(std::string("error ") + rdl_errno_name(e));
    sim.switch_to = to;
    sim.waiter = {Waiter::SWITCH, now_ms() + static_cast<long>(secs * 1000)};
    console_changed();
    // If the switch needed no release, or its holder was gone, nothing is pending any more and the
    // answer is given before this returns.
    check_waiter();
}

// Shared by hotkey and unzoom, which differ in the reason they log. It gives the command's one
// answer itself.
void zoom_signal(const std::string& why) {
    if (sim.valo_pid <= 0) return answer("error valo is not running");
    note(why + ": zoom signal to pid " + std::to_string(sim.valo_pid));
    kill(sim.valo_pid, RONDEL_ZOOM_SIGNAL);
    answer("ok");
}

std::string console_state() {
    pid_t holders[kConsoleVts + 1];
    for (int i = 0; i <= kConsoleVts; i++) holders[i] = sim.holder[i].pid;
    return zoom_state(sim.console, sim.zoom, dos_leds(sim.kbd), holders);
}

// Runs one command line and returns false for quit. Each non-empty command either answers once or
// sets the waiter, which answers for it later; "return answer(...), true" gives an error and
// carries on.
bool command(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    Video& v = sim.video;
    if (cmd.empty()) return true;
    if (cmd == "text") {
        int row, col;
        std::string attr;
        if (!(in >> row >> col >> attr)) return answer("error usage: text ROW COL ATTR STRING"), true;
        std::string s;
        std::getline(in, s);
        // getline leaves the separating space in front. Just that one is removed, so further
        // leading spaces belong to the text.
        if (!s.empty() && s[0] == ' ') s.erase(0, 1);
        put_text(v, row, col, static_cast<uint8_t>(std::strtoul(attr.c_str(), nullptr, 16)), s);
        answer("ok");
    } else if (cmd == "cls") {
        std::string attr = "07";
        in >> attr;
        clear_text(v, static_cast<uint8_t>(std::strtoul(attr.c_str(), nullptr, 16)));
        answer("ok");
    } else if (cmd == "cursor") {
        int row, col;
        if (!(in >> row >> col)) return answer("error usage: cursor ROW COL"), true;
        set_cursor(v, row, col);
        answer("ok");
    } else if (cmd == "scroll") {
        // A missing word leaves the variable alone, so the count stays 1. The other optional words
        // keep their defaults in the same way.
        int n = 1;
        in >> n;
        scroll_text(v, n, 0x07);
        answer("ok");
    } else if (cmd == "sample") {
        int below = draw_sample(v);
        if (sim.echo) echo_prompt_at(v, below);
        else set_cursor(v, below, 0);
        answer("ok");
    } else if (cmd == "gfx") {
        std::string kind;
        int page = 0;
        in >> kind >> page;
        if (!draw_graphics(v, kind, page)) return answer("error usage: gfx cga320|cga640|herc [PAGE]"), true;
        answer("ok");
    } else if (cmd == "poke") {
        std::string off, hex;
        if (!(in >> off >> hex) || hex.size() % 2) return answer("error usage: poke OFFSET HEXBYTES"), true;
        std::vector<uint8_t> bytes;
        // Two digits make one byte: "41b0" writes 0x41, then 0xb0. An odd number of digits has
        // been refused above.
        for (size_t i = 0; i < hex.size(); i += 2)
            bytes.push_back(static_cast<uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
        if (!poke(v, std::strtoul(off.c_str(), nullptr, 16), bytes)) return answer("error outside the segment"), true;
        answer("ok");
    } else if (cmd == "set") {
        std::string field, value;
        if (!(in >> field >> value)) return answer("error usage: set FIELD VALUE"), true;
        // Base 0 lets the value be decimal or, with an 0x prefix, hexadecimal.
        if (!set_field(v, field, std::strtol(value.c_str(), nullptr, 0)))
            return answer("error unknown field " + field), true;
        answer("ok");
    } else if (cmd == "reads") {
        std::string kind;
        int n = 1;
        in >> kind >> n;
        if (kind != "short" && kind != "fail") return answer("error usage: reads short|fail N"), true;
        // With a record page the client reads shared memory without sending a request, so the
        // counters must be where it can see them.
        if (sim.page) (kind == "short" ? sim.page->short_reads : sim.page->failed_reads) = n;
        else (kind == "short" ? v.short_reads : v.failed_reads) = n;
        answer("ok");
    } else if (cmd == "update") {
        std::string mode;
        in >> mode;
        if (mode == "wait") {
            v.wait = true;
            // The waiter is in place before the message goes out. VM86RELEASE answers it, or
            // check_waiter reports a timeout after five seconds.
            sim.waiter = {Waiter::RELEASE, now_ms() + 5000};
            post_update();
        } else {
            post_update();
            answer("ok " + std::to_string(sim.counter));
        }
    } else if (cmd == "screen") {
        std::string s;
        // A bar follows every row, the last one included.
        for (const std::string& r : text_rows(v)) s += r + "|";
        answer("ok " + s);
    } else if (cmd == "screenshot") {
        std::string path, err;
        if (!(in >> path)) return answer("error usage: screenshot FILE"), true;
        std::string size = screenshot(path, &err);
        answer(size.empty() ? "error " + err : "ok " + size);
    } else if (cmd == "keys") {
        answer("ok " + hex(sim.kbd.received));
        sim.kbd.received.clear();
    } else if (cmd == "mouse") {
        answer("ok " + hex(sim.kbd.packets));
        sim.kbd.packets.clear();
    } else if (cmd == "leds") {
        int n;
        if (in >> n) {
            sim.kbd.caps = n & 1;
            sim.kbd.num = n & 2;
            sim.kbd.scroll = n & 4;
        }
        answer("ok " + std::to_string(dos_leds(sim.kbd)));
    } else if (cmd == "vt") {
        int to = 0;
        double secs = 10;
        in >> to >> secs;
        user_switch(to, secs);
    } else if (cmd == "hotkey") {
        Console& con = sim.console;
        // SETZOOM sets this flag, and the last close of the zoom terminal clears it again.
        if (!con.zoom_set) {
            note("hotkey: no SETZOOM");
            return answer("error no SETZOOM"), true;
        }
        char line[80];
        std::snprintf(line, sizeof line, "hotkey mods=%02x scan=%02x on vt%02d", con.zoom_mods,
                      con.zoom_scan, con.zoom_vt);
        zoom_signal(line);
    } else if (cmd == "unzoom") {
        zoom_signal("unzoom");
    } else if (cmd == "fail") {
        std::string rest;
        std::getline(in, rest);
        if (!fault_command(sim.faults, rest))
            return answer("error usage: fail NAME [ERRNO] [always] | fail off"), true;
        answer("ok");
    } else if (cmd == "console") {
        answer("ok " + console_state());
    } else if (cmd == "log") {
        std::string s;
        for (const std::string& r : sim.reqlog) s += r + ";";
        sim.reqlog.clear();
        answer("ok " + s);
    } else if (cmd == "segments") {
        answer("ok " + segments());
    } else if (cmd == "wait-ready") {
        double secs = 10;
        in >> secs;
        if (sim.ready) return answer("ok ready"), true;
        sim.waiter = {Waiter::READY, now_ms() + static_cast<long>(secs * 1000)};
    } else if (cmd == "hangup") {
        // Closes our ends only; the main loop's sweep removes the entries later in the same round.
        for (Conn& c : sim.conns)
            if (c.role == R_DSP || c.role == R_KBDSTREAM) {
                close(c.fd);
                c.fd = -1;
            }
        answer("ok");
    } else if (cmd == "kill") {
        std::string s;
        in >> s;
        if (sim.valo_pid <= 0) return answer("error valo is not running"), true;
        kill(sim.valo_pid, signal_number(s));
        answer("ok");
    } else if (cmd == "wait-exit") {
        double secs = 10;
        in >> secs;
        // valo may have ended without its SIGCHLD having been read yet, so its state is refreshed
        // before deciding to wait.
        reap();
        if (sim.valo_pid <= 0) return answer(exit_report()), true;
        sim.waiter = {Waiter::EXIT, now_ms() + static_cast<long>(secs * 1000)};
    } else if (cmd == "quit") {
        answer("ok");
        return false;
    } else {
        answer("error unknown command " + cmd);
    }
    return true;
}

void check_waiter() {
    // A switch is over once nothing is pending, whether it was granted or refused. Comparing the
    // active terminal with the wanted one tells which.
    if (sim.waiter.kind == Waiter::SWITCH && !sim.console.pending) {
        sim.waiter.kind = Waiter::NONE;
        int active = sim.console.active;
        if (active == sim.switch_to) return answer("ok active=" + std::to_string(active));
        return answer("error refused active=" + std::to_string(active));
    }
    if (sim.waiter.kind == Waiter::EXIT) {
        reap();
        if (sim.valo_pid <= 0) {
            sim.waiter.kind = Waiter::NONE;
            return answer(exit_report());
        }
    }
    // Gives up the answer and nothing else: a switch that timed out is still pending and can
    // finish later.
    if (sim.waiter.kind != Waiter::NONE && now_ms() > sim.waiter.deadline_ms) {
        sim.waiter.kind = Waiter::NONE;
        answer("error timeout");
    }
}

// Bytes read from standard input but not yet run, possibly ending in half a line.
std::string pending_input;
bool input_closed = false;

// Runs the buffered command lines in order; a command that waits for valo
// holds back the ones after it until it is answered. False once the
// simulation should end: on quit, or when input has ended and all is done.
bool run_buffered() {
    size_t nl;
    while (sim.waiter.kind == Waiter::NONE && (nl = pending_input.find('\n')) != std::string::npos) {
        std::string line = pending_input.substr(0, nl);
        // The line leaves the buffer before it runs, so a command that has to wait is not run
        // again when the loop resumes.
        pending_input.erase(0, nl + 1);
        if (!command(line)) return false;
    }
    // Input that has ended is not enough to stop: an open waiter or another complete line keeps
    // the simulation going.
    return !(input_closed && sim.waiter.kind == Waiter::NONE &&
             pending_input.find('\n') == std::string::npos);
}

bool read_commands() {
    char b[4096];
    ssize_t n = read(0, b, sizeof b);
    // Once this is set, the main loop gives poll -1 in place of descriptor 0. An input at its end
    // would otherwise be readable for ever and keep the loop spinning.
    if (n <= 0) input_closed = true;
    else pending_input.append(b, static_cast<size_t>(n));
    return run_buffered();
}

int make_segment(size_t size) {
    int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) {
        std::perror("rondel-sim: shmget");
        std::exit(2);
    }
    return id;
}

// The far end of a socket pair for valo; our end stays with us.
int device_pair(Role role) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv) != 0) {
        std::perror("rondel-sim: socketpair");
        std::exit(2);
    }
    // Set on our end alone: valo must inherit the other one through exec and must not hold a copy
    // of ours.
    fcntl(sv[0], F_SETFD, FD_CLOEXEC);
    Conn c{sv[0], role, false, {}};
    c.id = sim.next_conn++;
    sim.conns.push_back(std::move(c));
    return sv[1];
}

std::vector<std::string> split_words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    std::string x;
    while (in >> x) w.push_back(x);
    return w;
}

void start_valo() {
    int screen = device_pair(R_SCREEN), kbd = device_pair(R_KBD);
    int mouse = sim.mouse ? device_pair(R_MOUSE) : -1;
    char buf[32];
    std::vector<std::string> args = {"valo"};
    // The override replaces the whole argument list after the program name; without it the list is
    // built in the fixed order below.
    if (!sim.args_override.empty()) {
        // Placeholders stand for what only we know: our descriptors and ids.
        const std::pair<const char*, std::string> subst[] = {
            {"%screen", std::to_string(screen)},        {"%kbd", std::to_string(kbd)},
            {"%mouse", std::to_string(mouse)},          {"%shmid", std::to_string(sim.screen_shmid)},
            {"%saveid", std::to_string(sim.save_shmid)}, {"%pid", std::to_string(getpid())},
            {"%v86pid", std::to_string(sim.v86pid)}};
        for (std::string w : split_words(sim.args_override)) {
            for (const auto& p : subst)
                if (w == p.first) w = p.second;
            args.push_back(w);
        }
    } else {
        args.push_back(std::to_string(sim.v86pid));
        args.push_back(std::to_string(screen));
        args.push_back(std::to_string(kbd));
        static const char* const kNames[] = {"", "mono", "cga", "ega", "vga", "herc"};
        // The adapter code is the index, and parse_options has refused code 0.
        args.push_back(kNames[sim.video.adapter]);
        args.push_back(std::to_string(mouse));
        args.push_back("ps2");
        args.push_back(std::to_string(sim.screen_shmid));
        std::snprintf(buf, sizeof buf, "%lx", sim.screen_addr);
        args.push_back(buf);
        args.push_back(std::to_string(sim.save_shmid));
        std::snprintf(buf, sizeof buf, "%lx", sim.save_addr);
        args.push_back(buf);
        args.push_back(std::to_string(getpid()));
    }
    // fork copies the stdio buffer, so anything left in it could be printed twice.
    std::fflush(stdout);
    sim.valo_pid = fork();
    if (sim.valo_pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        // A blocked signal mask and an ignored SIGPIPE both survive exec, so they are undone here
        // to start valo with the usual settings.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        setenv("RONDEL_DEVDIR", sim.devdir.c_str(), 1);
        int devnull = open("/dev/null", O_RDONLY);
        // Standard input carries our commands, and valo would take some of them if it shared the
        // descriptor.
        dup2(devnull, 0);
        // valo's own messages must not mix with our answers on stdout.
        dup2(2, 1);
        std::vector<char*> av;
        // execv wants pointers to writable strings; these point into args, which therefore has to
        // stay unchanged until the call.
        for (std::string& a : args) av.push_back(&a[0]);
        av.push_back(nullptr);
        execv(sim.valo_path.c_str(), av.data());
        std::perror(sim.valo_path.c_str());
        // _exit rather than exit, so that the child does not run the parent's exit handlers or
        // flush its buffers.
        _exit(127);
    }
    // With our copies closed, the death of valo closes the last far end and shows up as a hang-up
    // on our side.
    close(screen);
    close(kbd);
    if (mouse >= 0) close(mouse);
}

// A new connection; on a terminal's socket it opens that terminal.
void accept_conn(int lfd, Role role, int vt) {
    int fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    Conn c{fd, role, false, {}};
    c.id = sim.next_conn++;
    ucred cr = {};
    socklen_t len = sizeof cr;
    // The kernel supplies this pid. Signals for a process-controlled terminal later go to it.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cr, &len) == 0) c.peer = cr.pid;
    if (role == R_VT) {
        c.vt = vt;
        // Each connection counts as one open, undone by console_close in hung_up.
        console_open(sim.console, vt);
        note(dev_name(c) + " OPEN pid=" + std::to_string(c.peer));
    } else {
        note(dev_name(c) + " OPEN");
    }
    // Added at the end, so the entries before it keep the positions that match this round's poll
    // results.
    sim.conns.push_back(std::move(c));
}

void parse_options(int argc, char** argv) {
    static const option kOptions[] = {
        {"adapter", required_argument, nullptr, 'a'}, {"no-mouse", no_argument, nullptr, 'm'},
        {"devno", required_argument, nullptr, 'd'},   {"v86pid", required_argument, nullptr, 'p'},
        {"no-save", no_argument, nullptr, 's'},       {"screen-addr", required_argument, nullptr, 'S'},
        {"codepage", required_argument, nullptr, 'c'}, {"echo", no_argument, nullptr, 'e'},
        {"valo", required_argument, nullptr, 'v'},    {"args", required_argument, nullptr, 'A'},
        {"log", required_argument, nullptr, 'l'},     {"help", no_argument, nullptr, 'h'},
        {"console", required_argument, nullptr, 'C'},
        {nullptr, 0, nullptr, 0}};
    sim.v86pid = getpid();
    std::string self = argv[0];
    size_t slash = self.rfind('/');
    // The default is the program next to this one: "/opt/sim" gives "/opt/valo", and a name
    // without a slash gives "./valo".
    sim.valo_path = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/valo";
    int c;
    while ((c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1) {
        switch (c) {
        case 'a':
            sim.video.adapter = adapter_code(optarg);
            if (!sim.video.adapter) {
                std::fprintf(stderr, "rondel-sim: unknown adapter %s\n", optarg);
                std::exit(2);
            }
            break;
        case 'm': sim.mouse = false; break;
        // The number is cut to one byte, so 261 means 5. It also ends up in the names of the
        // display and keyboard sockets.
        case 'd': sim.devno = std::atoi(optarg) & 0xff; break;
        case 'p': sim.v86pid = std::atol(optarg); break;
        case 's': sim.save = false; break;
        case 'S': sim.screen_addr = std::strtoul(optarg, nullptr, 16); break;
        case 'c': sim.video.codepage = static_cast<uint16_t>(std::atoi(optarg)); break;
        case 'e': sim.echo = true; break;
        case 'v': sim.valo_path = optarg; break;
        // An empty string becomes one blank, which counts as an override but splits into no words.
        // That starts valo with no arguments at all.
        case 'A': sim.args_override = *optarg ? optarg : " "; break;
        case 'l': sim.log_path = optarg; break;
        case 'C': {
            // The position is the display type: "none" is 0, which makes the console refuse its
            // type, and "vga" is 5.
            static const char* const kTypes[] = {"none", "mono", "herc", "cga", "ega", "vga"};
            int t = -1;
            for (int i = 0; i < 6; i++)
                if (std::strcmp(optarg, kTypes[i]) == 0) t = i;
            if (t < 0) {
                std::fprintf(stderr, "rondel-sim: unknown console type %s\n", optarg);
                std::exit(2);
            }
            sim.console.disptype = t;
            break;
        }
        case 'h': std::fputs(kHelp, stdout); std::exit(0);
        default: std::fputs(kHelp, stderr); std::exit(2);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    parse_options(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    sigset_t mask;
    sigemptyset(&mask);
    for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, RONDEL_ZOOM_SIGNAL}) sigaddset(&mask, s);
    // Blocked before the signalfd exists and before valo starts, so that a signal waits to be read
    // instead of killing us or getting lost.
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    sim.sigfd = signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK);

    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/rondel-sim.XXXXXX";
    if (!mkdtemp(&tmpl[0])) {
        std::perror("rondel-sim: mkdtemp");
        return 2;
    }
    sim.devdir = tmpl;
    sim.listen_dsp = listen_at("vsdsp" + std::to_string(sim.devno));
    sim.listen_kbd = listen_at("vskbd" + std::to_string(sim.devno));
    sim.listen_v86 = listen_at("v86");
    sim.listen_console = listen_at("console");
    // Listening starts before valo does, so its first connection succeeds even if the loop has not
    // begun to accept.
    for (int i = 1; i <= kConsoleVts; i++) sim.listen_vt[i] = listen_at(vt_socket(i));

    Video& v = sim.video;
    v.mem_size = segment_size(v.adapter);
    sim.screen_shmid = make_segment(v.mem_size);
    v.mem = static_cast<uint8_t*>(shmat(sim.screen_shmid, nullptr, 0));
    if (v.mem == reinterpret_cast<uint8_t*>(-1)) {
        std::perror("rondel-sim: shmat");
        // Removes the segment, the sockets and the directory made so far; valo has not been
        // started yet.
        cleanup();
        return 2;
    }
    if (sim.save) sim.save_shmid = make_segment(0x1000);
    std::memset(v.mem, 0, v.mem_size);
    video_reset(v);
    if (sim.echo) echo_start(v);
    start_valo();

    bool running = true;
    while (running) {
        // The positions are fixed: 0 is input, 1 the signals, 2 to 5 the listeners named in
        // kListenRole, 6 to 13 the terminals. Connections follow from 14, which is kFixed.
        std::vector<pollfd> fds = {{input_closed ? -1 : 0, POLLIN, 0},
                                   {sim.sigfd, POLLIN, 0},
                                   {sim.listen_dsp, POLLIN, 0},
                                   {sim.listen_kbd, POLLIN, 0},
                                   {sim.listen_v86, POLLIN, 0},
                                   {sim.listen_console, POLLIN, 0}};
        for (int i = 1; i <= kConsoleVts; i++) fds.push_back({sim.listen_vt[i], POLLIN, 0});
        // POLLOUT is requested only with frames queued; an idle socket is nearly always writable
        // and would wake the loop without end.
        for (const Conn& c : sim.conns)
            fds.push_back({c.fd, static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
        // An open waiter turns the endless sleep into a 20 ms tick, so that its deadline is
        // noticed when nothing else happens.
        int timeout = sim.waiter.kind == Waiter::NONE ? -1 : 20;
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
        if (fds[0].revents) running = read_commands();
        if (fds[1].revents & POLLIN) reap();
        if (stop_requested) running = false;
        static const Role kListenRole[] = {R_DSP, R_KBDSTREAM, R_V86, R_CONSOLE};
        constexpr size_t kFixed = 6 + kConsoleVts;
        // The first four have their role in the table. After that i - 3 is the terminal: i of 4 is
        // terminal 1.
        for (int i = 0; i < 4 + kConsoleVts; i++)
            if (fds[2 + i].revents & POLLIN)
                accept_conn(fds[2 + i].fd, i < 4 ? kListenRole[i] : R_VT, i - 3);
        // Counts the connections that were polled. Those accepted just now lie beyond it and are
        // looked at in the next round.
        size_t nconn = fds.size() - kFixed;
        for (size_t i = 0; i < nconn && i < sim.conns.size(); i++) {
            if (fds[kFixed + i].revents & POLLOUT) flush_out(sim.conns[i]);
            // Everything except writability leads here, so errors and hang-ups are found by the
            // recv in serve.
            if (fds[kFixed + i].revents & ~POLLOUT) serve(sim.conns[i]);
        }
        // The one place where entries leave the list, once nobody is walking it.
        for (size_t i = 0; i < sim.conns.size();)
            if (sim.conns[i].fd < 0) sim.conns.erase(sim.conns.begin() + static_cast<long>(i));
            else i++;
        check_waiter();
        // A waiter settled in this round may have released lines already in the buffer, and no new
        // input need arrive to run them.
        if (running && !run_buffered()) running = false;
    }
    cleanup();
    return 0;
}
