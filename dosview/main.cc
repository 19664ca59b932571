// valo: shows one DOS session of the Rondel emulator in an X window. The
// emulator starts it with eleven positional arguments and inherited device
// descriptors; everything after start-up runs from the one poll loop.
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "devctl.h"
#include "dos_widget.h"
#include "graphics.h"
#include "hotkey.h"
#include "kbring.h"
#include "keyhandler.h"
#include "menu.h"
#include "mouse.h"
#include "msg.h"
#include "text_screen.h"
#include "xlate.h"
#include "zoom.h"
#include "requests.h"
#include "rondel.h"
#include "trace.h"
#include "valo.h"

static XtAppContext app_context;
static Display* dpy;
// Number of the exit signal that arrived, 0 for none. The handler writes it and check_exit_signal
// reads it, hence the volatile sig_atomic_t.
static volatile sig_atomic_t exit_signal = 0;
static sigset_t loop_sigmask;  // the mask in force while the loop waits

// Matched against the fixed argument list in init_toolkit, not against the arguments the process
// was started with.
static XrmOptionDescRec options[] = {
    {const_cast<char*>("-geometry"), const_cast<char*>("*geometry"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-b"), const_cast<char*>("*internalBorder"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-cr"), const_cast<char*>("*cursorColor"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-fb"), const_cast<char*>("*boldFont"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-ms"), const_cast<char*>("*pointerColor"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("="), const_cast<char*>("*geometry"), XrmoptionStickyArg, nullptr},
};

#define RES_STRING(n, c, field, def)                                                   \
    {const_cast<char*>(n), const_cast<char*>(c), const_cast<char*>(XtRString),         \
     sizeof(String), XtOffsetOf(AppResources, field), const_cast<char*>(XtRString),    \
     (XtPointer)(def)}
// The default is text such as "on" or "false", which Xt converts to a Boolean when no resource
// sets the field.
#define RES_BOOL(n, c, field, def)                                                     \
    {const_cast<char*>(n), const_cast<char*>(c), const_cast<char*>(XtRBoolean),        \
     sizeof(Boolean), XtOffsetOf(AppResources, field), const_cast<char*>(XtRString),   \
     (XtPointer)(def)}
// The immediate default stores the index itself as the pixel value, so a colour nobody configured
// keeps 0 to 15. The offset selects element i of dos_color, and the shared class lets one DosColor
// resource set all sixteen.
#define RES_COLOR(n, i)                                                                \
    {const_cast<char*>(n), const_cast<char*>("DosColor"), const_cast<char*>(XtRPixel), \
     sizeof(Pixel), XtOffsetOf(AppResources, dos_color) + (i) * sizeof(Pixel),        \
     const_cast<char*>(XtRImmediate), reinterpret_cast<XtPointer>(i)}

static XtResource resources[] = {
    RES_STRING("name", "Name", name, "dos"),
    RES_STRING("iconGeometry", "IconGeometry", iconGeometry, nullptr),
    RES_STRING("title", "Title", title, nullptr),
    RES_BOOL("installcolormap", "InstallColorMap", installcolormap, "false"),
    RES_STRING("sequence", "Sequence", sequence, "ALT-d"),
    RES_STRING("menubutton", "MenuButton", menubutton, "3"),
    RES_BOOL("refreshbutton", "RefreshButton", refreshbutton, "on"),
    RES_BOOL("cutandpaste", "CutAndPaste", cutandpaste, "off"),
    RES_BOOL("fastmenu", "Fastmenu", fastmenu, "on"),
    RES_STRING("xcodetable", "Xcodetable", xcodetable, nullptr),
    RES_STRING("xsymtable", "Xsymtable", xsymtable, nullptr),
    RES_STRING("capslock_led", "Xkey_ledname", capslock_led, "none"),
    RES_STRING("numlock_led", "Xkey_ledname", numlock_led, "none"),
    RES_STRING("scrolllock_led", "Xkey_ledname", scrolllock_led, "none"),
    RES_STRING("colormapFocusPolicy", "ColormapFocusPolicy", colormapFocusPolicy, "explicit"),
    RES_COLOR("black", 0),       RES_COLOR("blue", 1),          RES_COLOR("green", 2),
    RES_COLOR("cyan", 3),        RES_COLOR("red", 4),           RES_COLOR("magenta", 5),
    RES_COLOR("brown", 6),       RES_COLOR("lightgray", 7),     RES_COLOR("gray", 8),
    RES_COLOR("lightblue", 9),   RES_COLOR("lightgreen", 10),   RES_COLOR("lightcyan", 11),
    RES_COLOR("lightred", 12),   RES_COLOR("lightmagenta", 13), RES_COLOR("yellow", 14),
    RES_COLOR("white", 15),
};
// Fifteen settings and sixteen colours. Adding or dropping an entry means changing this number
// too.
static_assert(sizeof resources / sizeof resources[0] == 31, "31 application resources");

struct AdapterName {
    const char* name;
    int code;
};
static const AdapterName adapters[] = {
    {"mono", ADAPTER_MONO}, {"cga", ADAPTER_CGA}, {"ega", ADAPTER_EGA},
    {"vga", ADAPTER_VGA},   {"herc", ADAPTER_HERC},
};

// main_loop indexes this by adapter, so the order must follow the ADAPTER_ codes. Slot 0 is empty
// because parse_arguments rejects an adapter of 0.
static const ScreenReader readers[] = {nullptr,     vmono_update, vcga_update,
                                       vega_update, vvga_update,  vherc_update};

// parse_arguments reads argv[4] and beyond right after its count check, so it relies on this call
// not coming back.
static void command_line_error(int argc, char** argv) {
    std::fputs("Command line error\n", stderr);
    for (int i = 0; i < argc; i++) std::fprintf(stderr, "%s ", argv[i]);
    std::fputc('\n', stderr);
    valoexit();
}

// Attaches a segment at the exact address the caller names. Id -1 gives a null pointer, while a
// bad address or a failed shmat gives the pointer value -1; attach_failed recognises both.
static unsigned char* mem_attach(int shmid, unsigned long addr) {
    TRACE(T_GENERAL, "mem_attach(%d %lx)\n", shmid, addr);
    if (shmid == -1) return nullptr;
    // Zero has to be refused here, since shmat would take it as leave to choose an address itself.
    if (addr == 0 || addr > 0x0fffffff) return reinterpret_cast<unsigned char*>(-1);
    void* p = shmat(shmid, reinterpret_cast<void*>(addr), 0);
    if (p == reinterpret_cast<void*>(-1)) {
        // errno is saved first because shmctl may change it before the trace line prints it.
        int e = errno;
        shmctl(shmid, IPC_RMID, nullptr);
        TRACE(T_GENERAL, "shmat failed errno=%d\n", e);
        return reinterpret_cast<unsigned char*>(-1);
    }
    return static_cast<unsigned char*>(p);
}

static bool attach_failed(unsigned char* p) {
    return p == nullptr || p == reinterpret_cast<unsigned char*>(-1);
}

// Opens the stream that belongs to an inherited device descriptor and
// initialises it with the VM86 process id.
static int open_stream(const char* tmpl_prefix, int inherited, const char* what) {
    char name[64];
    dev_t rdev;
    // The inherited descriptor serves only to find the device number; the stream is then opened
    // anew and that descriptor is returned.
    if (rdl_fstat_rdev(inherited, &rdev) != 0) {
        std::snprintf(name, sizeof name, "%s?", tmpl_prefix);
        std::fprintf(stderr, "ERROR:Cannot open %s\n", name);
        valoexit();
    }
    // The low byte of the device number becomes the suffix: 0x0503 with prefix "/dev/vskbd/vskbd"
    // opens "/dev/vskbd/vskbd3".
    std::snprintf(name, sizeof name, "%s%u", tmpl_prefix, static_cast<unsigned>(rdev & 0xff));
    int fd = rdl_open(name, O_RDWR | O_NDELAY);
    if (fd < 0) {
        std::fprintf(stderr, "ERROR:Cannot open %s\n", name);
        valoexit();
    }
    TRACE(T_GENERAL, "Streams %s vpi fd=%d\n", what, fd);
    int pid = V86pid;
    int r = str_ioctl(fd, DINIT, 1, &pid, 4);
    if (r < 0) {
        int e = errno;
        TRACE(T_GENERAL, "DINIT failed %s err=%d\n", name, e);
        std::fprintf(stderr, "ERROR: init %s failed. errno=%d\n", name, e);
        valoexit();
    }
    TRACE(T_GENERAL, "Streams %s vpi DINIT ret %d\n", what, r);
    return fd;
}

// An X protocol error is treated as fatal: the error text and the failed request go to the trace
// and to stderr, then the program leaves through valoexit.
static int x_error_handler(Display* d, XErrorEvent* ev) {
    char text[1024];
    XGetErrorText(d, ev->error_code, text, sizeof text);
    TRACE(T_GENERAL, "%s: X ERROR: %s\n", progname, text);
    std::fprintf(stderr, "%s: %s\n", progname, text);
    char name[128], line[384];
    request_name(d, ev->request_code, name, sizeof name);
    int n = std::snprintf(line, sizeof line, "  with X function %s (code %d, minor %d),", name,
                          ev->request_code, ev->minor_code);
    // name holds at most 127 characters, so n stays well below the 384 bytes of line and the
    // remaining size cannot wrap around.
    std::snprintf(line + n, sizeof line - static_cast<size_t>(n),
                  " (serial #%ld, resource id %lx)\n", static_cast<long>(ev->serial),
                  static_cast<unsigned long>(ev->resourceid));
    TRACE(T_GENERAL, "%s", line);
    std::fputs(line, stderr);
    std::fflush(nullptr);
    valoexit();
    return 0;
}

static int x_io_error_handler(Display*) {
    // perror comes first, while errno still tells why the connection broke. Xlib ends the process
    // itself if this handler returns, so the orderly exit has to happen in here.
    std::perror(progname);
    dos_widget = nullptr;  // the connection is gone: nothing to flush
    if (exit_started) valoexit_after_flush();  // lost under valoexit's own flush
    valoexit();
    return 0;
}

// Exit signals only raise a flag: they are unblocked while the loop waits
// in poll, which they interrupt, and the loop takes the orderly exit.
static void exit_signal_handler(int sig) { exit_signal = sig; }

// Handlers are installed before the signals are blocked, and the mask for the wait is worked out
// last from what was blocked.
static void install_signals() {
    signal(SIGINT, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    struct sigaction sa = {};
    sa.sa_handler = exit_signal_handler;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGQUIT, SIGTERM, SIGSYS}) sigaction(s, &sa, nullptr);
    // SIGABRT no longer ends the program by itself: it calls trace_toggle.
    signal(SIGABRT, trace_toggle);
    struct sigaction fault = {};
    fault.sa_sigaction = fault_handler;
    // SA_RESETHAND restores the default action on entry, so a second fault of the same kind ends
    // the process instead of entering the handler again.
    fault.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&fault.sa_mask);
    sigaction(SIGSEGV, &fault, nullptr);
    sigaction(SIGBUS, &fault, nullptr);

    sigset_t block;
    sigemptyset(&block);
    for (int s : {SIGQUIT, SIGTERM, SIGSYS}) sigaddset(&block, s);
    // The zoom's signals, too, come only while the loop waits.
    add_zoom_signals(&block);
    // The previous mask lands in loop_sigmask. From here on a blocked signal stays pending until
    // the loop polls with that mask.
    sigprocmask(SIG_BLOCK, &block, &loop_sigmask);
    // The process may have been started with some of these signals already blocked. Taking them
    // out of the saved mask makes sure they get through during the wait.
    for (int s = 1; s < NSIG; s++)
        if (sigismember(&block, s)) sigdelset(&loop_sigmask, s);
}

