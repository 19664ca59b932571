/*
 * Applies console controls to a Console held in memory and can render a control and its outcome as
 * log text. A request enters through console_ioctl, which checks it, changes the terminal's VtTerm
 * or the shared state and returns a ConsoleReply. A switch goes through console_switch: it
 * finishes at once in complete, or sets pending and queues a release signal, after which
 * VT_RELDISP, console_abandon or a last close settles it. The caller has to empty the signals
 * queue after a change. control_summary works from the request and the reply and does not touch
 * the Console.
 */
#include "console.h"

#include <cerrno>
#include <cstdio>

#include "le_bytes.h"
#include "rondel.h"

const uint8_t kPpiDescriptor[12] = {'P', 'P', 'I', '1', 0x01, 0x00,
                                    0x02, 0x00, 0x0d, 0xf0, 0xad, 0x0b};

// The terminal number sits in the low bits, so terminal 3 gets 0x4d430003 here and 0x00da7a03 from
// console_mc_data. A test can tell from the value which terminal answered.
uint32_t console_mc_id(int vt) { return 0x4d430000u | static_cast<uint32_t>(vt); }
uint32_t console_mc_data(int vt) { return 0x00da7a00u | static_cast<uint32_t>(vt); }

// Types without a case of their own, 0 to 2 among them, give 0. The default display type 5 gives
// 3.
int console_monitor(int disptype) {
    switch (disptype) {
    case 3: return 1;
    case 4: return 2;
    case 5: return 3;
    default: return 0;
    }
}

Console::Console() {
    // The console itself and terminal 1 count as open from the start. Without this, console_ioctl
    // would answer EBADF for both until someone opened them.
    vt[0].opens = vt[1].opens = 1;
    // Cooked settings with every bit the zoom turns off set, so that a
    // wrong edit shows.
    for (VtTerm& t : vt) {
        put_le16(t.termio, 0xffff);
        put_le16(t.termio + 2, 0x0001);
        put_le16(t.termio + 4, 0x00bf);
        put_le16(t.termio + 6, 0x00ff);
        for (size_t i = 0; i < kTermioCc; i++) t.termio[8 + i] = static_cast<uint8_t>(i + 1);
    }
}

namespace {

ConsoleReply ok(int ret = 0) {
    ConsoleReply r;
    r.ret = ret;
    return r;
}
ConsoleReply fail(int err) {
    ConsoleReply r;
    r.ret = -1;
    r.err = err;
    return r;
}
ConsoleReply word(uint32_t v) {
    ConsoleReply r;
    r.data.resize(4);
    put_le32(r.data.data(), v);
    return r;
}

// Requires a terminal number already checked. pending is cleared before the acquire signal is
// queued, because the code that delivers signals takes a signal for a release only while a switch
// is pending. A terminal in automatic mode gets no signal.
void complete(Console& c, int to) {
    c.active = to;
    c.pending = 0;
    if (c.vt[to].mode == VT_PROCESS && c.vt[to].acqsig) c.signals.push_back({to, c.vt[to].acqsig});
}

bool valid_signal(unsigned s) { return s >= 1 && s <= 64; }

}  // namespace

// Returns 0 or an errno value, and 0 means accepted rather than finished. With terminal 1
// process-controlled and relsig 10, a switch to 3 sets pending to 3, queues {1, 10} and leaves
// active at 1.
int console_switch(Console& c, int to) {
    if (to < 1 || to > kConsoleVts || !c.vt[to].is_open()) return ENXIO;
    // Tested before the no-op below, so asking for the active terminal during a waiting switch is
    // EBUSY as well.
    if (c.pending) return EBUSY;
    if (to == c.active) return 0;
    VtTerm& cur = c.vt[c.active];
    if (cur.mode == VT_PROCESS && cur.relsig) {
        c.pending = to;
        c.signals.push_back({c.active, cur.relsig});
        return 0;
    }
    complete(c, to);
    return 0;
}

// Counts one descriptor, to be matched by one console_close. Number 0 is refused because the
// console's own count is set in the constructor.
bool console_open(Console& c, int vt) {
    if (vt < 1 || vt > kConsoleVts) return false;
    c.vt[vt].opens++;
    return true;
}

// The signals are cleared along with the mode, so later switches away from this terminal finish at
// once. The open count is left alone: other descriptors may still be there.
void console_abandon(Console& c, int vt) {
    if (vt < 1 || vt > kConsoleVts) return;
    c.vt[vt].mode = VT_AUTO;
    c.vt[vt].relsig = c.vt[vt].acqsig = c.vt[vt].frsig = 0;
    if (c.pending && c.active == vt) complete(c, c.pending);
}

