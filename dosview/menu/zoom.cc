/*
 * Moves a running DOS session from its X window to a full-screen console terminal and back.
 * zoom_func finds a free terminal, prepares it, points the virtual screen, keyboard and mouse at
 * it through rondelZoomInit, and then start_scr takes over the display. From then on terminal
 * switches arrive as signals, which are only queued and later carried out by run_zoom_signals.
 * vt_fd, the saved console settings and the ZOOMED and VTHELD bits of valoState are shared by all
 * these steps; ZOOMED means a zoom is under way, VTHELD that the session holds the terminal.
 * close_vt is the common way out and works from a half-finished zoom too.
 */
#include "zoom.h"

#include <X11/Xlib.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "devctl.h"
#include "hotkey.h"
#include "le_bytes.h"
#include "menu.h"
#include "msg.h"
#include "mouse.h"
#include "rondel.h"
#include "scancode.h"
#include "text_screen.h"
#include "trace.h"
#include "valo.h"
#include "xlate.h"
#include "zoom_model.h"

namespace {

const char kNoScreen[] = "Error: Could not get a new screen.";
const char kInternal[] = "Error: Internal RONDEL error.";

int vt_fd = -1;             // the zoom terminal
VtInfo vt_info;             // what init_vt_info learnt of it
// Read from the zoom terminal by GETPPIFUNC and copied into every SETPPIFUNC request, so it must
// be filled before set_ppi_func is called.
uint8_t ppi_func[kPpiDescriptorSize];
uint8_t disp_record[kDisplayRecordSize], kbd_record[kKeyboardRecordSize];
// The terminal's switching mode before start_scr changed it; valid only while mode_set is 1.
uint8_t saved_mode[kVtModeSize];
int mode_set = 0;
// The console's own lights, taken on each acquire. leds_saved stays 0 until a query succeeds, so a
// made-up 0 is never written back.
int saved_leds = 0, leds_saved = 0;
// Set only once the mouse accepted the new terminal; disconnect_mouse does nothing without it.
int mouse_switched = 0;

// How to put the console back after the zoom or a zoom that failed half
// way: the terminal that was active, and the settings changed on ours.
struct ConsoleBefore {
    int old_vt = 0;
    uint8_t termio[kTermioSize];
    // Each flag is raised only after its step succeeded, so put_console_back undoes just what was
    // done.
    bool raw_set = false, termio_set = false, activated = false;
} before;

Display* dpy() { return XtDisplay(dos_widget); }

// Retries calls cut short by a signal. The zoom handlers are installed without SA_RESTART, so a
// terminal switch can interrupt a waiting control with EINTR.
int ctl(int fd, unsigned cmd, void* arg) {
    int r;
    do r = rdl_ioctl(fd, cmd, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

int ctl_int(int fd, unsigned cmd, long arg) {
    int r;
    do r = rdl_ioctl_int(fd, cmd, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

// The active terminal, -1 when the console cannot tell.
int active_vt(int fd) {
    uint8_t st[kVtStatSize] = {};
    // If the call succeeded but left the field alone, the result would be 65535, which matches no
    // terminal.
    put_le16(st, 0xffff);
    if (ctl(fd, VT_GETSTATE, st) < 0) return -1;
    return le16(st);
}

// Undoes what openNewVT did to the console, whatever step it reached.
void put_console_back(int fd) {
    if (before.termio_set) ctl(fd, CON_TCSETAW, before.termio);
    if (before.raw_set) ctl_int(fd, KDSKBMODE, 1);
    // Goes back only if our terminal is still the one showing: a user who has already switched
    // elsewhere is not pulled away.
    if (before.activated && before.old_vt > 0 && before.old_vt != zoom_vt && active_vt(fd) == zoom_vt) {
        ctl_int(fd, VT_ACTIVATE, before.old_vt);
        ctl_int(fd, VT_WAITACTIVE, before.old_vt);
    }
    // Clearing the record makes a second call do nothing.
    before = ConsoleBefore();
}

void set_error(const char* text) {
    std::snprintf(zoom_error_text, sizeof zoom_error_text, "%s", text);
}

void show_zoom_error() {
    TRACE(T_GENERAL, "ERRMSG:%s\n", zoom_error_text);
    show_warning(zoom_error_lines, 1);
}

void signal_emulator() {
    // 0 or less would reach our own process group or every process.
    if (zoom_signal_pid > 0) kill(zoom_signal_pid, RONDEL_ZOOM_SIGNAL);
}

// Needs the console type and the device's minor number, which is the terminal number; without
// either it returns 0. MULT_CON_INIT takes the two ids at offsets 0 and 4 and answers at 8 and 12.
// Its failure, or an id of 0, is only traced and the result is still 1.
int init_vt_info(int fd, int id1, int id2) {
    int type = ctl_int(fd, KDCONTYPE, 0);
    if (type < 0) return 0;
    dev_t rdev;
    if (rdl_fstat_rdev(fd, &rdev) != 0) return 0;
    vt_info.num = static_cast<int>(minor(rdev));
    vt_info.contype = type;
    TRACE(T_GENERAL, "init_vt_info() vt_num=%d kdtype=%x\n", vt_info.num, static_cast<unsigned>(type));
    uint8_t rec[16] = {};
    put_le32(rec, static_cast<uint32_t>(id1));
    put_le32(rec + 4, static_cast<uint32_t>(id2));
    int r = rdl_ioctl(fd, MULT_CON_INIT, rec);
    uint32_t id = le32(rec + 8), data = le32(rec + 12);
    TRACE(T_GENERAL, "MULT_CON_INIT ret=%d mc_id=%x mc_data=%x\n", r, id, data);
    if (r >= 0 && id != 0) {
        vt_info.mc_id = id;
        vt_info.mc_data = data;
    } else {
        TRACE(T_GENERAL, "errno=%d\n", errno);
    }
    return 1;
}

bool use_ega() { return find_text(":USE_EGA:", dosconfig) != nullptr; }

int vtsc_init(int fd, uint8_t* record, int id1, int id2) {
    if (!init_vt_info(fd, id1, id2)) return 0;
    uint8_t w[8] = {};
    // The answer is two 32-bit words, display type then monitor type.
    if (ctl(fd, KDDISPINFO, w) < 0) return 0;
    int disp = 0, mon = 0;
    fill_display_record(record, vt_info, le32(w), le32(w + 4), use_ega(), &disp, &mon);
    TRACE(T_GENERAL, "vtsc_init() kdtype=%x disptype=%x montype=%x\n", static_cast<unsigned>(vt_info.contype),
          static_cast<unsigned>(disp), static_cast<unsigned>(mon));
    return 1;
}

// One SETPPIFUNC; the result of the control.
int set_ppi_func(int fd, uint32_t kind, const uint8_t* record, size_t len) {
    uint8_t req[kPpiRequestMax];
    build_ppi_request(req, V86pid, kind, record, len, ppi_func);
    return rdl_ioctl(fd, SETPPIFUNC, req);
}

// The hot key's PC scancode: its character's keysym, that key's keycode
// here, and the key number's make code.
unsigned char hotkey_scancode() {
    // XStringToKeysym wants a name, and for letters and digits the name is the character itself. A
    // character without such a keysym, a key missing from the keyboard or an empty sequence all
    // end in 0.
    char s[2] = {seqChar, '\0'};
    KeySym sym = XStringToKeysym(s);
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy(), sym);
    unsigned char seq[kMaxScanSeq] = {};
    if (!code || !emit(key_xlate[code], 1, 0, seq)) return 0;
    return seq[0];
}

void send_setzoom() {
    uint8_t p[kSetZoomSize];
    // A scancode of 0 is still sent, and a refused SETZOOM is only traced: the zoom goes on
    // without it.
    setzoom_payload(seqState, hotkey_scancode(), p);
    TRACE(T_GENERAL, "SETZOOM the scancode to %x\n", p[1]);
    int r = dev_ioctl(vt_fd, SETZOOM, 1, p, kSetZoomSize);
    TRACE(T_GENERAL, "SETZOOM ioctl returned %d\n", r);
    if (r < 0) TRACE(T_GENERAL, "\terrno %d\n", errno);
}

// The three signals only record themselves; run_zoom_signals acts.
enum ZoomStep : int { ZS_RELEASE = 1, ZS_ACQUIRE, ZS_UNZOOM };
// Steps are kept in arrival order, because a release followed by an acquire ends differently from
// the reverse. With 32 waiting, the next signal is just counted in steps_lost.
constexpr int kQueueSize = 32;
volatile sig_atomic_t step_queue[kQueueSize];
volatile sig_atomic_t steps_queued = 0, steps_lost = 0;

// Runs in signal context, so it touches nothing but the sig_atomic_t variables; tracing, X calls
// and controls wait for run_zoom_signals.
void record_signal(int sig) {
    int step = sig == SIGUSR1 ? ZS_RELEASE : sig == SIGUSR2 ? ZS_ACQUIRE : ZS_UNZOOM;
    if (steps_queued < kQueueSize) step_queue[steps_queued++] = step;
    else steps_lost++;
}

void install_zoom_handlers() {
    struct sigaction sa = {};
    sa.sa_handler = record_signal;
    sigemptyset(&sa.sa_mask);
    // Blocks all three signals during the handler, so none can break in between storing a step and
    // raising the count.
    add_zoom_signals(&sa.sa_mask);
    for (int s : {SIGUSR1, SIGUSR2, static_cast<int>(RONDEL_ZOOM_SIGNAL)}) sigaction(s, &sa, nullptr);
}

// A zoom that could not go on: the notice down, the state as before.
void zoom_failed() {
    valoState &= ~(ZOOMED | VTHELD);
    hide_zoom_notice();
}

}  // namespace

void add_zoom_signals(sigset_t* set) {
    sigaddset(set, SIGUSR1);
    sigaddset(set, SIGUSR2);
    sigaddset(set, RONDEL_ZOOM_SIGNAL);
}

// Call with the add_zoom_signals set blocked. The count is read once and zeroed after the loop, so
// a step queued in between would be wiped. Returns whether any step was carried out.
bool run_zoom_signals() {
    if (steps_lost) {
        TRACE(T_GENERAL, "zoom: %d signals lost\n", static_cast<int>(steps_lost));
        steps_lost = 0;
    }
    int n = steps_queued;
    for (int i = 0; i < n; i++) {
        switch (step_queue[i]) {
        case ZS_RELEASE: switch_from_vt(); break;
        case ZS_ACQUIRE: switch_to_vt(); break;
        default: unzoomDOS(); break;
        }
    }
    steps_queued = 0;
    return n > 0;
}

// Asks the console for a free terminal, sets zoom_vt and writes the device name, so terminal 3
// becomes /dev/vt03. The settings in termio come from the console given, not from the new
// terminal. Returns 0 or -1, and the descriptor is closed either way.
int getNewVT(const char* console, char* name, int name_size, unsigned char* termio) {
    int fd = rdl_open(console, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        TRACE(T_GENERAL, "getNewVT: can't open %s\n", console);
        return -1;
    }
    int result = -1;
    int32_t n = -1;
    if (ctl(fd, VT_OPENQRY, &n) < 0 || n < 0) {
        TRACE(T_GENERAL, "getNewVT: can't get a new VT\n");
    } else {
        zoom_vt = n;
        std::snprintf(name, static_cast<size_t>(name_size), "/dev/vt%02d", static_cast<int>(n));
        TRACE(T_GENERAL, "getNewVT: got %s vt \n", name);
        if (ctl(fd, CON_TCGETA, termio) < 0) {
            TRACE(T_GENERAL, "getNewVT: TCGETA failed\n");
        } else {
            before.old_vt = active_vt(fd);
            result = 0;
        }
    }
    close(fd);
    return result;
}

// Steps run in the order raw keyboard, raw settings, activate, wait; the first to fail skips the
// rest, and put_console_back reverses those that worked. On success the caller owns the
// descriptor.
int openNewVT(const char* name, unsigned char* termio) {
    int fd = rdl_open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        TRACE(T_GENERAL, "openNewVT: cannot open device %s\n", name);
        return -1;
    }
    const char* failed = nullptr;
    // Has to come before termio_make_raw, which edits the caller's buffer in place.
    std::memcpy(before.termio, termio, kTermioSize);
    if (ctl_int(fd, KDSKBMODE, 0) < 0) {
        failed = "openNewVT: can't set RAW mode\n";
    } else {
        before.raw_set = true;
        termio_make_raw(termio);
        if (ctl(fd, CON_TCSETAW, termio) < 0) failed = "openNewVT: TCSETAW failed\n";
    }
    if (!failed) {
        before.termio_set = true;
        TRACE(T_GENERAL, "Doing VT_ACTIVATE\n");
        if (ctl_int(fd, VT_ACTIVATE, zoom_vt) < 0) failed = "openNewVT: VT_ACTIVATE failed\n";
    }
    if (!failed) {
        before.activated = true;
        TRACE(T_GENERAL, "Doing VT_WAITACTIVE\n");
        // Activation only starts the switch; waiting makes sure the terminal is showing before it
        // is used.
        if (ctl_int(fd, VT_WAITACTIVE, zoom_vt) < 0) failed = "openNewVT: VT_WAITACTIVE failed\n";
    }
    if (!failed) return fd;
    TRACE(T_GENERAL, "%s", failed);
    put_console_back(fd);
    close(fd);
    return -1;
}

int rondelZoomInit(const char* console) {
    TRACE(T_GENERAL, "rondelZoomInit(%s)\n", console);
    char name[16];
    uint8_t termio[kTermioSize];
    const char* error = kInternal;
    if (getNewVT(console, name, sizeof name, termio) != 0) {
        TRACE(T_GENERAL, "zoom:getNewVT failed on %s\n", console);
        set_error(kNoScreen);
        show_zoom_error();
        return 1;
    }
    show_zoom_notice();
    // Makes the server process the notice now, before the console switches away from X.
    XSync(dpy(), False);
    setpgid(0, 0);
    vt_fd = openNewVT(name, termio);
    if (vt_fd < 0) {
        TRACE(T_GENERAL, "zoom:openNewVT failed on %s\n", name);
        error = kNoScreen;
    } else if (!vtsc_init(vt_fd, disp_record, getpid(), V86pid)) {
        TRACE(T_GENERAL, "zoom: vtsc_init failed\n");
    } else {
        fill_keyboard_record(kbd_record, vt_info);
        // The descriptor must come from the new terminal, as it is what ties the virtual devices
        // to it.
        if (dev_ioctl(vt_fd, GETPPIFUNC, 0, ppi_func, kPpiDescriptorSize) < 0) {
            TRACE(T_GENERAL, "console GETppifunc errno: %d\n", errno);
        } else {
            int r = set_ppi_func(vscreen_fd, 0, disp_record, kDisplayRecordSize);
            TRACE(T_GENERAL, "vscreen SETPPIFUNC ret %d\n", r);
            if (r >= 0) {
                r = set_ppi_func(vkbd_fd, kPpiKindKeyboard, kbd_record, kKeyboardRecordSize);
                TRACE(T_GENERAL, "vkeybrd SETPPIFUNC ret %d\n", r);
            }
            if (r < 0) {
                TRACE(T_GENERAL, "\terrno %d\n", errno);
            } else {
                // The mouse is optional: a refusal is traced and the zoom still succeeds.
                if (vmouse_fd > 0) {
                    TRACE(T_GENERAL, "About to do mouse MIOC_SETPPIFUNC\n");
                    r = set_ppi_func(vmouse_fd, 0, nullptr, 0);
                    if (r >= 0) mouse_switched = 1;
                    else TRACE(T_GENERAL, "mouse SETppifunc ret %d errno %d\n", r, errno);
                }
                return 0;
            }
        }
    }
    // Also reached with vt_fd at -1, when close_vt only resets the flags and calls v86_cmd17.
    close_vt();
    set_error(error);
    show_zoom_error();
    return 1;
}

void zoom_func(Widget, XtPointer, XtPointer) {
    // An unzoom still pending also blocks a new zoom.
    if ((valoState & ZOOMED) || unzoom_pending) {
        TRACE(T_GENERAL, "zoom_func: already zoomed\n");
        return;
    }
    // Set before the slow part, so that a second call meanwhile is turned away; zoom_failed clears
    // both bits again.
    valoState |= ZOOMED | VTHELD;
    TRACE(T_GENERAL, "zoom_func\n");
    if (valoState & FOCUS) grab_dos_pointer(0);
    remove_graphics_notice();
    if (!console_name || rondelZoomInit(console_name) != 0) {
        zoom_failed();
        TRACE(T_GENERAL, "rondelZoomInit failed\n");
        popdown_menu();
        return;
    }
    popdown_menu();
    int r = rdl_ioctl_int(vkbd_fd, PPI_ENABLE, 0);
    TRACE(T_GENERAL, "vkbd ppi ENABLE returned %d\n", r);
    if (r < 0) {
        TRACE(T_GENERAL, "vkbd  PPI Enable errno: %d\n", errno);
        close_vt();
        zoom_failed();
        set_error(kInternal);
        show_zoom_error();
        return;
    }
    send_setzoom();
    // Must come before start_scr: once the terminal is in process mode it sends SIGUSR1 and
    // SIGUSR2, whose default action would end the program.
    install_zoom_handlers();
    // Gives the console back even if the program exits while zoomed.
    valoexit_hook = zoom_exit_cleanup;
    start_scr();
    reader_state(dos_widget).graphics_notice_shown = false;
    v86_cmd6(static_cast<uint32_t>(V86pid), 8);
}

void start_scr() {
    // A plain automatic mode is the fallback that close_vt restores if VT_GETMODE fails.
    vt_mode_record(saved_mode, VT_AUTO, 0, 0, 0, 0);
    ctl(vt_fd, VT_GETMODE, saved_mode);
    // This system's numbers for the release, acquire and forced-release
    // signals.
    uint8_t m[kVtModeSize];
    vt_mode_record(m, VT_PROCESS, 0, SIGUSR1, SIGUSR2, SIGTERM);
    ctl(vt_fd, VT_SETMODE, m);
    mode_set = 1;
    ctl_int(vt_fd, KDSETMODE, 1);
    int active = active_vt(vt_fd);
    if (active < 0) TRACE(T_GENERAL, "VT_GETSTATE failed errno=%d\n", errno);
    // If the user has already switched away, the screen is not taken now; the acquire signal does
    // it on return.
    if (active == zoom_vt) {
        TRACE(T_GENERAL, "start_scr ACTIVATE vt=%d\n", zoom_vt);
        vt_restore();
    } else {
        TRACE(T_GENERAL, "start_scr did not ACTIVATE vt=%d\n", zoom_vt);
    }
}

void vt_restore() {
    TRACE(T_GENERAL, "vt_restore()\n");
    if (vt_fd < 0) {
        TRACE(T_GENERAL, "no vt_fd\n");
        return;
    }
    int fd = vt_fd;
    // 2 acknowledges that the terminal has been acquired.
    ctl_int(fd, VT_RELDISP, 2);
    int32_t leds = 0;
    // Read before the DOS lights are set below, or the console's own state would be lost.
    if (ctl(fd, KDGETLED, &leds) >= 0) {
        saved_leds = leds;
        leds_saved = 1;
    }
    if (ctl_int(vscreen_fd, MIOC_ACQUIRE, 0) < 0) {
        int e = errno;
        TRACE(T_GENERAL, "MIOC_ACQUIRE failed. errno=%d\n", e);
        std::fprintf(stderr, "vt_restore failed. errno=%d\n", e);
    }
    int dos = 0;
    if (ctl(vkbd_fd, KBLEDQUERY, &dos) >= 0) ctl_int(fd, KDSETLED, dos_leds_to_console(dos));
}

bool vt_save() {
    TRACE(T_GENERAL, "vt_save()");
    if (vt_fd < 0) {
        TRACE(T_GENERAL, " no vt_fd\n");
        return false;
    }
    // The virtual screen has to let go of the display first; its answer decides whether the switch
    // may go on.
    bool released = ctl_int(vscreen_fd, MIOC_RELEASE, 0) >= 0;
    TRACE(T_GENERAL, " %sreleased\n", released ? "" : "not ");
    if (released && leds_saved) ctl_int(vt_fd, KDSETLED, saved_leds);
    // 1 allows the pending switch, 0 refuses it. The console waits for one or the other.
    ctl_int(vt_fd, VT_RELDISP, released ? 1 : 0);
    return released;
}

// Lights, text mode and switching mode are restored while the terminal is still open, then
// put_console_back, then the close. A repeated call finds vt_fd at -1 and skips the console work.
void close_vt() {
    TRACE(T_GENERAL, "calling close_vt\n");
    if (mode_set && vt_fd >= 0) {
        mode_set = 0;
        if (leds_saved) ctl_int(vt_fd, KDSETLED, saved_leds);
        ctl_int(vt_fd, KDSETMODE, 0);
        // Must precede put_console_back. In process mode the switch to the old terminal would wait
        // for our release, but that signal is only queued while VT_WAITACTIVE blocks.
        ctl(vt_fd, VT_SETMODE, saved_mode);
    }
    mode_set = 0;
    leds_saved = 0;
    if (vt_fd >= 0) {
        put_console_back(vt_fd);
        close(vt_fd);
    }
    vt_fd = -1;
    v86_cmd17();
}

void switch_from_vt() {
    TRACE(T_GENERAL, "SIGUSR1: switch_from_vt\n");
    // A refused release keeps the session on its terminal, holding it.
    if (!vt_save()) return;
    signal_emulator();
    if (valoState & FOCUS) {
        unfocus_func(dos_widget, nullptr, nullptr);
        // Keeps the bit set whatever unfocus_func did to it, so the session still counts as
        // focused.
        valoState |= FOCUS;
    }
    valoState &= ~VTHELD;
}

void switch_to_vt() {
    TRACE(T_GENERAL, "SIGUSR2: switch_to_vt\n");
    vt_restore();
    if (vt_fd >= 0) valoState |= VTHELD;
}

void unzoomDOS() {
    TRACE(T_GENERAL, "unzoomDOS valoState=%x\n", valoState);
    if (!(valoState & ZOOMED)) {
        TRACE(T_GENERAL, "(was not zoomed)\n");
        return;
    }
    unzoom_pending = 1;
    reader_state(dos_widget).force_update = 1;
    valoState &= ~ZOOMED;
    // After a switch away vt_save has already released the screen, so it is released here only
    // while held.
    if (valoState & VTHELD) {
        int r = ctl_int(vscreen_fd, MIOC_RELEASE, 0);
        TRACE(T_GENERAL, "vscreen MIOC_RELEASE ret %d\n", r);
        if (r < 0) TRACE(T_GENERAL, "\terrno %d\n", errno);
    }
    int r = rdl_ioctl_int(vkbd_fd, PPI_DISABLE, 0);
    TRACE(T_GENERAL, "vkeybrd PPI_DISABLE ret %d\n", r);
    // The terminal is closed only once the keyboard has let go of it.
    if (r >= 0) {
        close_vt();
        signal_emulator();
        disconnect_mouse();
        valoState &= ~VTHELD;
        if (valoState & FOCUS) grab_dos_pointer(0);
        return;
    }
    TRACE(T_GENERAL, "\terrno %d\n", errno);
    set_error(kInternal);
    show_zoom_error();
    TRACE(T_GENERAL, "Re-acquiring screen\n");
    // The keyboard still belongs to the zoom terminal, so the session counts as zoomed again and
    // the screen is taken back.
    valoState |= ZOOMED;
    r = ctl_int(vscreen_fd, MIOC_ACQUIRE, 0);
    TRACE(T_GENERAL, "vscreen ACQUIRE ret %d\n", r);
    if (r < 0) TRACE(T_GENERAL, "\terrno %d\n", errno);
}

void unzoom_func(Widget w, XtPointer client, XtPointer call) {
    TRACE(T_GENERAL, "unzoom_func\n");
    if (valoState & ZOOMED) unzoomDOS();
    refresh_func(w, client, call);
}

void disconnect_mouse() {
    if (!mouse_switched) return;
    TRACE(T_GENERAL, "disconnect_mouse\n");
    int r = rdl_ioctl_int(vmouse_fd, PPI_DISCONNECT, 0);
    if (r < 0) TRACE(T_GENERAL, "mouse PPI_DISCONNECT ret=%d errno=%d\n", r, errno);
    // Cleared even after a failure, so the disconnect is tried once per zoom.
    mouse_switched = 0;
    TRACE(T_GENERAL, "Done with disconnect_mouse\n");
}

// The exit path: no notices, no focus changes and no waiting for signals. Without an open terminal
// it returns at once, so a second call has no effect.
void zoom_exit_cleanup() {
    if (vt_fd < 0) return;
    if (valoState & VTHELD) ctl_int(vscreen_fd, MIOC_RELEASE, 0);
    rdl_ioctl_int(vkbd_fd, PPI_DISABLE, 0);
    close_vt();
    disconnect_mouse();
    valoState &= ~(ZOOMED | VTHELD);
}

// Passes a change of the DOS locks on to the zoom terminal. saved_leds is left alone, so the
// console's own lights can still be restored.
void vt_setled() {
    int dos = 0;
    ctl(vkbd_fd, KBLEDQUERY, &dos);
    TRACE(T_GENERAL, "vt_setled %x\n", static_cast<unsigned>(dos));
    ctl_int(vt_fd, KDSETLED, dos_leds_to_console(dos));
}

char display_kind() {
    uint8_t w[8] = {};
    // Asks the terminal on standard output. If that is no console the control fails and the answer
    // is t, the letter also given for type 0.
    if (ctl(1, KDDISPINFO, w) < 0) return 't';
    return display_kind_letter(le32(w), use_ega());
}
