// chooser: asks XDMCP hosts whether they will manage this display, lists
// those that answer, and tells the display manager which one was picked.
#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/Box.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Label.h>
#include <X11/Xaw/List.h>
#include <X11/Xaw/Paned.h>
#include <X11/Xaw/Viewport.h>
#include <X11/Xdmcp.h>
#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosts.h"

namespace {

using chooser::Bytes;

// Filled by Xt through the offsets in kResources. answer_xdm takes a null xdm_address to mean that
// no display manager is waiting, and a null client_address as an empty one.
struct Resources {
    ARRAY8* xdm_address;
    ARRAY8* client_address;
    int connection_type;
};

struct Destination {
    sockaddr_in addr;
    bool broadcast;
};

// Shared by the Xt callbacks and actions, which get no client data of their own. A Ping resets
// hosts, rounds and timer, while queries and the two packets stay as main set them up.
struct State {
    XtAppContext app = nullptr;
    Widget top = nullptr, list = nullptr;
    Resources res{};
    int socket = -1;
    std::vector<Destination> queries;
    Bytes broadcast_packet, query_packet;
    chooser::HostList hosts;
    // Must stay unchanged while the list widget shows items; show_hosts replaces both together.
    std::vector<std::string> texts;
    std::vector<const char*> items;  // point into texts, for the list widget
    int rounds = 0;
    // Zero when no round is pending, which is what Ping tests before it removes the timeout.
    XtIntervalId timer = 0;
};
State st;

constexpr int kRounds = 3;
constexpr unsigned long kRoundMs = 2000;

XrmOptionDescRec kOptions[] = {
    {const_cast<char*>("-xdmaddress"), const_cast<char*>("*xdmAddress"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-clientaddress"), const_cast<char*>("*clientAddress"), XrmoptionSepArg,
     nullptr},
    {const_cast<char*>("-connectionType"), const_cast<char*>("*connectionType"), XrmoptionSepArg,
     nullptr},
};

#define XtRARRAY8 "ARRAY8"
// Without a connectionType the immediate default of 0 applies, the type HostList gives IPv4 hosts.
XtResource kResources[] = {
    {const_cast<char*>("xdmAddress"), const_cast<char*>("XdmAddress"), const_cast<char*>(XtRARRAY8),
     sizeof(ARRAY8*), XtOffsetOf(Resources, xdm_address), XtRString, nullptr},
    {const_cast<char*>("clientAddress"), const_cast<char*>("ClientAddress"),
     const_cast<char*>(XtRARRAY8), sizeof(ARRAY8*), XtOffsetOf(Resources, client_address),
     XtRString, nullptr},
    {const_cast<char*>("connectionType"), const_cast<char*>("ConnectionType"), XtRInt, sizeof(int),
     XtOffsetOf(Resources, connection_type), XtRImmediate, nullptr},
};

// String to ARRAY8: the converted value lives as long as the program.
Boolean cvt_array8(Display*, XrmValue*, Cardinal*, XrmValue* from, XrmValue* to, XtPointer*) {
    // Static because Xt may pass no destination; to->addr then points at this variable, which has
    // to outlive the call.
    static ARRAY8* result;
    const char* s = static_cast<const char*>(static_cast<void*>(from->addr));
    std::optional<Bytes> b = chooser::hex_bytes(s ? s : "");
    result = static_cast<ARRAY8*>(malloc(sizeof(ARRAY8)));
    if (!b || !result || !XdmcpAllocARRAY8(result, static_cast<int>(b->size()))) {
        free(result);
        XtStringConversionWarning(s, XtRARRAY8);
        return False;
    }
    // An empty array may have no data pointer, so memcpy is not called for it.
    if (!b->empty()) memcpy(result->data, b->data(), b->size());
    if (to->addr) {
        if (to->size < sizeof(ARRAY8*)) {
            to->size = sizeof(ARRAY8*);
            return False;
        }
        *reinterpret_cast<ARRAY8**>(to->addr) = result;
    } else {
        to->addr = reinterpret_cast<XPointer>(&result);
    }
    to->size = sizeof(ARRAY8*);
    return True;
}

void add_destination(uint32_t addr_net, bool broadcast) {
    Destination d{};
    d.addr.sin_family = AF_INET;
    d.addr.sin_port = htons(chooser::kXdmcpPort);
    d.addr.sin_addr.s_addr = addr_net;
    d.broadcast = broadcast;
    st.queries.push_back(d);
}

// Every IPv4 interface that is up and can broadcast. The kernel's entries
// are walked by their real size.
void add_broadcasts() {
    char buf[2048];
    ifconf ifc;
    ifc.ifc_len = sizeof buf;
    ifc.ifc_buf = buf;
    // The interface ioctls need a socket, so open_socket has to run before the host arguments are
    // read. Without one, BROADCAST adds no destination.
    if (st.socket < 0 || ioctl(st.socket, SIOCGIFCONF, &ifc) < 0) return;
    for (int off = 0; off + static_cast<int>(sizeof(ifreq)) <= ifc.ifc_len; off += sizeof(ifreq)) {
        ifreq ifr;
        // buf is a plain char array with no promise of ifreq alignment, so an entry is copied out
        // before its fields are used.
        memcpy(&ifr, buf + off, sizeof ifr);
        if (ifr.ifr_addr.sa_family != AF_INET) continue;
        ifreq q = ifr;
        if (ioctl(st.socket, SIOCGIFFLAGS, &q) < 0) continue;
        if ((q.ifr_flags & (IFF_BROADCAST | IFF_UP)) != (IFF_BROADCAST | IFF_UP)) continue;
        // Flags and addresses share a union in ifreq, so the flags call has overwritten the
        // address in q. It starts again from the untouched ifr.
        q = ifr;
        if (ioctl(st.socket, SIOCGIFBRDADDR, &q) < 0) continue;
        add_destination(reinterpret_cast<sockaddr_in*>(&q.ifr_broadaddr)->sin_addr.s_addr, true);
    }
}

// Adds what one argument stands for to st.queries: one destination for an address or a name, one
// per suitable interface for BROADCAST. A name that cannot be looked up is dropped silently, and
// the other arguments still count.
void add_host_arg(const char* arg) {
    chooser::HostArg h = chooser::parse_host_arg(arg);
    switch (h.kind) {
        case chooser::HostArg::kBroadcast: add_broadcasts(); return;
        case chooser::HostArg::kAddress: add_destination(h.address, false); return;
        case chooser::HostArg::kSkip: return;
        case chooser::HostArg::kName: break;
    }
    addrinfo hints{}, *res = nullptr;
    // Limits the results to IPv4, which is what makes the cast to sockaddr_in below valid. The
    // first result is the one used.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    if (getaddrinfo(arg, nullptr, &hints, &res) != 0 || !res) return;
    add_destination(reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr, false);
    freeaddrinfo(res);
}

// Sends one query to each destination and schedules the next round until kRounds have gone out.
// Called directly by main and Ping, and by Xt when the timeout fires.
void send_round(XtPointer, XtIntervalId*) {
    // Xt has already dropped a timeout that fires, so its id must not be left for Ping to remove.
    st.timer = 0;
    for (const Destination& d : st.queries) {
        const Bytes& p = d.broadcast ? st.broadcast_packet : st.query_packet;
        sendto(st.socket, p.data(), p.size(), 0, reinterpret_cast<const sockaddr*>(&d.addr),
               sizeof d.addr);
    }
    // rounds becomes 1, 2, 3 and a timeout follows the first two, so the sends fall at about 0,
    // 2000 and 4000 ms.
    if (++st.rounds < kRounds) st.timer = XtAppAddTimeOut(st.app, kRoundMs, send_round, nullptr);
}

std::optional<std::string> name_of(uint32_t addr_net) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addr_net;
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes an address without a name fail instead of coming back as digits, so
    // HostList::add keeps the name the host gave.
    if (getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0,
                    NI_NAMEREQD) != 0)
        return std::nullopt;
    return std::string(host);
}