// Runs while the exit signals are blocked, so none can slip in between this test and the poll: a
// late one stays pending and interrupts the wait.
static void check_exit_signal() {
    if (!exit_signal) return;
    TRACE(T_GENERAL, "VALO: caught signal %d\n", static_cast<int>(exit_signal));
    valoexit();
}

// Called from main_loop once unzoom_pending is set. It repaints straight away on EGA and VGA and
// asks for a refresh on the next display event.
static void unzoom_cleanup() {
    unzoom_pending = 0;
    TRACE(T_GENERAL, "UnzoomValoCleanup\n");
    hide_zoom_notice();
    if (!(valoState & EXITING)) {
        if (adapter == ADAPTER_EGA) vega_update(screen_base);
        else if (adapter == ADAPTER_VGA) vvga_update(screen_base);
    }
    XFlush(dpy);
    TRACE(T_GENERAL, "turning ON valoState REFRESH\n");
    reader_state(dos_widget).refresh = true;
    // Runs the focus handler again if the window still has the focus after the zoom.
    if (valoState & FOCUS) focus_func(dos_widget, nullptr, nullptr);
}

// Takes one message from the display stream and then reads the screen memory. The message carries
// just a counter, so a failed read is traced and the screen is still updated.
static void display_stream_input() {
    static uint32_t last = 0;
    uint32_t counter = 0;
    int cl = 0, dl = 0;
    // Control and data parts share the same four-byte variable, so the counter is picked up from
    // whichever part brings it.
    int r = rdl_getmsg(disp_stream, &counter, 4, &cl, &counter, 4, &dl);
    if (r < 0) {
        TRACE(T_UPDATE, "getmsg ret %d errno %d", r, errno);
    } else {
        TRACE(T_UPDATE, "getmsg %u\n", counter);
        // A gap is only traced: with last 7 and counter 10 the difference is 3. Nothing has to be
        // made up for, because the reader works from the screen memory and not from the messages.
        if (counter != last + 1) TRACE(T_DETAIL, "last=%u now=%u diff=%u\n", last, counter, counter - last);
        last = counter;
    }
    loop_cursor_hide();
    ReaderState& st = reader_state(dos_widget);
    // While zoomed the screen is left alone unless force_update asks for a pass.
    if (!(valoState & ZOOMED) || st.force_update) {
        if (screen_reader(screen_base) == 0 && (debug_mask & T_NOCHANGE))
            trace_printf("No change\n");
    } else {
        TRACE(T_GENERAL, "scrn evnt while zoomed\n");
    }
    // A refresh request lasts for one display event; unzoom_cleanup sets it again when needed.
    if (st.refresh) {
        TRACE(T_GENERAL, "turning off valoState REFRESH bit\n");
        st.refresh = false;
    }
}

