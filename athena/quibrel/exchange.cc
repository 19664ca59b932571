/*
 * Lets a client process ask a help browser to show a topic, using two properties on the root
 * window of the default screen. One carries the browser's status, the other a request of the form
 * file:id:topic. RequestHelp reads the status and either writes the request for a listening
 * browser or spawns one with the same values as arguments. On the browser's side, is_file_request
 * picks out the property event and HandleFileRequest reads, splits and opens the request.
 */
#include "exchange.h"

#include <X11/Xatom.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

namespace quibrel {

namespace {

// Atoms are the server's; looking them up per call keeps one process
// correct across several displays.
Atom status_atom(Display* dpy) { return XInternAtom(dpy, "Quibrel Status", False); }
Atom file_atom(Display* dpy) { return XInternAtom(dpy, "Quibrel File", False); }
Window root(Display* dpy) { return RootWindow(dpy, DefaultScreen(dpy)); }

void sleep_ms(int ms) {
    // The remainder is scaled to nanoseconds, which must stay below one second: 1500 ms becomes 1
    // s and 500000000 ns.
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

long now_ms() {
    struct timespec ts;
    // The monotonic clock keeps the deadline in RequestHelp unaffected by changes to the system
    // time.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

}  // namespace

// Splits at the first and last colon, so extra colons fall into the id: "a:b:c:d" gives file "a",
// id "b:c" and topic "d". With a single colon there is no id. An id of the wrong length becomes
// kNoTopicId, but an overlong file or topic rejects the whole request.
std::optional<Request> split_request(std::string_view value) {
    size_t first = value.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    size_t last = value.rfind(':');
    Request r;
    r.file = std::string(value.substr(0, first));
    r.topic_name = std::string(value.substr(last + 1));
    std::string_view id = first == last ? std::string_view() : value.substr(first + 1, last - first - 1);
    r.id = id.size() == kIdLength ? std::string(id) : kNoTopicId;
    if (r.file.size() > kMaxRequestFile || r.topic_name.size() > kMaxRequestTopic)
        return std::nullopt;
    return r;
}

void InternAtoms(Display* dpy) {
    status_atom(dpy);
    file_atom(dpy);
}

void WriteStatus(Display* dpy, int value) {
    int32_t v = value;
    unsigned char bytes[4];
    std::memcpy(bytes, &v, 4);
    XChangeProperty(dpy, root(dpy), status_atom(dpy), XA_INTEGER, 8, PropModeReplace, bytes, 4);
    XSync(dpy, False);
}

// A missing property, a wrong type or format, fewer than 4 bytes or any other value all read as
// kStatusNone, so callers see just two states.
int ReadStatus(Display* dpy) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    int answer = kStatusNone;
    if (XGetWindowProperty(dpy, root(dpy), status_atom(dpy), 0, 1024, False, XA_INTEGER, &type,
                           &format, &n, &after, &data) == Success &&
        type == XA_INTEGER && format == 8 && n >= 4) {
        int32_t v;
        std::memcpy(&v, data, 4);
        if (v == kStatusListening) answer = kStatusListening;
    }
    if (data) XFree(data);
    return answer;
}

bool is_file_request(Display* dpy, const XEvent& ev) {
    return ev.type == PropertyNotify && ev.xproperty.window == root(dpy) &&
           ev.xproperty.atom == file_atom(dpy);
}

void HandleFileRequest(Display* dpy, HelpBrowser& b) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so 1024 covers up to 4096 bytes.
    if (XGetWindowProperty(dpy, root(dpy), file_atom(dpy), 0, 1024, False, XA_STRING, &type,
                           &format, &n, &after, &data) != Success)
        return;
    std::string value;
    bool string = type == XA_STRING && format == 8;
    if (string) value.assign(reinterpret_cast<char*>(data), n);
    if (data) XFree(data);
    if (!string) return;
    std::optional<Request> r = split_request(value);
    if (!r) return;
    // While a file is being edited, only requests for that same file go through, so another one
    // can't replace it.
    if (b.mode == Mode::Edit && !b.loaded_name.empty() && r->file != b.loaded_name) {
        if (b.hooks.show_message)
            b.hooks.show_message("Quibrel: request for [" + r->file + "] ignored while editing");
        return;
    }
    OpenHelp(b, std::getenv("PATH"), r->file, r->id, r->topic_name);
}

void ExitBrowser(Display* dpy) {
    WriteStatus(dpy, kStatusNone);
    XDeleteProperty(dpy, root(dpy), file_atom(dpy));
    XDeleteProperty(dpy, root(dpy), status_atom(dpy));
    // Waits until the server has processed the deletions before the process ends.
    XSync(dpy, False);
    std::exit(0);
}

// Returns the status found on entry, so kStatusNone comes back even when the new browser starts up
// in time.
int RequestHelp(Widget w, const char* file, const char* id, const char* name,
                const RequestOptions& opt) {
    Display* dpy = XtDisplay(w);
    std::string topic = id && std::strlen(id) == kIdLength ? id : kNoTopicId;
    std::string topic_name = name ? name : "";
    std::string help = file ? file : "";
    int status = ReadStatus(dpy);
    if (status == kStatusListening) {
        std::string value = help + ":" + topic + ":" + topic_name;
        XChangeProperty(dpy, root(dpy), file_atom(dpy), XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value.data()),
                        static_cast<int>(value.size()));
        XSync(dpy, False);
        return status;
    }
    char* argv[] = {const_cast<char*>(opt.program), &help[0], &topic[0], &topic_name[0], nullptr};
    pid_t pid;
    int rc = posix_spawnp(&pid, opt.program, nullptr, nullptr, argv, environ);
    if (rc != 0) {
        std::fprintf(stderr, "Could not invoke Quibrel, return code =%d\n", rc);
        return status;
    }
    // The widget stays insensitive during the wait, and the flush makes that visible at once
    // because no events are dispatched in the loop.
    XtSetSensitive(w, False);
    XFlush(dpy);
    long end = now_ms() + opt.wait_ms;
    bool reaped = false;
    // Ends when the browser reports that it is listening, when the time is up, or when the child
    // exits early.
    while (ReadStatus(dpy) == kStatusNone && now_ms() < end) {
        int st;
        if (waitpid(pid, &st, WNOHANG) == pid) {
            reaped = true;
            break;
        }
        sleep_ms(50);
    }
    // A browser still running is left to run; one that ended meanwhile is
    // reaped so it leaves no zombie.
    if (!reaped) waitpid(pid, nullptr, WNOHANG);
    XtSetSensitive(w, True);
    XSync(dpy, False);
    return status;
}

}  // namespace quibrel