void console_close(Console& c, int vt) {
    // Terminal 1 is excluded, so it stays open and the fallback at the end of this function has
    // somewhere to go.
    if (vt < 2 || vt > kConsoleVts || !c.vt[vt].is_open()) return;
    if (--c.vt[vt].opens > 0) return;
    if (c.zoom_vt == vt) c.zoom_set = false;
    VtTerm fresh;
    // The termio bytes outlive the last close, while the switching mode, the signals and the
    // keyboard and display modes go back to their defaults.
    for (size_t i = 0; i < kTermioSize; i++) fresh.termio[i] = c.vt[vt].termio[i];
    c.vt[vt] = fresh;
    // A switch waiting to come here has nowhere to go.
    if (c.pending == vt) c.pending = 0;
    // A closed terminal shows nothing: the console goes where a switch was
    // waiting to go, or back to X's terminal.
    if (c.active == vt) complete(c, c.pending ? c.pending : 1);
}

// Failures come back as ret -1 with the errno in err. The input record is read only after its
// length has been checked, so a null pointer with n 0 is acceptable.
ConsoleReply console_ioctl(Console& c, int vt, unsigned code, long arg, const uint8_t* in, size_t n) {
    if (vt < 0 || vt > kConsoleVts || !c.vt[vt].is_open()) return fail(EBADF);
    // The console's own descriptor speaks for the terminal on the display.
    VtTerm& t = c.vt[vt ? vt : c.active];
    int self = vt ? vt : c.active;
    switch (code) {
    case KDDISPTYPE:
        if (!c.disptype) return fail(EINVAL);
        return word(static_cast<uint32_t>(c.disptype));
    case KDCONTYPE:
        return ok(c.contype);
    case KDDISPINFO: {
        if (!c.disptype) return fail(EINVAL);
        ConsoleReply r = word(static_cast<uint32_t>(c.disptype));
        // Growing to eight bytes keeps the display type word that is already in the first four.
        r.data.resize(8);
        put_le32(&r.data[4], static_cast<uint32_t>(console_monitor(c.disptype)));
        return r;
    }
    case MULT_CON_INIT: {
        // Needs a terminal's own descriptor: 0 does not stand for the active terminal in this
        // control. The first eight bytes go back as they were sent, and the two identifiers
        // replace the rest.
        if (n != 16 || !vt) return fail(EINVAL);
        ConsoleReply r;
        r.data.assign(in, in + 16);
        put_le32(&r.data[8], console_mc_id(vt));
        put_le32(&r.data[12], console_mc_data(vt));
        c.mc_vt = vt;
        return r;
    }
    case GETPPIFUNC: {
        if (!vt) return fail(EINVAL);
        ConsoleReply r;
        r.data.assign(kPpiDescriptor, kPpiDescriptor + sizeof kPpiDescriptor);
        return r;
    }
    case SETZOOM:
        if (n != 2 || !vt) return fail(EINVAL);
        // There is one zoom terminal at a time, so a later SETZOOM replaces the earlier terminal
        // and hot key.
        c.zoom_set = true;
        c.zoom_vt = vt;
        c.zoom_mods = in[0];
        c.zoom_scan = in[1];
        return ok();
    case VT_OPENQRY:
        // The answer reserves nothing: two callers get the same number until one of them opens it.
        // With no free terminal the call still succeeds and the data word is all ones.
        for (int i = 2; i <= kConsoleVts; i++)
            if (!c.vt[i].is_open()) return word(static_cast<uint32_t>(i));
        return word(0xffffffffu);
    case CON_TCGETA: {
        ConsoleReply r;
        r.data.assign(t.termio, t.termio + kTermioSize);
        return r;
    }
    case CON_TCSETAW:
        if (n != kTermioSize) return fail(EINVAL);
        for (size_t i = 0; i < n; i++) t.termio[i] = in[i];
        return ok();
    case KDSKBMODE:
        if (arg != 0 && arg != 1) return fail(EINVAL);
        t.kbmode = static_cast<int>(arg);
        return ok();
    case KDSETMODE:
        if (arg != 0 && arg != 1) return fail(EINVAL);
        t.kdmode = static_cast<int>(arg);
        return ok();
    case KDGETLED:
        return word(static_cast<uint32_t>(c.leds));
    case KDSETLED:
        if (arg < 0 || arg > 7) return fail(EINVAL);
        c.leds = static_cast<int>(arg);
        return ok();
    case VT_GETMODE: {
        ConsoleReply r;
        r.data.resize(kVtModeSize);
        r.data[0] = t.mode;
        r.data[1] = t.waitv;
        put_le16(&r.data[2], t.relsig);
        put_le16(&r.data[4], t.acqsig);
        put_le16(&r.data[6], t.frsig);
        return r;
    }
    case VT_SETMODE: {
        if (n != kVtModeSize || in[0] > VT_PROCESS) return fail(EINVAL);
        // The record has the layout VT_GETMODE returns: mode and waitv in bytes 0 and 1, then
        // three 16-bit signal numbers. Everything is checked before the first store, so a rejected
        // record leaves the old mode whole. A zero frsig is allowed.
        uint16_t rel = le16(in + 2), acq = le16(in + 4), fr = le16(in + 6);
        if (in[0] == VT_PROCESS && !(valid_signal(rel) && valid_signal(acq) && (!fr || valid_signal(fr))))
            return fail(EINVAL);
        t.mode = in[0];
        t.waitv = in[1];
        t.relsig = rel;
        t.acqsig = acq;
        t.frsig = fr;
        return ok();
    }
    case VT_GETSTATE: {
        ConsoleReply r;
        r.data.resize(kVtStatSize);
        unsigned bits = 0;
        // Bit i stands for terminal i and bit 0 stays clear: with terminals 1 and 2 open the mask
        // is 0x0006.
        for (int i = 1; i <= kConsoleVts; i++)
            if (c.vt[i].is_open()) bits |= 1u << i;
        put_le16(&r.data[0], static_cast<unsigned>(c.active));
        put_le16(&r.data[2], 0);
        put_le16(&r.data[4], bits);
        return r;
    }
    case VT_ACTIVATE: {
        // Success can mean that the switch is still waiting for a release; VT_WAITACTIVE tells
        // whether it has happened.
        int e = console_switch(c, static_cast<int>(arg));
        return e ? fail(e) : ok();
    }
    case VT_WAITACTIVE:
        // The simulator cannot block a caller: a switch still waiting for a
        // release is reported as would-block, and the caller asks again.
        if (arg < 1 || arg > kConsoleVts) return fail(ENXIO);
        return c.active == arg ? ok() : fail(EAGAIN);
    case VT_RELDISP:
        // 2 acknowledges an acquire and changes nothing. It is accepted from the active terminal
        // when no switch is waiting; 1 grants a waiting release and 0 refuses it, leaving the
        // active terminal in place.
        if (arg == 2) return self == c.active && !c.pending ? ok() : fail(EINVAL);
        if (!c.pending || self != c.active || (arg != 0 && arg != 1)) return fail(EINVAL);
        if (arg == 1) {
            complete(c, c.pending);
        } else {
            c.pending = 0;
            c.refusals++;
        }
        return ok();
    default:
        return fail(EINVAL);
    }
}