static void x_input() {
    TRACE(T_XEVENT, "X event\n");
    // The setting is a digit, so "3" becomes button 3. init_toolkit has made sure that the string
    // is not empty.
    unsigned menubutton = static_cast<unsigned>(app_res.menubutton[0] - '0');
    // Drains the queue before returning. The first test looks only at what Xlib already holds;
    // XPending also flushes output and reads the connection.
    while (XEventsQueued(dpy, QueuedAlready) || XPending(dpy)) {
        XNextEvent(dpy, &last_event);
        // xbutton.button means something only for button events, so the test below looks at the
        // event type first.
        last_button = last_event.xbutton.button;
        if (dos_menu && last_event.type == ButtonRelease && last_button != menubutton)
            XtUnmanageChild(dos_menu);
        // A requested pointer grab is renewed at the next button release, with the pointer
        // confined to the DOS window, and before the widget sees that release.
        if (regrab_pending && last_event.type == ButtonRelease) {
            Window w = XtWindow(dos_widget);
            XGrabPointer(dpy, w, True, 0, GrabModeAsync, GrabModeAsync, w, focus_cursor,
                         CurrentTime);
            regrab_pending = 0;
        }
        TRACE(T_XEVENT, "XtDispatchEvent %d\n", last_event.type);
        XtDispatchEvent(&last_event);
    }
}

