// Program-wide values of valo. The spine (main.cc) owns them; the other
// parts read or change them only where their own rules say.
#pragma once

#include <X11/Intrinsic.h>
#include <poll.h>
#include <signal.h>

#include "adapters.h"

// valoState bits.
enum : unsigned {
    DOSCMAP = 0x001,     // the DOS colormap is installed instead of the X one
    ZOOMED = 0x002,      // the session is on a virtual terminal
    FOCUS = 0x008,       // the pointer is captured for the DOS mouse
    EXITING = 0x010,     // valoexit has begun
    VTHELD = 0x020,      // the zoom terminal holds the console screen
    GRNOTICE = 0x100,    // the graphics notice is up
    ZOOMNOTICE = 0x200,  // the zoom notice is up
};

extern unsigned valoState;

extern int V86pid;
extern int vscreen_fd, vkbd_fd, vmouse_fd;
extern const char* mouse_ppi;
extern int zoom_signal_pid;
extern int adapter;
extern int screen_shmid;         // -1 once removed
extern unsigned char* screen_base;
extern int no_mouse;
extern int disp_stream, keyb_stream;
extern int unzoom_pending;
extern int regrab_pending;
extern Display* extDisplay;
extern XEvent last_event;
extern unsigned last_button;
extern int exit_started;
// The loop's poll set: display stream, keyboard stream (output), X connection.
extern struct pollfd poll_fds[3];
extern int parent_pid;           // recorded at start-up; the one valoexit signals
extern const char* dosconfig;   // DOSCONFIG, "" when unset
// progname (the `name` resource) is declared with the trace, which prints it.

// The adapter's state-record reader, chosen when the loop starts.
typedef int (*ScreenReader)(unsigned char* base);
extern ScreenReader screen_reader;

// Widgets and application resources the parts share.
extern Widget toplevel;
extern Widget dos_widget;

struct AppResources {
    String name;
    String iconGeometry;
    String title;
    Boolean installcolormap;
    String sequence;
    String menubutton;
    Boolean refreshbutton;
    Boolean cutandpaste;
    Boolean fastmenu;
    String xcodetable;
    String xsymtable;
    String capslock_led;
    String numlock_led;
    String scrolllock_led;
    String colormapFocusPolicy;
    Pixel dos_color[16];
};
extern AppResources app_res;

void valoexit();
// Set by the zoom: puts the console back when valo ends while zoomed.
extern void (*valoexit_hook)();
// The rest of a valoexit whose flush lost the X connection (the I/O error
// handler must not return: the library would end the process itself).
void valoexit_after_flush();
// Records which segment the screen id names, so the exit removes only it.
void remember_screen_segment(int id);
// SIGSEGV and SIGBUS: report, then the exit steps safe in a handler.
void fault_handler(int sig, siginfo_t* info, void* ctx);
void fatal_error(const char* text);
// Called by the message code before it exits on a fatal message.
void pellar_done();
