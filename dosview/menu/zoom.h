// The zoom onto a virtual terminal of the console and back. The console's
// switching signals and the emulator's unzoom signal are only recorded by
// their handlers; the loop runs their steps, in arrival order, with
// run_zoom_signals.
#pragma once

#include <signal.h>

// Runs the steps of the zoom signals recorded since the last call; true
// when there were any. Call with the zoom signals blocked.
bool run_zoom_signals();
// The signals whose steps run_zoom_signals takes; the loop blocks them
// outside its wait.
void add_zoom_signals(sigset_t* set);

// valoexit's step while zoomed: the screen released, the drivers and the
// console put back as before the zoom.
void zoom_exit_cleanup();

int rondelZoomInit(const char* console);
int getNewVT(const char* console, char* name, int name_size, unsigned char* termio);
int openNewVT(const char* name, unsigned char* termio);
void start_scr();
void vt_restore();
bool vt_save();
void close_vt();
void switch_from_vt();
void switch_to_vt();
void unzoomDOS();
void disconnect_mouse();
// Provided, not called: the DOS lock LEDs shown on the console, and the
// console's display kind as a letter (m, h, c, e, v, t).
void vt_setled();
char display_kind();