// Each round shows the cursor, sends pending output, waits, and then serves what is ready. Nothing
// here returns; the program ends through valoexit or fatal_error.
[[noreturn]] static void main_loop() {
    screen_reader = readers[adapter];
    for (;;) {
        loop_cursor_show();
        // The poll does not send what Xlib has buffered, so without this flush the last drawing
        // could stay unseen for the whole wait.
        XFlush(dpy);
        if ((debug_mask & T_GENERAL) && log_fp) std::fflush(log_fp);
        int r, queued;
        // The wait ends when a device is ready, when events or an unzoom were already pending, or
        // on an error other than EINTR. After an interruption the round starts again, so an exit
        // signal is acted on at once.
        do {
            check_exit_signal();
            // The console waits for the answer to its switch: act at once.
            if (run_zoom_signals()) XFlush(dpy);
            for (pollfd& p : poll_fds) p.revents = 0;
            // Events Xlib has already read would wait for the next one to
            // arrive: look at the devices without blocking and serve them.
            queued = XEventsQueued(dpy, QueuedAlready) || unzoom_pending;
            r = rdl_poll(poll_fds, 3, queued ? 0 : -1, &loop_sigmask);
        } while ((r == 0 && !queued) || (r < 0 && errno == EINTR));
        if (r < 0) fatal_error("can't poll devices");
        // A hangup with input still waiting is let through so that the remaining data can be read
        // first. The other conditions are fatal, and errno is set because a successful poll
        // reports no error of its own.
        for (const pollfd& p : poll_fds) {
            if ((p.revents & (POLLPRI | POLLERR | POLLNVAL)) ||
                ((p.revents & POLLHUP) && !(p.revents & POLLIN))) {
                errno = EBADF;
                fatal_error("error polling device");
            }
        }
        // An unzoom goes first, so that the refresh it requests already applies to display input
        // served in the same round.
        if (unzoom_pending) unzoom_cleanup();
        if (poll_fds[0].revents & POLLIN) display_stream_input();
        // The queue is checked again because the work above may have made Xlib read events in, and
        // the descriptor would not show those.
        if ((poll_fds[2].revents & POLLIN) || XEventsQueued(dpy, QueuedAlready)) x_input();
        if (poll_fds[1].revents & POLLOUT) {
            TRACE(T_KBSTREAM, "kb event\n");
            vkbdwrite();
        }
    }
}

