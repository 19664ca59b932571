// The emulator's device interface as valo sees it: its display, keyboard and
// mouse devices, their STREAMS controls, the private 0xAF control group and
// the VM86 requests. Each device descriptor is an AF_UNIX SOCK_SEQPACKET
// connection to the emulator; every call is one framed request answered by
// one reply carrying the result, the errno (by name) and returned data.
// Descriptors that are not such connections fall through to the system.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "console_ctl.h"

// Private control group 0xAF.
enum : unsigned {
    DINIT = 0xAF01,
    VM86RELEASE = 0xAF06,   // release a waiting VM86 process
    GETPPIFUNC = 0xAF0A,
    MIOC_MSEWRITE = 0xAF0E,
    KBLEDQUERY = 0xAF14,    // DOS lock-LED state into an int
    MIOC_ACQUIRE = 0xAF15,
    MIOC_RELEASE = 0xAF16,
    PPI_ENABLE = 0xAF1C,
    PPI_DISABLE = 0xAF1D,
    SETZOOM = 0xAF1E,
    SETPPIFUNC = 0xAF20,
    PPI_DISCONNECT = 0xAF21,
};


// The SETPPIFUNC request: 28 bytes as the driver reads them, followed by the
// console record that the original address field pointed at (20 bytes for
// the display, 32 for the keyboard, none for the mouse).
constexpr size_t kPpiRequestSize = 28;
constexpr size_t kPpiRequestMax = 28 + 32;

// The emulator's zoom signal: the original signal 7 (SIGEMT) does not
// exist here, and Linux's 7 is SIGBUS. valo sends it to the process the
// emulator names; the emulator sends it to end a zoom.
#define RONDEL_ZOOM_SIGNAL (SIGRTMIN + 7)

// Where "/dev/vsdsp/..." and "/dev/vskbd/..." are served: the emulator's
// socket directory, from RONDEL_DEVDIR (default "/run/rondel").
const char* rdl_devdir();

// open(2) of a device name: "/dev/vsdsp/vsdspNNN", "/dev/vskbd/vskbdNNN",
// the console "/dev/console" (served as "console" in the socket directory)
// and its terminals "/dev/vtNN" (served as "vtNN"). Other names go to open(2).
int rdl_open(const char* path, int flags);
// st_rdev of a device descriptor (the emulator supplies it); fstat(2) for
// other descriptors.
int rdl_fstat_rdev(int fd, dev_t* rdev);
// 1 when fd is a STREAMS device, 0 when not (errno set on -1).
int rdl_isastream(int fd);
// The I_STR control: cmd, time-out, and len bytes of data for the driver.
// What the driver returns is copied into data (at most room bytes) and its
// full length stored in *rlen. Returns the driver's result.
int rdl_str_ioctl(int fd, int cmd, int timeout, void* data, int len, int room, int* rlen);
// A plain control with its argument: an integer, or the address of the
// control's payload (the layer knows each 0xAF control's size and direction).
int rdl_ioctl(int fd, unsigned long cmd, void* arg);
int rdl_ioctl_int(int fd, unsigned long cmd, long arg);
// read(2) of a device: the adapter state record, built at the moment of the
// read.
ssize_t rdl_read(int fd, void* buf, size_t len);
// write(2) to a stream (scancodes on the keyboard stream). Non-blocking
// descriptors give EAGAIN when the stream is full.
ssize_t rdl_write(int fd, const void* buf, size_t len);
// getmsg(2): one message; *ctllen and *datlen get the part lengths (-1 when
// a part is absent). Returns 0.
int rdl_getmsg(int fd, void* ctl, int ctlmax, int* ctllen, void* dat, int datmax, int* datlen);
// poll(2) that also reports messages already taken off a descriptor. With
// a mask, waits as ppoll(2) does with that signal mask in force.
int rdl_poll(struct pollfd* fds, nfds_t n, int timeout, const sigset_t* mask = nullptr);
// sysi86(SI86V86 = 81, block): the VM86 request block of five words.
int rdl_sysi86(int subcmd, void* block);
// Drops the VM86 connection; the next request connects afresh.
void rdl_v86_close();

// Controls whose reply carries nothing but success (the release) are sent
// without waiting; a failure comes back later and fails the next call on
// that descriptor with its errno. `report` (when set) is also told of it,
// with a line of text, for the trace.
void rdl_set_error_report(void (*report)(const char* line));

// errno names crossing the connection.
const char* rdl_errno_name(int err);   // "" for 0, "E?" for unknown
int rdl_errno_value(const char* name); // 0 for "", EIO for an unknown name
