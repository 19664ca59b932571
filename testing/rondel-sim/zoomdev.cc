/*
 * Answers device controls for the screen, keyboard and mouse during a zoom, and holds the failures
 * asked for in advance. For SETPPIFUNC, zoom_control first has check_ppi_request compare the
 * request with what the Console reports, and a refusal leaves ZoomDevices as it was. Faults are a
 * separate table, filled by fault_command and consumed by fault_take; zoom_control does not
 * consult it, so its caller has to ask for a fault itself. zoom_state only reads, and joins
 * console and device state into one line of text.
 */
#include "zoomdev.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "le_bytes.h"
#include "rondel.h"

namespace {

ConsoleReply result(int err) {
    ConsoleReply r;
    r.ret = err ? -1 : 0;
    r.err = err;
    return r;
}

// One expected value in a record. Sizes 1 and 2 are read as such and any other size as four bytes,
// little-endian.
struct Field {
    const char* name;
    size_t offset, size;
    uint32_t want;
};

// The first field of `rec` that differs from its table entry, or null.
const char* first_wrong(const uint8_t* rec, const Field* f, size_t count) {
    // Table order decides which name is reported when several fields differ.
    for (size_t i = 0; i < count; i++) {
        const uint8_t* p = rec + f[i].offset;
        uint32_t v = f[i].size == 1 ? p[0] : f[i].size == 2 ? le16(p) : le32(p);
        if (v != f[i].want) return f[i].name;
    }
    return nullptr;
}

// The display's types as valo may give them: as the console reported them,
// or EGA on a monitor of type 0 for a VGA it is told to treat as EGA.
bool display_types_ok(const Console& c, const uint8_t* rec) {
    unsigned disp = le16(rec + 2), mon = le16(rec + 4);
    if (disp == static_cast<unsigned>(c.disptype) &&
        mon == static_cast<unsigned>(console_monitor(c.disptype)))
        return true;
    // The pair is accepted only as a whole: type 4 with a monitor other than 0 fails, as does type
    // 4 on a console of another type than 5, unless the console reported exactly that.
    return c.disptype == 5 && disp == 4 && mon == 0;
}

const char* check_ppi_request(const Console& c, long v86pid, ZoomDev dev, const uint8_t* in,
                              size_t n, std::string* what) {
    // Has to come first: the fixed part is read below without further checks, and the record
    // length is found by a subtraction that would wrap on a shorter request.
    if (n < kPpiRequestSize) return "length";
    uint32_t kind = le32(in + 4);
    const uint8_t* rec = in + kPpiRequestSize;
    size_t reclen = n - kPpiRequestSize;
    char buf[160];
    std::snprintf(buf, sizeof buf, " pid=%u kind=%x record=%zu", le32(in), kind, reclen);
    *what += buf;
    // The summary is added before this first comparison, so a refused request still shows its pid,
    // kind and record length.
    if (static_cast<long>(le32(in)) != v86pid) return "pid";
    if (std::memcmp(in + 16, kPpiDescriptor, sizeof kPpiDescriptor) != 0) return "descriptor";
    // With no terminal in mc_vt, both values have to be 0 in the record.
    uint32_t id = c.mc_vt ? console_mc_id(c.mc_vt) : 0,
             data = c.mc_vt ? console_mc_data(c.mc_vt) : 0;
    unsigned contype = static_cast<unsigned>(c.contype);
    if (dev == ZD_SCREEN) {
        if (kind != 0) return "kind";
        // The length is settled before any field is read; the last one, at offset 16, ends at byte
        // 20.
        if (reclen != 20) return "record";
        std::snprintf(buf, sizeof buf, " contype=%u disp=%u mon=%u mc_id=%x mc_data=%x", le16(rec),
                      le16(rec + 2), le16(rec + 4), le32(rec + 8), le32(rec + 12));
        *what += buf;
        const Field f[] = {{"contype", 0, 2, contype},
                           {"mc_id", 8, 4, id},
                           {"mc_data", 12, 4, data},
                           {"word 16", 16, 4, 0}};
        if (const char* bad = first_wrong(rec, f, sizeof f / sizeof f[0])) return bad;
        // Checked apart from the table because two different pairs of types are valid.
        return display_types_ok(c, rec) ? nullptr : "display type";
    }
    if (dev == ZD_KBD) {
        if (kind != 0x20002) return "kind";
        if (reclen != 32) return "record";
        std::snprintf(buf, sizeof buf, " contype=%u mc_id=%x mc_data=%x", le16(rec), le32(rec + 24),
                      le32(rec + 28));
        *what += buf;
        const Field f[] = {{"contype", 0, 2, contype}, {"byte 3", 3, 1, 0},   {"word 4", 4, 4, 0},
                           {"word 8", 8, 4, 0},        {"word 12", 12, 4, 4}, {"word 16", 16, 4, 0},
                           {"byte 20", 20, 1, 1},      {"byte 21", 21, 1, 0}, {"mc_id", 24, 4, id},
                           {"mc_data", 28, 4, data}};
        return first_wrong(rec, f, sizeof f / sizeof f[0]);
    }
    // What remains is the mouse, which sends no record at all and a zero word at offset 8.
    if (kind != 0) return "kind";
    if (le32(in + 8) != 0 || reclen) return "record";
    return nullptr;
}

}  // namespace