// Runs before the argument count is checked, so missing arguments are replaced by empty strings.
static void trace_args(int argc, char** argv) {
    const char* a[11];
    for (int i = 0; i < 11; i++) a[i] = i + 1 < argc ? argv[i + 1] : "";
    TRACE(T_GENERAL, "valo %d args:\n %s\n %s\n %s\n %s\n %s\n %s\n", argc, a[0], a[1], a[2], a[3],
          a[4], a[5]);
    TRACE(T_GENERAL, " %s\n %s\n %s\n %s\n", a[6], a[7], a[8], a[9]);
}

static void parse_arguments(int argc, char** argv) {
    // Eleven arguments and the program name make twelve.
    if (argc < 12) command_line_error(argc, argv);
    for (const AdapterName& a : adapters)
        if (std::strcmp(argv[4], a.name) == 0) adapter = a.code;
    // adapter stays 0 when no name in the table matches argv[4].
    if (!adapter) command_line_error(argc, argv);
    V86pid = std::atoi(argv[1]);
    zoom_signal_pid = std::atoi(argv[11]);
    screen_shmid = std::atoi(argv[7]);
    unsigned long screen_addr = std::strtoul(argv[8], nullptr, 16);

    // The id is decimal and the address is hexadecimal text without need of a 0x prefix.
    unsigned char* p = mem_attach(screen_shmid, screen_addr);
    TRACE(T_GENERAL, "ScreenAddr = %lx\n", reinterpret_cast<unsigned long>(p));
    if (attach_failed(p)) {
        TRACE(T_GENERAL, "mem_attach %d %lx failed\n", screen_shmid, screen_addr);
        std::fprintf(stderr, "%s:Error: could not attach memory\n", "valo");
        screen_shmid = -1;  // not ours to remove
        valoexit();
    }
    screen_base = p;
    remember_screen_segment(screen_shmid);

    int save_id = std::atoi(argv[9]);
    // An id of -1 means that there is no save segment.
    if (save_id != -1) {
        unsigned long save_addr = std::strtoul(argv[10], nullptr, 16);
        unsigned char* s = mem_attach(save_id, save_addr);
        TRACE(T_GENERAL, "saveaddr = %lx\n", reinterpret_cast<unsigned long>(s));
        // Removing a System V segment only marks it: the mapping made above stays valid, and the
        // memory goes away when the last process detaches.
        shmctl(save_id, IPC_RMID, nullptr);
        if (attach_failed(s)) {
            TRACE(T_GENERAL, "mem_attach %d %lx failed\n", save_id, save_addr);
            std::fputs("Error: could not attach memory\n", stderr);
            valoexit();
        }
    }

    vscreen_fd = std::atoi(argv[2]);
    vkbd_fd = std::atoi(argv[3]);
    vmouse_fd = std::atoi(argv[5]);
    // Points into argv, which lasts as long as the process, so no copy is needed.
    mouse_ppi = argv[6];
    TRACE(T_GENERAL, "V86pid     = %d\n", V86pid);
    TRACE(T_GENERAL, "vscreen_fd = %d\n", vscreen_fd);
    TRACE(T_GENERAL, "vkbd_fd = %d\n", vkbd_fd);
    TRACE(T_GENERAL, "vmouse_fd  = %d\n", vmouse_fd);
    TRACE(T_GENERAL, "mse ppi    = %s\n", mouse_ppi);
    // Descriptor 0 counts as no mouse, as does a negative one. atoi also gives 0 for text that is
    // not a number.
    no_mouse = vmouse_fd <= 0;
    // Has to be caught before main goes on to open_stream, which hands this id to the devices.
    if (V86pid == 0) {
        std::fputs("Error: invalid vm86pid\n", stderr);
        valoexit();
    }
}

