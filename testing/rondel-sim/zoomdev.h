// The emulator's side of a zoom on its display, keyboard and mouse devices:
// the drivers are switched to the zoom terminal (SETPPIFUNC, checked against
// what the console handed out), the keyboard's PPI is enabled and disabled,
// the display taken and given back, the mouse disconnected. Also the
// failures a test asks for, on any control by name.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "console.h"

enum ZoomDev { ZD_SCREEN, ZD_KBD, ZD_MOUSE };

struct ZoomDevices {
    bool ppi = false;       // the keyboard's PPI is enabled
    bool switched[3] = {};  // SETPPIFUNC accepted, per device
    bool held = false;      // the display is the emulator's (MIOC_ACQUIRE)
};

// One 0xAF control on a device; `what` gets the record's summary (for
// SETPPIFUNC: its fields and, when refused, the first wrong one).
ConsoleReply zoom_control(ZoomDevices& z, const Console& c, long v86pid, ZoomDev dev, unsigned code,
                          const uint8_t* in, size_t n, std::string* what);

struct Fault {
    int err;
    bool always;  // until cleared; else only the next one
};
using Faults = std::map<unsigned, Fault>;
// The errno a control is to fail with, 0 for none; a one-time fault is used up.
int fault_take(Faults& f, unsigned code);
// The `fail` command's words: "NAME [ERRNO] [always]" (ERRNO by name or
// number, EIO when left out) or "off"; false for anything else.
bool fault_command(Faults& f, const std::string& words);

// The `console` command's answer: the active terminal, the LEDs, the
// devices' zoom state and SETZOOM's hot key, then each open terminal.
std::string zoom_state(const Console& c, const ZoomDevices& z, int dosleds,
                       const pid_t holders[kConsoleVts + 1]);
