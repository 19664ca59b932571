// The Lumora Vexa board as a program sees it: the driver's device, its
// requests, I/O privilege and the board's I/O ports. The board and its
// driver are not on this machine; a device "/dev/NAME" is an AF_UNIX
// sequenced-packet connection to "$VYR_DEVDIR/NAME" (default "/run/vyr"),
// and the ports are reached through "$VYR_DEVDIR/ports" once I/O privilege
// has been granted.
#pragma once

#include <cstddef>
#include <cstdint>

// The driver's requests.
enum : unsigned long {
    VYMO_SET_INSTALLCONFIG = 0x6701,
};

const char* vyr_devdir();

// open(2) of a device name; names outside "/dev/" go to open(2).
int vyr_open(const char* path, int flags);
int vyr_close(int fd);
// A driver request. The layer knows each request's argument: a record it
// sends and copies back, a pointer it passes on as a value, or none.
// Returns the driver's result (-1 with errno on failure).
int vyr_ioctl(int fd, unsigned long request, void* arg);
// The request's name for messages ("VYMO_SET_INSTALLCONFIG"), or nullptr.
const char* vyr_request_name(unsigned long request);
// Bytes of the record a request sends and receives (0 for the others).
size_t vyr_request_size(unsigned long request, bool returned);

// I/O privilege level for the whole process; 0, or -1 with errno.
int vyr_iopl(int level);
// Port access; only after vyr_iopl succeeded (otherwise the process is
// stopped, as the processor would). A write is sent without waiting; a
// read waits for the board's answer.
uint8_t vyr_in8(unsigned port);
uint16_t vyr_in16(unsigned port);
void vyr_out8(unsigned port, uint8_t value);
void vyr_out16(unsigned port, uint16_t value);
// Gives up I/O privilege and the ports' connection.
void vyr_iopl_drop();