namespace {

// Serves both directions of the lookup. CON_TCGETA and CON_TCSETAW are listed without their
// prefix, so control_code finds them as "TCGETA" and "TCSETAW".
const struct {
    unsigned code;
    const char* name;
} kControlNames[] = {
    {KDDISPTYPE, "KDDISPTYPE"},       {KDSKBMODE, "KDSKBMODE"},       {KDSETMODE, "KDSETMODE"},
    {KDGETLED, "KDGETLED"},           {KDSETLED, "KDSETLED"},         {KDCONTYPE, "KDCONTYPE"},
    {MULT_CON_INIT, "MULT_CON_INIT"}, {CON_TCGETA, "TCGETA"},         {CON_TCSETAW, "TCSETAW"},
    {VT_OPENQRY, "VT_OPENQRY"},       {VT_GETMODE, "VT_GETMODE"},     {VT_SETMODE, "VT_SETMODE"},
    {VT_GETSTATE, "VT_GETSTATE"},     {VT_RELDISP, "VT_RELDISP"},     {VT_ACTIVATE, "VT_ACTIVATE"},
    {VT_WAITACTIVE, "VT_WAITACTIVE"}, {KDDISPINFO, "KDDISPINFO"},     {DINIT, "DINIT"},
    {VM86RELEASE, "VM86RELEASE"},     {GETPPIFUNC, "GETPPIFUNC"},     {MIOC_MSEWRITE, "MIOC_MSEWRITE"},
    {KBLEDQUERY, "KBLEDQUERY"},       {MIOC_ACQUIRE, "MIOC_ACQUIRE"}, {MIOC_RELEASE, "MIOC_RELEASE"},
    {PPI_ENABLE, "PPI_ENABLE"},       {PPI_DISABLE, "PPI_DISABLE"},   {SETZOOM, "SETZOOM"},
    {SETPPIFUNC, "SETPPIFUNC"},       {PPI_DISCONNECT, "PPI_DISCONNECT"},
};

// Passes five values whatever the format uses; printf ignores the surplus. A signed number travels
// as unsigned and comes out right again through %d.
void add(std::string& s, const char* fmt, unsigned a, unsigned b = 0, unsigned c = 0,
         unsigned d = 0, unsigned e = 0) {
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, a, b, c, d, e);
    s += buf;
}

