/*
 * Asks a running X program for its widget tree and turns the binary answer into a searchable list.
 * tree() calls request(), which takes the selection, announces the request to the shell window and
 * leaves the exchange to wait_reply(). That loop serves the packet, converts the selection once
 * the program owns it, and passes the property it gets through read_reply() and unpack(). The
 * serial ties a reply to its request, and the version learned from a mismatch is kept for later
 * requests. The parsing and lookup functions need no display and work on plain data.
 */
#include "editres.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <time.h>

namespace xh {

namespace {

constexpr uint8_t kSendWidgetTree = 0;
constexpr size_t kHeader = 6;  // serial, op or reply type, 32-bit length

// Monotonic, so a change of the wall clock can't stretch or cut a time-out.
long now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

Atom atom(Display* dpy, const char* name) { return XInternAtom(dpy, name, False); }

// Big-endian fields off the front of a reply, each read checked.
struct Cursor {
    // A reference, not a copy: the vector must outlive the cursor and stay unchanged while it
    // reads.
    const std::vector<uint8_t>& d;
    size_t pos = 0;
    // Like u16() and u32(), leaves both the position and *v alone when too few bytes remain.
    bool u8(uint32_t* v) {
        if (pos + 1 > d.size()) return false;
        *v = d[pos++];
        return true;
    }
    bool u16(uint32_t* v) {
        if (pos + 2 > d.size()) return false;
        *v = (d[pos] << 8) | d[pos + 1];
        pos += 2;
        return true;
    }
    bool u32(uint32_t* v) {
        if (pos + 4 > d.size()) return false;
        *v = (uint32_t(d[pos]) << 24) | (d[pos + 1] << 16) | (d[pos + 2] << 8) | d[pos + 3];
        pos += 4;
        return true;
    }
    // A 16-bit length, then that many bytes without a terminator: 00 03 62 6f 78 reads as "box"
    // and moves pos by 5. A length of 0 gives an empty string.
    bool str(std::string* s) {
        uint32_t n;
        if (!u16(&n) || pos + n > d.size()) return false;
        s->assign(d.begin() + pos, d.begin() + pos + n);
        pos += n;
        return true;
    }
};

// Most significant byte first, the order Cursor reads: 258 becomes 00 00 01 02.
void put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

// Ends a selection request. The requestor waits for this event even when refused, which property
// None tells it; the other fields are copied so that it can match the event to its request.
void notify(Display* dpy, const XSelectionRequestEvent& req, Atom property) {
    XEvent ev = {};
    ev.xselection.type = SelectionNotify;
    ev.xselection.requestor = req.requestor;
    ev.xselection.selection = req.selection;
    ev.xselection.target = req.target;
    ev.xselection.property = property;
    ev.xselection.time = req.time;
    XSendEvent(dpy, req.requestor, False, 0, &ev);
    XFlush(dpy);
}

}  // namespace

Editres::Editres(const std::string& display) {
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_) return;
    // Never mapped. It exists to own the selection and to hold the property the reply arrives in.
    win_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), -10, -10, 1, 1, 0, 0, 0);
}

Editres::~Editres() {
    if (dpy_) XCloseDisplay(dpy_);
}