// Opens the display, creates the shell and fills app_res. Later setup relies on the values it
// leaves there: menubutton and name are not empty, and colormapFocusPolicy is either "pointer" or
// null.
static void init_toolkit() {
    static char arg0[] = "dos", arg1[] = "+avalo";
    static char* xargv[] = {arg0, arg1, nullptr};
    int xargc = 2;
    // Installed before the display is opened, so that errors from the first requests on already
    // take the program's own exit.
    XSetErrorHandler(x_error_handler);
    XSetIOErrorHandler(x_io_error_handler);
    // A write to a dead X server must reach the I/O error handler (and the
    // orderly exit) as EPIPE, not end the process.
    signal(SIGPIPE, SIG_IGN);
    // The steps of XtOpenApplication, so that a display that cannot be
    // opened takes our own exit, not the toolkit's.
    XtToolkitInitialize();
    app_context = XtCreateApplicationContext();
    dpy = XtOpenDisplay(app_context, nullptr, nullptr, "DOS", options, XtNumber(options), &xargc,
                        xargv);
    if (!dpy) {
        std::fprintf(stderr, "%s: Can't open display: %s\n", progname, XDisplayName(nullptr));
        valoexit();
    }
    toplevel = XtAppCreateShell(nullptr, "DOS", applicationShellWidgetClass, dpy, nullptr, 0);
    XtGetApplicationResources(toplevel, &app_res, resources, XtNumber(resources), nullptr, 0);
    if (debug_mask) {
        trace_printf("CutAndPaste is %d\n", app_res.cutandpaste);
        trace_printf("InstallColorMap is %d\n", app_res.installcolormap);
        trace_printf("CmapFocusPolicy is %s\n", app_res.colormapFocusPolicy ? app_res.colormapFocusPolicy : "(null)");
        trace_printf("MenuButton is %s\n", app_res.menubutton);
        trace_printf("RefreshButton is %d\n", app_res.refreshbutton);
        trace_printf("Sequence is %s\n", app_res.sequence);
        trace_printf("xcodetable is %s\n", app_res.xcodetable ? app_res.xcodetable : "(null)");
        trace_printf("xsymtable is %s\n", app_res.xsymtable ? app_res.xsymtable : "(null)");
    }
    if (!app_res.colormapFocusPolicy || std::strcmp(app_res.colormapFocusPolicy, "pointer") != 0)
        app_res.colormapFocusPolicy = nullptr;
    // The sequence's own diagnostics name the program by its resource.
    if (app_res.name) progname = app_res.name;
    // A sequence that is missing or cannot be parsed falls back to ALT-d. app_res.sequence keeps
    // the rejected text, and that is what the trace line shows.
    if (!app_res.sequence || parseSequence(app_res.sequence) == -1) parseSequence("ALT-d");
    TRACE(T_GENERAL, "main: Sequence2 is %s\n", app_res.sequence ? app_res.sequence : "");
    // A name of "-" stands for the default. progname is set once more below, since it was given
    // the raw name above.
    if (!app_res.name || std::strcmp(app_res.name, "-") == 0) app_res.name = const_cast<char*>("dos");
    if (!app_res.menubutton || !*app_res.menubutton) app_res.menubutton = const_cast<char*>("3");
    progname = app_res.name;

    if (app_res.iconGeometry) {
        int scr = XScreenNumberOfScreen(XtScreen(toplevel));
        int x = 0, y = 0, w = 0, h = 0;
        // With a font size of 1 by 1 and no border or padding, offsets count in pixels. XGeometry
        // also turns a negative offset, measured from the right or bottom edge, into an ordinary
        // position.
        XGeometry(dpy, scr, app_res.iconGeometry, "", 0, 1, 1, 0, 0, &x, &y, &w, &h);
        XtVaSetValues(toplevel, XtNiconX, x, XtNiconY, y, nullptr);
    }
    // Allows the shell to follow when the DOS widget asks for another size, and tells the window
    // manager that the window takes keyboard input.
    XtVaSetValues(toplevel, XtNallowShellResize, True, XtNinput, True, nullptr);
}