// Rebuilds the rows from st.hosts. The widget keeps the array and the strings it is given rather
// than copying them, so both live in st.
void show_hosts() {
    st.texts = st.hosts.sorted_texts();
    st.items.clear();
    for (const std::string& t : st.texts) st.items.push_back(t.c_str());
    // Given a count of zero, the widget counts the strings itself up to a null, so an emptied list
    // depends on this entry.
    st.items.push_back(nullptr);
    XawListChange(st.list, st.items.data(), static_cast<int>(st.texts.size()), 0, True);
}

// Runs when the socket has a datagram and takes one per call. Malformed ones are dropped, and the
// list is redrawn only when add reports a change.
void read_answer(XtPointer, int*, XtInputId*) {
    uint8_t buf[XDM_MAX_MSGLEN];
    sockaddr_storage from;
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(st.socket, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return;
    std::optional<chooser::Answer> a = chooser::parse_answer(buf, static_cast<size_t>(n));
    if (!a) return;
    std::optional<uint32_t> ipv4;
    if (from.ss_family == AF_INET) ipv4 = reinterpret_cast<sockaddr_in*>(&from)->sin_addr.s_addr;
    if (st.hosts.add(ipv4, *a, name_of)) show_hosts();
}

// Goes back to the host by its text, because the rows are sorted and their index says nothing
// about the order in HostList. Null when no row is highlighted.
const chooser::Host* selected() {
    XawListReturnStruct* r = XawListShowCurrent(st.list);
    if (!r || r->list_index == XAW_LIST_NONE || !r->string) return nullptr;
    return st.hosts.find_text(r->string);
}

// Prints the choice when there is no xdm_address; otherwise connects to that address over TCP and
// writes the reply record. A socket or connection that fails ends the program with status 1.
void answer_xdm(const chooser::Host& h) {
    ARRAY8* xdm = st.res.xdm_address;
    if (!xdm) {
        fputs(chooser::printed_choice(h).c_str(), stdout);
        return;
    }
    Bytes raw(xdm->data, xdm->data + xdm->length);
    std::optional<chooser::XdmAddress> to = chooser::parse_xdm_address(raw);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        fputs("Cannot create response socket\n", stderr);
        exit(1);
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    if (to) {
        sa.sin_port = to->port_net;
        sa.sin_addr.s_addr = to->addr_net;
    }
    // An address that did not parse is reported like a refused connection, and the test of to
    // keeps connect from running on an unset sa.
    if (!to || connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0) {
        fputs("Cannot connect to xdm\n", stderr);
        exit(1);
    }
    Bytes client;
    if (ARRAY8* c = st.res.client_address) client.assign(c->data, c->data + c->length);
    Bytes rec = chooser::reply_record(client, st.res.connection_type, h.connection_address);
    // write may take just part of the record, so it goes on from where the last call stopped.
    for (size_t off = 0; off < rec.size();) {
        ssize_t n = write(fd, rec.data() + off, rec.size() - off);
        if (n <= 0) break;
        off += static_cast<size_t>(n);
    }
    close(fd);
}

void Accept(Widget, XEvent*, String*, Cardinal*) {
    const chooser::Host* h = selected();
    if (!h) {
        XBell(XtDisplay(st.top), 0);
        return;
    }
    answer_xdm(*h);
    // exit also flushes stdout, which carries the printed choice out.
    exit(0);
}

void Cancel(Widget, XEvent*, String*, Cardinal*) { exit(0); }

// Accept does not look at willing itself. Taking the highlight off an unwilling host makes
// selected() return null, and Accept then rings the bell.
void CheckWilling(Widget, XEvent*, String*, Cardinal*) {
    const chooser::Host* h = selected();
    if (h && !h->willing) XawListUnhighlight(st.list);
}

void Ping(Widget, XEvent*, String*, Cardinal*) {
    // The pending round goes first, or both schedules would keep sending.
    if (st.timer) XtRemoveTimeOut(st.timer);
    st.timer = 0;
    st.hosts.clear();
    show_hosts();
    // Must be zero before send_round, or the count would go on from the old rounds and the new
    // ones would stop early.
    st.rounds = 0;
    send_round(nullptr, nullptr);
}

XtActionsRec kActions[] = {
    {const_cast<char*>("Accept"), Accept},
    {const_cast<char*>("Cancel"), Cancel},
    {const_cast<char*>("CheckWilling"), CheckWilling},
    {const_cast<char*>("Ping"), Ping},
};

// Sets no labels, callbacks or translations. The widget names are therefore what resources go by,
// and the tests look widgets up by them too.
void build() {
    Widget paned = XtVaCreateManagedWidget("paned", panedWidgetClass, st.top, nullptr);
    XtVaCreateManagedWidget("label", labelWidgetClass, paned, nullptr);
    Widget viewport = XtVaCreateManagedWidget("viewport", viewportWidgetClass, paned, nullptr);
    // Without a list the widget would show its own name as a row, so it gets an empty one that
    // ends in null.
    static String empty[] = {nullptr};
    st.list = XtVaCreateManagedWidget("list", listWidgetClass, viewport, XtNlist, empty,
                                      XtNnumberStrings, 0, nullptr);
    Widget box = XtVaCreateManagedWidget("box", boxWidgetClass, paned, nullptr);
    for (const char* name : {"cancel", "accept", "ping"})
        XtVaCreateManagedWidget(name, commandWidgetClass, box, nullptr);
}

void place_and_map() {
    // Keeps the window hidden while it is realized. Its size is settled only then, and the
    // position depends on the size.
    XtVaSetValues(st.top, XtNmappedWhenManaged, False, nullptr);
    XtRealizeWidget(st.top);
    Dimension w, h;
    XtVaGetValues(st.top, XtNwidth, &w, XtNheight, &h, nullptr);
    Screen* s = XtScreen(st.top);
    // Width and height promote to int, so a window larger than the screen gets a negative
    // position. On a 1280x1024 screen, 400x300 lands at 440, 241.
    Position x = static_cast<Position>((WidthOfScreen(s) - w) / 2);
    Position y = static_cast<Position>((HeightOfScreen(s) - h) / 3);
    XtVaSetValues(st.top, XtNx, x, XtNy, y, nullptr);
    XtMapWidget(st.top);
}

// One socket sends the queries and receives the answers, which come back to its port. If it cannot
// be made, st.socket stays -1 and the window still works with an empty list.
void open_socket() {
    st.socket = socket(AF_INET, SOCK_DGRAM, 0);
    if (st.socket < 0) return;
    int on = 1;
    // Broadcast sends are refused without this option; queries to single hosts do not need it, so
    // a failure is only reported.
    if (setsockopt(st.socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) < 0) perror("setsockopt");
    XtAppAddInput(st.app, st.socket, reinterpret_cast<XtPointer>(XtInputReadMask), read_answer,
                  nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // Takes the options it knows out of argv, so what is left from argv[1] on is host arguments.
    st.top = XtVaAppInitialize(&st.app, "Chooser", kOptions, XtNumber(kOptions), &argc, argv,
                               nullptr, nullptr);
    // Has to come before the resources are fetched, since the two address resources need this
    // converter.
    XtSetTypeConverter(XtRString, XtRARRAY8, cvt_array8, nullptr, 0, XtCacheNone, nullptr);
    XtGetApplicationResources(st.top, &st.res, kResources, XtNumber(kResources), nullptr, 0);
    XtAppAddActions(st.app, kActions, XtNumber(kActions));
    build();
    place_and_map();
    st.broadcast_packet = chooser::query_packet(chooser::kBroadcastQuery);
    st.query_packet = chooser::query_packet(chooser::kQuery);
    open_socket();
    for (int i = 1; i < argc; ++i) add_host_arg(argv[i]);
    // Answers that arrive before the main loop starts wait in the socket.
    send_round(nullptr, nullptr);
    XtAppMainLoop(st.app);
    return 0;
}