// Reads a 16-bit count, then per widget its number of ids, the ids, name, class and window. On
// false, out still holds the widgets read before the bad one. Bytes after the last widget are
// ignored.
bool parse_widget_tree(const std::vector<uint8_t>& data, std::vector<EditresWidget>* out) {
    out->clear();
    Cursor c{data};
    uint32_t count;
    if (!c.u16(&count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        EditresWidget w;
        uint32_t n, id, window;
        if (!c.u16(&n)) return false;
        for (uint32_t k = 0; k < n; ++k) {
            if (!c.u32(&id)) return false;
            w.ids.push_back(id);
        }
        // A widget without ids is refused here, because the path loop below computes ids.size() -
        // 1, which would wrap.
        if (n == 0 || !c.str(&w.name) || !c.str(&w.cls) || !c.u32(&window)) return false;
        w.window = window;
        out->push_back(std::move(w));
    }
    // Paths: each widget's parent is the entry whose id list is its own
    // without the last id.
    for (EditresWidget& w : *out) {
        w.path = w.name;
        // Walks up by shortening the id list. For "label" with ids {1, 2, 3}, up = 2 finds {1, 2}
        // "box" and up = 1 finds {1} "top", giving "top.box.label". It joins names, not paths, so
        // the order of the entries doesn't matter; an ancestor not in the list is left out.
        for (size_t up = w.ids.size() - 1; up > 0; --up) {
            for (const EditresWidget& p : *out)
                if (p.ids.size() == up && std::equal(p.ids.begin(), p.ids.end(), w.ids.begin())) {
                    w.path = p.name + "." + w.path;
                    break;
                }
        }
    }
    return true;
}

std::optional<EditresWidget> find_widget(const std::vector<EditresWidget>& tree,
                                         const std::string& name) {
    for (const EditresWidget& w : tree) {
        if (w.name == name || w.path == name) return w;
        // Matches a path's end at a dot only: "box.label" fits "top.box.label", as the character
        // before offset 13 - 9 = 4 is a dot, while "label" doesn't fit "mylabel". The strict >
        // guarantees there is such a character.
        if (w.path.size() > name.size() &&
            w.path.compare(w.path.size() - name.size(), name.size(), name) == 0 &&
            w.path[w.path.size() - name.size() - 1] == '.')
            return w;
    }
    return std::nullopt;
}

std::vector<EditresWidget> Editres::tree(Window shell, int timeout_ms) {
    std::vector<EditresWidget> out;
    std::optional<Reply> r = request(shell, kSendWidgetTree, {}, timeout_ms);
    if (!r) return out;
    if (r->type != 0) {
        // For type 1, unpack() has already taken the length prefix off the text.
        error_ = std::string(r->data.begin(), r->data.end());
        return out;
    }
    if (!parse_widget_tree(r->data, &out)) error_ = "malformed widget tree";
    return out;
}

std::optional<Editres::Reply> Editres::request(Window shell, uint8_t op,
                                               const std::vector<uint8_t>& body, int timeout_ms) {
    if (!dpy_) return std::nullopt;
    error_.clear();
    // At most one retry, for a version mismatch. Each attempt has the full timeout_ms, so a call
    // can take twice that.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A new serial for each attempt lets wait_reply() drop a late answer to an earlier one. It
        // wraps from 255 to 0.
        uint8_t serial = ++serial_;
        std::vector<uint8_t> packet = {serial, op};
        put32(&packet, static_cast<uint32_t>(body.size()));
        packet.insert(packet.end(), body.begin(), body.end());

        Atom sel = atom(dpy_, "EditresComm");
        // Owned before the message goes out, since the program reacts by asking the selection's
        // owner for the packet. Taken again on every attempt because the program took it over to
        // deliver its last reply.
        XSetSelectionOwner(dpy_, sel, win_, CurrentTime);
        XEvent ev = {};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = shell;
        ev.xclient.message_type = atom(dpy_, "Editres");
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = CurrentTime;
        ev.xclient.data.l[1] = static_cast<long>(sel);
        ev.xclient.data.l[2] = serial;
        ev.xclient.data.l[3] = version_;
        XSendEvent(dpy_, shell, False, 0, &ev);
        XFlush(dpy_);

        Reply reply;
        if (!wait_reply(serial, packet, &reply, timeout_ms)) return std::nullopt;
        // A program of another protocol version says which one it speaks.
        if (reply.type == 2 && !reply.data.empty() && attempt == 0 && reply.data[0] != version_) {
            // With version_ at 5 and a reply naming 4, the second attempt sends 4, and so do later
            // requests. A second mismatch is returned to the caller as type 2.
            version_ = reply.data[0];
            continue;
        }
        return reply;
    }
    return std::nullopt;
}

