/*
 * Defines the program's shared state with idle starting values that the exit code relies on:
 * screen_shmid -1 removes no segment, parent_pid 0 signals nobody, and a null valoexit_hook is
 * skipped.
 */
#include "valo.h"

unsigned valoState = 0;
int V86pid = 0;
int vscreen_fd = -1, vkbd_fd = -1, vmouse_fd = -1;
const char* mouse_ppi = "";
int zoom_signal_pid = 0;
int adapter = 0;
int screen_shmid = -1;
unsigned char* screen_base = nullptr;
int no_mouse = 1;
int disp_stream = -1, keyb_stream = -1;
int unzoom_pending = 0;
int regrab_pending = 0;
Display* extDisplay = nullptr;
XEvent last_event;
unsigned last_button = 0;
int exit_started = 0;
struct pollfd poll_fds[3];
int parent_pid = 0;
const char* dosconfig = "";
void (*valoexit_hook)() = nullptr;
ScreenReader screen_reader = nullptr;
Widget toplevel = nullptr;
Widget dos_widget = nullptr;
AppResources app_res;