// The order matters: the arguments supply the descriptors and ids, the streams are opened with
// them, and then come the display, the window, the key table and the poll loop.
int main(int argc, char** argv) {
    log_init("VALO_LOG", "/tmp/valo.log", 0x1000);
    parent_pid = getppid();
    if (const char* c = std::getenv("DOSCONFIG")) dosconfig = c;
    const char* base = std::strrchr(argv[0], '/');
    // Only the last part of the path is compared, so "/usr/bin/valo" is shown as "dos" as well.
    if (std::strcmp(base ? base + 1 : argv[0], "valo") == 0) argv[0] = const_cast<char*>("dos");
    init_code_page();
    trace_args(argc, argv);
    parse_arguments(argc, argv);

    // Needs V86pid and the inherited descriptors, so it must come after parse_arguments.
    disp_stream = open_stream("/dev/vsdsp/vsdsp", vscreen_fd, "disp");
    keyb_stream = open_stream("/dev/vskbd/vskbd", vkbd_fd, "keyb");
    TRACE(T_GENERAL, "About to set up X stuff\n");
    // A posted control (the release) that fails is told here.
    rdl_set_error_report([](const char* line) { TRACE(T_GENERAL, "%s", line); });

    init_toolkit();
    dos_widget = XtCreateManagedWidget("dos", dosWidgetClass, toplevel, nullptr, 0);
    // Creates the actual windows; XtWindow has nothing to return before this. The size is read
    // afterwards, when the widget has settled on one.
    XtRealizeWidget(toplevel);
    Dimension w = 0, h = 0;
    XtVaGetValues(dos_widget, XtNwidth, &w, XtNheight, &h, nullptr);
    set_mouse_area(w, h);
    // A second connection to the same server. If it cannot be had, the main one stands in, so code
    // using extDisplay must cope with both being the same.
    extDisplay = XOpenDisplay(DisplayString(dpy));
    if (!extDisplay) {
        TRACE(T_GENERAL, "XOpenDisplay failed for extDisplay\n");
        extDisplay = dpy;
    }
    menu_setup();
    init_screen();
    // Asks the server for its keyboard map, and ends the start if no usable key table is found.
    init_key_xlate(dpy);
    GX_init(screen_base);
    TRACE(T_GENERAL, "VALOREADY\n");
    // Sent once the window, the screen and the key table are set up.
    v86_cmd6(static_cast<uint32_t>(V86pid), 8);

    // main_loop tests these slots by number: 0 is the display stream, 1 the keyboard stream and 2
    // the X connection.
    poll_fds[0] = {disp_stream, POLLIN, 0};
    poll_fds[1] = {keyb_stream, POLLOUT, 0};
    poll_fds[2] = {ConnectionNumber(dpy), POLLIN, 0};
    init_modifiers(dpy);
    // Comes late, so until here the exit signals keep the action they were inherited with; from
    // here on they wait for the loop.
    install_signals();
    if (app_res.fastmenu) fast_menu();
    main_loop();
}