bool Editres::wait_reply(uint8_t serial, const std::vector<uint8_t>& packet, Reply* out,
                         int timeout_ms) {
    const Atom sel = atom(dpy_, "EditresComm");
    const Atom command = atom(dpy_, "EditresCommand");
    const Atom client_value = atom(dpy_, "EditresClientVal");
    const Atom protocol = atom(dpy_, "EditresProtocol");
    const Atom reply_prop = atom(dpy_, "XH_EDITRES_REPLY");
    long end = now_ms() + timeout_ms;
    for (;;) {
        // Drains Xlib's own queue before sleeping: events already read from the connection would
        // not wake the poll() below.
        while (XPending(dpy_)) {
            XEvent ev;
            XNextEvent(dpy_, &ev);
            if (ev.type == SelectionRequest) {
                // The program fetches the request.
                const XSelectionRequestEvent& req = ev.xselectionrequest;
                if (req.target == command && req.property != None) {
                    XChangeProperty(dpy_, req.requestor, req.property, protocol, 8,
                                    PropModeReplace, packet.data(), static_cast<int>(packet.size()));
                    notify(dpy_, req, req.property);
                } else {
                    notify(dpy_, req, None);
                }
            } else if (ev.type == SelectionClear && ev.xselectionclear.selection == sel) {
                // The program took the selection over: it holds the reply.
                XConvertSelection(dpy_, sel, client_value, reply_prop, win_, CurrentTime);
                XFlush(dpy_);
            } else if (ev.type == SelectionNotify && ev.xselection.selection == sel) {
                if (ev.xselection.property == None) {
                    error_ = "the program refused to hand over the reply";
                    return false;
                }
                Property p = read_reply(reply_prop);
                // A stale reply is dropped and the wait goes on. The size check also guards the
                // subtraction of kHeader in unpack().
                if (p.bytes.size() < kHeader || p.bytes[0] != serial) continue;  // not ours
                return unpack(p.bytes, out);
            }
        }
        long left = end - now_ms();
        if (left <= 0) {
            error_ = "no editres answer in time";
            return false;
        }
        struct pollfd p = {ConnectionNumber(dpy_), POLLIN, 0};
        // Sleeps in slices of at most 50 ms: with 120 ms left, 50, 50, then 20. The result isn't
        // needed, as the loop checks the queue and the deadline again either way.
        poll(&p, 1, static_cast<int>(left < 50 ? left : 50));
    }
}

// Gives empty bytes when the property is absent or not in 8-bit format, which wait_reply() treats
// as not its reply. The length limit counts 32-bit units, and True deletes the property once it is
// read to its end.
Editres::Property Editres::read_reply(Atom prop) {
    Property p;
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, win_, prop, 0, 1 << 24, True, AnyPropertyType, &type, &format,
                           &n, &after, &data) == Success &&
        data && format == 8)
        p.bytes.assign(data, data + n);
    if (data) XFree(data);
    return p;
}

// Needs at least kHeader bytes, so the three header reads can't fail. Of 10 bytes, a length of 4
// fits and 5 is refused; bytes beyond the stated length are dropped.
bool Editres::unpack(const std::vector<uint8_t>& bytes, Reply* out) {
    Cursor c{bytes};
    uint32_t serial = 0, type = 0, len = 0;
    c.u8(&serial);
    c.u8(&type);
    c.u32(&len);
    if (len > bytes.size() - kHeader) {
        error_ = "reply shorter than its length";
        return false;
    }
    out->type = static_cast<int>(type);
    out->data.assign(bytes.begin() + kHeader, bytes.begin() + kHeader + len);
    if (out->type == 1) {  // an error text, as a String8
        Cursor t{out->data};
        std::string text;
        // If the text's own length doesn't fit, the data stays as it came.
        if (t.str(&text)) out->data.assign(text.begin(), text.end());
    }
    return true;
}

}  // namespace xh
