#include "console.h"

#include <cerrno>

#include "le_bytes.h"

Console::Console() {
    vt[0].open = true;
    vt[1].open = true;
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

void complete(Console& c, int to) {
    c.active = to;
    c.pending = 0;
    if (c.vt[to].mode == VT_PROCESS && c.vt[to].acqsig) c.signals.push_back({to, c.vt[to].acqsig});
}

bool valid_signal(unsigned s) { return s >= 1 && s <= 64; }

}  // namespace

int console_switch(Console& c, int to) {
    if (to < 1 || to > kConsoleVts || !c.vt[to].open) return ENXIO;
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

bool console_open(Console& c, int vt) {
    if (vt < 1 || vt > kConsoleVts) return false;
    c.vt[vt].open = true;
    return true;
}

void console_close(Console& c, int vt) {
    if (vt < 2 || vt > kConsoleVts) return;
    VtTerm fresh;
    for (size_t i = 0; i < kTermioSize; i++) fresh.termio[i] = c.vt[vt].termio[i];
    c.vt[vt] = fresh;
    if (c.pending && c.active == vt) complete(c, c.pending);
}

ConsoleReply console_ioctl(Console& c, int vt, unsigned code, long arg, const uint8_t* in, size_t n) {
    if (vt < 0 || vt > kConsoleVts || !c.vt[vt].open) return fail(EBADF);
    // The console's own descriptor speaks for the terminal on the display.
    VtTerm& t = c.vt[vt ? vt : c.active];
    int self = vt ? vt : c.active;
    switch (code) {
    case KDDISPTYPE:
        if (!c.disptype) return fail(EINVAL);
        return word(static_cast<uint32_t>(c.disptype));
    case KDCONTYPE:
        return ok(c.contype);
    case VT_OPENQRY:
        for (int i = 2; i <= kConsoleVts; i++)
            if (!c.vt[i].open) return word(static_cast<uint32_t>(i));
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
        for (int i = 1; i <= kConsoleVts; i++)
            if (c.vt[i].open) bits |= 1u << i;
        put_le16(&r.data[0], static_cast<unsigned>(c.active));
        put_le16(&r.data[2], 0);
        put_le16(&r.data[4], bits);
        return r;
    }
    case VT_ACTIVATE: {
        int e = console_switch(c, static_cast<int>(arg));
        return e ? fail(e) : ok();
    }
    case VT_WAITACTIVE:
        // The simulator cannot block a caller: a switch still waiting for a
        // release is reported as would-block, and the caller asks again.
        if (arg < 1 || arg > kConsoleVts) return fail(ENXIO);
        return c.active == arg ? ok() : fail(EAGAIN);
    case VT_RELDISP:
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