void add_termio(std::string& s, const uint8_t* t) {
    add(s, " iflag=%04x oflag=%04x cflag=%04x lflag=%04x line=%u", le16(t), le16(t + 2),
        le16(t + 4), le16(t + 6), t[8]);
    add(s, " vmin=%u vtime=%u", t[kTermioCcOffset + VMIN_INDEX], t[kTermioCcOffset + VTIME_INDEX]);
}

void add_mode(std::string& s, const uint8_t* m) {
    add(s, " mode=%u waitv=%u rel=%u acq=%u fr=%u", m[0], m[1], le16(m + 2), le16(m + 4),
        le16(m + 6));
}

void add_hex(std::string& s, const uint8_t* p, size_t n) {
    s += " ";
    for (size_t i = 0; i < n; i++) add(s, "%02x", p[i]);
}

// Controls whose argument is a plain number.
bool plain_argument(unsigned code) {
    switch (code) {
    case KDSKBMODE: case KDSETMODE: case KDSETLED: case VT_RELDISP: case VT_ACTIVATE:
    case VT_WAITACTIVE: case PPI_ENABLE: case PPI_DISABLE:
        return true;
    default:
        return false;
    }
}

}  // namespace

const char* control_name(unsigned code) {
    for (const auto& k : kControlNames)
        if (k.code == code) return k.name;
    return nullptr;
}

unsigned control_code(const std::string& name) {
    for (const auto& k : kControlNames)
        if (name == k.name) return k.code;
    return 0;
}

// A record is decoded only when its size matches its control, so an odd-sized one is logged by
// name and result alone. A successful VT_OPENQRY that finds terminal 2 gives "VT_OPENQRY -> 0
// vt=2".
std::string control_summary(unsigned code, long arg, const uint8_t* in, size_t n,
                            const ConsoleReply& r, const std::string& detail) {
    std::string s;
    if (const char* name = control_name(code)) s = name;
    else add(s, "0x%x", code);
    if (plain_argument(code)) add(s, " %d", static_cast<unsigned>(arg));
    if (code == CON_TCSETAW && n == kTermioSize) add_termio(s, in);
    if (code == VT_SETMODE && n == kVtModeSize) add_mode(s, in);
    if (code == MULT_CON_INIT && n == 16) add(s, " id1=%u id2=%u", le32(in), le32(in + 4));
    if (code == SETZOOM && n == 2) add(s, " mods=%02x scan=%02x", in[0], in[1]);
    s += detail;
    if (r.ret < 0) {
        add(s, " -> %d ", static_cast<unsigned>(r.ret));
        return s + rdl_errno_name(r.err);
    }
    add(s, " -> %d", static_cast<unsigned>(r.ret));
    const uint8_t* d = r.data.data();
    size_t m = r.data.size();
    // Printed as signed, so the all-ones word for "no free terminal" reads vt=-1.
    if (code == VT_OPENQRY && m == 4) add(s, " vt=%d", le32(d));
    if ((code == KDDISPTYPE || code == KDGETLED || code == KBLEDQUERY) && m == 4)
        add(s, " %u", le32(d));
    if (code == KDDISPINFO && m == 8) add(s, " disp=%u mon=%u", le32(d), le32(d + 4));
    if (code == CON_TCGETA && m == kTermioSize) add_termio(s, d);
    if (code == VT_GETMODE && m == kVtModeSize) add_mode(s, d);
    if (code == VT_GETSTATE && m == kVtStatSize)
        add(s, " active=%u signal=%u state=%04x", le16(d), le16(d + 2), le16(d + 4));
    if (code == MULT_CON_INIT && m == 16) add(s, " mc_id=%x mc_data=%x", le32(d + 8), le32(d + 12));
    if (code == GETPPIFUNC) add_hex(s, d, m);
    return s;
}
