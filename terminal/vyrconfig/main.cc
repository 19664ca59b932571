// vyrconfig: configures the Lumora Vexa graphics controller. It prepares
// and detects the board, reads the monitor database, lets the user choose a
// monitor, a default display format and a sync delay, and on F10 installs
// the choice in the driver, "config.out" and gai.out's FORMATS section.
#include <curses.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board.h"
#include "driverobj.h"
#include "gaiout.h"
#include "install.h"
#include "mondb.h"
#include "screen.h"
#include "vyrboard.h"

namespace {

const char kGaiOut[] = "/usr/X5/lib/vyr/ucode/gai.out";
const char kMonitorsDat[] = "/usr/X5/lib/vyr/ucode/monitors.dat";
const char kMonLcDat[] = "/usr/X5/lib/vyr/ucode/mon_lc.dat";

const char kStartHelp[] =
    "This program allows you to specify the configuration for your Lumora Vexa.  Most "
    "configuration items are optional, but you must specify the kind of monitor that is "
    "attached to your computer.  If your monitor is not listed, select one that is similar to "
    "the monitor you have.";
const char kMonitorHelp[] =
    "Select the type of monitor that is connected to your computer.  If your monitor is not "
    "listed, select one that is similar to the monitor you have.";
const char kFormatHelp[] =
    "Select the display format you want your computer to boot up in.  All valid display "
    "formats for the selected monitor are listed.";
const char kDelayHelp[] =
    "Select a delay, in seconds, to use when switching into and out of Lumora Vexa graphics "
    "mode, as in a graphics-to-text \"flipscreen\" operation.  Different monitors require "
    "different lengths of time to synchronize with the Lumora Vexa video output signal.  The "
    "default delay is suggested for your selected monitor; a lower delay will result in faster "
    "switching, but momentary distortion may be observed.";

// The form's callbacks take no arguments, so the database, the board's figures and the three lists
// are shared here. The lists' `current` fields carry the user's choices from the form to install.
MlDb db;
int device_fd = -1;
int bus_width = 8;
// Kept in the units vyr_mem_low returns. draw_panel sets it, so that has to run before
// build_format_list reads it.
int memsize = 0;
// The fixed width of 23 makes the popup cut longer names and use as many columns as fit: (80 - 4)
// / (23 + 2) = 3 on an 80-column screen.
OptList monitors{"Monitor types", "monitor", 23, false, {}, 0};
OptList formats{"Default display formats", "format", 0, true, {}, 0};
OptList delays{"Delay (sec)", "seconds", 0, true, {}, 0};

// Ends curses first so that the message lands on the normal terminal; before ui_start the ui_end
// call does nothing. `fmt` may hold at most one %s, since `arg` is the only argument passed on.
[[noreturn]] void fail(const char* fmt, const char* arg = "") {
    ui_end();
    std::fprintf(stderr, fmt, arg);
    std::exit(1);
}

// Takes the place of the default handler in mondb.cc, which does not end curses. It never returns,
// because fail exits.
void internal_error(const char* text) { fail("Internal error: %s\n", text); }

uint16_t display_word() { return vyr_read_word(kVyrDisplayWordAddr); }

void build_format_list() { build_formats(&db, monitors.current, memsize, display_word, &formats); }

void choose_default_delay() { delays.current = default_delay(mlGetDelay(&db, monitors.current)); }

// Formats and delay both depend on the monitor, so an earlier choice of either gives way to the
// new monitor's defaults.
void after_monitor() {
    build_format_list();
    choose_default_delay();
}

void draw_panel() {
    mvaddstr(4, 12, vyr_in8(VYR_CONFIG) & 0x40 ? "LVGA daughterboard is not installed"
                                                : "LVGA daughterboard is installed");
    mvaddstr(5, 12, vyr_in8(VYR_VGA) & 0x01 ? "VGA pass-through is disabled"
                                             : "VGA pass-through is enabled");
    int d = vyr_mem_high(), v = vyr_mem_low();
    // memsize keeps the figure as read; the shift of 128 units below changes only what is printed.
    // With 128 low and 384 high units both lines show 2048 K bytes, while memsize stays 128.
    memsize = v;
    if (v % 256) d -= 128, v += 128;
    // The sizes count 8 KB units.
    mvprintw(6, 12, "%cRAM Size%34d K bytes", 'D', d * 8);
    mvprintw(7, 12, "%cRAM Size%34d K bytes", 'V', v * 8);
}

// Runs before curses starts, so its messages go straight to the terminal. A failure to open, to
// get register access or to detect the board ends the program; only the bus width has a fallback.
void open_board(const char* device) {
    device_fd = vyr_open(device, O_RDONLY);
    if (device_fd < 0) {
        if (errno == EBUSY) fail("vyrconfig: device %s is in use.\n", device);
        std::perror(device);
        std::exit(1);
    }
    if (vyr_iopl(3) != 0) fail("vyrconfig: can't get access to board registers.\n");
    // The driver answers the first request with the bus width; the record
    // it is given says nothing yet.
    int32_t rec[6] = {};
    // A refused request is not fatal and leaves the width at 8. The same width goes into the
    // install record later.
    bus_width = vyr_ioctl(device_fd, VYMO_SET_INSTALLCONFIG, rec) < 0 ? 8 : rec[0];
    vyr_configure(bus_width, 0xFF);
    if (!vyr_detect())
        fail("vyrconfig: Lumora Vexa Intelligent Graphics Controller not installed.\n");
}

void open_database() {
    const char* path = vyr_board_type() == 0x20 ? kMonitorsDat : kMonLcDat;
    // A database without monitors offers nothing to choose.
    if (mlOpen(&db, path, 1) && mlNumMonitors(&db) > 0) return;
    // mlOpen sets fp only on success, so here it means a readable file without monitors, while
    // kMlDamaged means a broken chain. What remains is a system error number, which strerror can
    // name.
    if (db.fp || db.err == kMlDamaged)
        fail("The database has been damaged and cannot be used.  Use your backup\n"
             "disk for installation.\n");
    std::fprintf(stderr, "vyrconfig: %s: %s\n", path, std::strerror(static_cast<int>(db.err)));
    std::exit(1);
}

// Messages of the install are printed once the screen has ended, so that
// they stay on the terminal.
int install() {
    std::string messages;
    int32_t rec[6];
    // The delay is passed on as its value in 1/60 s, whereas the chosen format is passed as its
    // index in the list.
    int delay = delays.items[static_cast<size_t>(delays.current)].value;
    fill_install(rec, bus_width, delay, static_cast<int>(formats.items.size()),
                 mlGetVga(&db, monitors.current), formats.current);
    // The steps do not wait for each other's success: after a refused request config.out and
    // gai.out are still attempted, and only a failing gai_update makes the exit status 1.
    if (vyr_ioctl(device_fd, VYMO_SET_INSTALLCONFIG, rec) < 0)
        messages += std::string("VYMO_SET_INSTALLCONFIG: ") + std::strerror(errno) + "\n";
    if (FILE* f = std::fopen(config_out_path(vyr_gai_dir()).c_str(), "w")) {
        std::fputs(config_out_text(rec).c_str(), f);
        std::fclose(f);
    }
    bool opened = false;
    std::string why;
    int status = 0;
    if (gai_update(kGaiOut, formats_section(&db, monitors.current, formats, delay, memsize),
                   &opened, &why) != 0) {
        messages += std::string("vyrconfig: ") + kGaiOut + ": " + why + "\n";
        status = 1;
    }
    ui_end();
    std::fputs(messages.c_str(), stderr);
    return status;
}

}  // namespace

