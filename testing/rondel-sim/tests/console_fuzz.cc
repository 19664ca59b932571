// Any sequence of opens, closes, switches and controls with any records a
// peer sends: the console stays consistent, and every reply and log line
// is built from bytes that were there.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console.h"
#include "rondel.h"
#include "zoomdev.h"

namespace {

const unsigned kCodes[] = {
    KDDISPTYPE,     KDSKBMODE,  KDSETMODE,   KDGETLED,      KDSETLED,     KDCONTYPE,
    MULT_CON_INIT,  CON_TCGETA, CON_TCSETAW, VT_OPENQRY,    VT_GETMODE,   VT_SETMODE,
    VT_GETSTATE,    VT_RELDISP, VT_ACTIVATE, VT_WAITACTIVE, KDDISPINFO,   GETPPIFUNC,
    SETZOOM,        SETPPIFUNC, PPI_ENABLE,  PPI_DISABLE,   MIOC_ACQUIRE, MIOC_RELEASE,
    PPI_DISCONNECT, 0x4B99,
};
constexpr size_t kNumCodes = sizeof kCodes / sizeof kCodes[0];

void check(const Console& c) {
    if (c.active < 1 || c.active > kConsoleVts || c.pending < 0 || c.pending > kConsoleVts)
        std::abort();
    if (!c.vt[c.active].is_open()) std::abort();
    for (const VtSignal& s : c.signals)
        if (s.vt < 1 || s.vt > kConsoleVts || s.sig < 1 || s.sig > 64) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Console c;
    ZoomDevices z;
    size_t i = 0;
    while (i + 5 <= size) {
        uint8_t op = data[i], a = data[i + 1], b = data[i + 2];
        int8_t arg = static_cast<int8_t>(data[i + 3]);
        size_t n = data[i + 4] % 64;
        i += 5;
        if (n > size - i) n = size - i;
        // A copy of exactly n bytes, so that a read past the record is seen.
        std::vector<uint8_t> rec(data + i, data + i + n);
        i += n;
        int vt = a % (kConsoleVts + 2);
        switch (op % 8) {
        case 0: console_open(c, vt); break;
        case 1: console_close(c, vt); break;
        case 2: console_switch(c, vt); break;
        case 3: console_abandon(c, vt); break;
        default: {
            unsigned code = kCodes[b % kNumCodes];
            ConsoleReply r;
            std::string what;
            if (code >= 0xAF00 && code <= 0xAFFF && code != GETPPIFUNC && code != SETZOOM)
                r = zoom_control(z, c, 4242, static_cast<ZoomDev>(a % 3), code, rec.data(),
                                 rec.size(), &what);
            else r = console_ioctl(c, vt, code, arg, rec.data(), rec.size());
            if ((r.ret < 0) != (r.err != 0) || r.data.size() > 16 + 1) std::abort();
            control_summary(code, arg, rec.data(), rec.size(), r, what);
        }
        }
        check(c);
        c.signals.clear();
    }
    return 0;
}