ConsoleReply zoom_control(ZoomDevices& z, const Console& c, long v86pid, ZoomDev dev, unsigned code,
                          const uint8_t* in, size_t n, std::string* what) {
    switch (code) {
    case SETPPIFUNC:
        if (const char* bad = check_ppi_request(c, v86pid, dev, in, n, what)) {
            *what += std::string(" bad ") + bad;
            return result(EINVAL);
        }
        // Reached only by an accepted request. Repeating one is allowed and changes nothing.
        z.switched[dev] = true;
        return result(0);
    case PPI_ENABLE:
    case PPI_DISABLE:
        // Each control belongs to one device: PPI on and off to the keyboard, acquire and release
        // to the screen, disconnect to the mouse. On another device it fails with EINVAL.
        if (dev != ZD_KBD) return result(EINVAL);
        z.ppi = code == PPI_ENABLE;
        // Ending the zoom hands the display and keyboard back to the window.
        if (!z.ppi) z.switched[ZD_SCREEN] = z.switched[ZD_KBD] = false;
        return result(0);
    case MIOC_ACQUIRE:
    case MIOC_RELEASE:
        if (dev != ZD_SCREEN) return result(EINVAL);
        z.held = code == MIOC_ACQUIRE;
        return result(0);
    case PPI_DISCONNECT:
        if (dev != ZD_MOUSE) return result(EINVAL);
        // PPI_DISABLE leaves the mouse switched, so it takes this control to clear it.
        z.switched[ZD_MOUSE] = false;
        return result(0);
    default: return result(EINVAL);
    }
}

int fault_take(Faults& f, unsigned code) {
    auto k = f.find(code);
    if (k == f.end()) return 0;
    // Copied before the erase, which makes the iterator invalid.
    int err = k->second.err;
    if (!k->second.always) f.erase(k);
    return err;
}

bool fault_command(Faults& f, const std::string& words) {
    std::istringstream in(words);
    std::string name, err, mode, extra;
    in >> name >> err >> mode >> extra;
    // Only a bare "off" clears the table; with more words it is looked up as a control name like
    // any other.
    if (name == "off" && err.empty()) {
        f.clear();
        return true;
    }
    // The errno may be left out, which puts "always" in its place: the swap leaves err empty, so
    // EIO applies, and mode set.
    if (err == "always" && mode.empty()) std::swap(err, mode);
    unsigned code = control_code(name);
    int e = EIO;
    if (!err.empty()) {
        bool number = std::isdigit(static_cast<unsigned char>(err[0]));
        e = number ? std::atoi(err.c_str()) : rdl_errno_value(err.c_str());
        // An unknown name would come back as EIO.
        if (!number && err != rdl_errno_name(e)) e = 0;
    }
    // All checks come before the table is touched, so a rejected command leaves earlier faults
    // standing. A zero or negative errno is refused because fault_take uses 0 for no fault.
    if (!code || e <= 0 || !(mode.empty() || mode == "always") || !extra.empty()) return false;
    // Replaces an earlier fault on the same control, so they do not queue up.
    f[code] = {e, mode == "always"};
    return true;
}

std::string zoom_state(const Console& c, const ZoomDevices& z, int dosleds,
                       const pid_t holders[kConsoleVts + 1]) {
    char b[256];
    std::snprintf(b, sizeof b,
                  "active=%d pending=%d leds=%d dosleds=%d ppi=%s switched=%s%s%s held=%s",
                  c.active, c.pending, c.leds, dosleds, z.ppi ? "on" : "off",
                  z.switched[ZD_SCREEN] ? "screen," : "", z.switched[ZD_KBD] ? "kbd," : "",
                  z.switched[ZD_MOUSE] ? "mouse," : "", z.held ? "yes" : "no");
    std::string s = b;
    if (c.zoom_set)
        std::snprintf(b, sizeof b, " setzoom=vt%02d,%02x,%02x", c.zoom_vt, c.zoom_mods,
                      c.zoom_scan);
    else std::snprintf(b, sizeof b, " setzoom=none");
    s += b;
    // Terminals count from 1, and holders is indexed by the same number, leaving its entry 0
    // unread. A holder of 0 prints as "none".
    for (int i = 1; i <= kConsoleVts; i++) {
        const VtTerm& t = c.vt[i];
        if (!t.is_open()) continue;
        // The four flag words are 16-bit values at offsets 0, 2, 4 and 6, and the control
        // characters follow at kTermioCcOffset.
        const uint8_t* io = t.termio;
        std::snprintf(b, sizeof b,
                      " | vt%02d opens=%d mode=%s rel=%u acq=%u fr=%u kb=%d kd=%d iflag=%04x "
                      "oflag=%04x cflag=%04x lflag=%04x vmin=%u vtime=%u holder=",
                      i, t.opens, t.mode == VT_PROCESS ? "process" : "auto", t.relsig, t.acqsig,
                      t.frsig, t.kbmode, t.kdmode, le16(io), le16(io + 2), le16(io + 4),
                      le16(io + 6), io[kTermioCcOffset + VMIN_INDEX],
                      io[kTermioCcOffset + VTIME_INDEX]);
        s += b;
        s += holders[i] ? std::to_string(holders[i]) : "none";
    }
    return s;
}