// The file offset of a symbol of the driver object, for tools that patch
// it; vyrconfig itself does not.
long driver_offset(FILE* object, const char* symbol) {
    // A negative offset ends the program, so callers need not test the result.
    long off = drv_symbol_offset(fileno(object), symbol);
    if (off < 0) fail("vyrconfig: failed to update /etc/conf/pack.d/vyr/Driver.o\n");
    return off;
}

int main(int argc, char** argv) {
    if (geteuid() != 0) fail("vyrconfig: this program must be run as root.\n");
    // Installed before the database is opened, so that every internal error from there on goes
    // through fail.
    ml_set_internal_error(internal_error);
    open_board(argc > 1 ? argv[1] : "/dev/vyr");
    open_database();
    ui_start();
    // Items are added in database order, so an item's index equals its monitor number and
    // monitors.current can go straight to the mlGet functions.
    for (int m = 0; m < mlNumMonitors(&db); m++) {
        // Room for 41 name bytes and the terminating zero.
        char name[42];
        mlGetMonName(&db, m, name);
        monitors.items.push_back({name, m});
    }
    fill_delays(&delays);
    // The false turns Escape off, as the form that follows builds its formats and delay from the
    // monitor picked here.
    ui_popup(&monitors, kStartHelp, false);
    // The first callback of a field runs once when the form opens, the second each time the
    // field's popup has closed. Format and delay thus fill themselves at the start, and the
    // monitor field refreshes both later.
    FormField fields[] = {
        {"Display Monitor", 20, &monitors, kMonitorHelp, nullptr, after_monitor},
        {"Default Display Format", 20, &formats, kFormatHelp, build_format_list, nullptr},
        {"Video Sync Delay", 4, &delays, kDelayHelp, choose_default_delay, nullptr},
    };
    ui_form(fields, 3, draw_panel);
    return install();
}
