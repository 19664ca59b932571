// The simulated console and its virtual terminals: the controls valo's zoom
// uses, and the switching protocol in which a process-controlled terminal is
// asked to release the display and told when it has acquired it. Signals
// are not sent here; they are handed back for the simulator to deliver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console_ctl.h"

constexpr int kConsoleVts = 8;   // terminals 1..8; 1 is the one X runs on
constexpr int kVtMajor = 4;      // the terminals' device number: major 4, minor N

struct VtTerm {
    int opens = 0;                   // descriptors open on it
    uint8_t mode = VT_AUTO, waitv = 0;
    uint16_t relsig = 0, acqsig = 0, frsig = 0;
    int kbmode = 1, kdmode = 0;
    uint8_t termio[kTermioSize] = {};
    bool is_open() const { return opens > 0; }
};

struct VtSignal {
    int vt, sig;
    bool operator==(const VtSignal& o) const { return vt == o.vt && sig == o.sig; }
};

struct Console {
    int disptype = 5;        // KDDISPTYPE's answer, 0 to refuse it (and KDDISPINFO)
    int contype = 1;         // KDCONTYPE's answer
    int mc_vt = 0;           // the terminal MULT_CON_INIT was last given on
    // SETZOOM's hot key, given on the zoom terminal.
    bool zoom_set = false;
    int zoom_vt = 0;
    uint8_t zoom_mods = 0, zoom_scan = 0;
    int leds = 0;
    int active = 1;
    int pending = 0;         // where a switch waits for the active terminal's release
    int refusals = 0;        // releases the active terminal refused
    VtTerm vt[kConsoleVts + 1];   // [0] is /dev/console itself
    std::vector<VtSignal> signals;   // to deliver, oldest first
    Console();
};

struct ConsoleReply {
    int ret = 0, err = 0;
    std::vector<uint8_t> data;
};

// One control on terminal `vt` (0 for /dev/console); `in` is the record the
// caller sent, `arg` the plain argument.
ConsoleReply console_ioctl(Console& c, int vt, unsigned code, long arg, const uint8_t* in, size_t n);
// Opening "/dev/vtNN": false for a terminal that does not exist.
bool console_open(Console& c, int vt);
// The last close puts the terminal back to automatic switching; when it
// was active, a switch waiting for its release goes ahead, or else the
// console returns to terminal 1.
void console_close(Console& c, int vt);
// The user's switch (the hot keys of the console): as VT_ACTIVATE.
int console_switch(Console& c, int to);
// The process controlling terminal `vt` is gone: the terminal switches
// automatically again, and a switch waiting for its release goes ahead.
void console_abandon(Console& c, int vt);

// What the driver hands out: fixed values, so that a test can tell them
// from anything the caller made up.
extern const uint8_t kPpiDescriptor[12];
uint32_t console_mc_id(int vt);     // MULT_CON_INIT's mc_id on terminal vt
uint32_t console_mc_data(int vt);
// KDDISPINFO's monitor type for a display type: 0 monochrome, 1 colour,
// 2 enhanced colour, 3 analogue colour.
int console_monitor(int disptype);

// Control names ("VT_SETMODE", "MIOC_RELEASE") and back; 0 for none.
const char* control_name(unsigned code);
unsigned control_code(const std::string& name);
// One log line's tail for a control: name, argument or the record sent,
// `detail`, "->", the result (with errno name), and the record returned.
std::string control_summary(unsigned code, long arg, const uint8_t* in, size_t n,
                            const ConsoleReply& r, const std::string& detail = "");
