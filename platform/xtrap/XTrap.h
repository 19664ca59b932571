// The trap library: a client's trap context on a display, served by the
// display's trapd. Calls return True on success and False when trapd
// cannot be reached, refuses, or answers wrongly.
#pragma once

#include <X11/Xlib.h>

#include <cstdio>

struct XETC;  // a trap context: one connection to the display's trapd

struct XETrapGetAvailRep {
    int release_major, release_minor;
    Bool statistics;  // whether statistics are offered
    int first_request, last_request;
    int first_event, last_event;
};

struct XETrapGetStatsRep {
    Bool on;
    unsigned long requests[256];  // by major opcode
    unsigned long events[256];    // by event code
};

// No flags and no initial settings are supported: pass 0 and NULL.
XETC* XECreateTC(Display* dpy, unsigned long flags, const void* settings);
int XEFreeTC(XETC* tc);

int XEGetAvailableRequest(XETC* tc, XETrapGetAvailRep* rep);
void XEPrintAvail(FILE* out, const XETrapGetAvailRep* rep);

// Statistics on start from zero; off discards the context's counts.
int XETrapSetStatistics(XETC* tc, Bool on);
// 256-bit masks (bit n of byte n/8 for code n) of the codes to count.
int XETrapSetRequests(XETC* tc, Bool on, const unsigned char mask[32]);
int XETrapSetEvents(XETC* tc, Bool on, const unsigned char mask[32]);
int XEGetStatisticsRequest(XETC* tc, XETrapGetStatsRep* rep);
// One line per code with a count: core requests by name, extension
// requests by their extension's name, events by name.
void XEPrintStatistics(FILE* out, const XETrapGetStatsRep* rep, XETC* tc);

// Returns every context of the display to its start state.
int XEResetRequest(XETC* tc);
