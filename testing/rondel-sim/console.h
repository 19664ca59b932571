// The simulated console and its virtual terminals: the controls valo's zoom
// uses, and the switching protocol in which a process-controlled terminal is
// asked to release the display and told when it has acquired it. Signals
// are not sent here; they are handed back for the simulator to deliver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console_ctl.h"

constexpr int kConsoleVts = 8;   // terminals 1..8; 1 is the one X runs on

struct VtTerm {
    bool open = false;
    uint8_t mode = VT_AUTO, waitv = 0;
    uint16_t relsig = 0, acqsig = 0, frsig = 0;
    int kbmode = 1, kdmode = 0;
    uint8_t termio[kTermioSize] = {};
};

struct VtSignal {
    int vt, sig;
    bool operator==(const VtSignal& o) const { return vt == o.vt && sig == o.sig; }
};

struct Console {
    int disptype = 5;        // KDDISPTYPE's answer, 0 to refuse it
    int contype = 1;         // KDCONTYPE's answer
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
// The last close puts the terminal back to automatic switching; a switch
// waiting for its release goes ahead.
void console_close(Console& c, int vt);
// The user's switch (the hot keys of the console): as VT_ACTIVATE.
int console_switch(Console& c, int to);
