/*
 * Drives the board by port I/O: an address goes out in two halves, then data passes through one
 * port. vyr_configure loads and starts an image, sizes memory under it, and may load another image
 * chosen by the sizes found. The driver requests are a separate path; they share one descriptor,
 * opened by the first request and kept until vyr_drv_close.
 */
#include "board.h"

#include <fcntl.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fpga.h"
#include "vyrboard.h"

void vyr_set_address(uint32_t addr) {
    vyr_out16(VYR_ADDR_LO, static_cast<uint16_t>(addr));
    vyr_out16(VYR_ADDR_HI, static_cast<uint16_t>(addr >> 16));
}

uint16_t vyr_read_word(uint32_t addr) {
    vyr_set_address(addr);
    return vyr_in16(VYR_DATA);
}

void vyr_write_word(uint32_t addr, uint16_t value) {
    vyr_set_address(addr);
    vyr_out16(VYR_DATA, value);
}

// The address is set once and all n words then pass through the same port. The transfer bit stays
// set on return; vyr_start overwrites the whole port with 0xC0, which drops it.
void vyr_block_read(uint32_t addr, uint16_t* words, int n) {
    vyr_out8(VYR_TRANSFER, vyr_in8(VYR_TRANSFER) | 0x10);
    vyr_set_address(addr);
    for (int i = 0; i < n; i++) words[i] = vyr_in16(VYR_DATA);
}

void vyr_block_write(uint32_t addr, const uint16_t* words, int n) {
    vyr_out8(VYR_TRANSFER, vyr_in8(VYR_TRANSFER) | 0x08);
    vyr_set_address(addr);
    for (int i = 0; i < n; i++) vyr_out16(VYR_DATA, words[i]);
}

int vyr_board_type() { return vyr_in8(VYR_STATUS) & 0xE0; }

int vyr_bus_width() { return vyr_in8(VYR_STATUS) & 0x08 ? 16 : 8; }

// A failing step leaves the status port and the probe word as it left them.
int vyr_detect() {
    uint8_t first = vyr_in8(VYR_STATUS);
    vyr_out8(VYR_STATUS, first & ~0x10);
    int type = first & 0xE0;
    // Other types end the probe here, before board memory is written.
    if (type != 0x20 && type != 0x60) return 0;
    uint16_t saved = vyr_read_word(kVyrProbeAddr);
    vyr_write_word(kVyrProbeAddr, 0xABCD);
    if (vyr_read_word(kVyrProbeAddr) != 0xABCD) return 0;
    // With this bit set the same stored word must read differently: 0xAB is 10101011 and reverses
    // to 11010101, 0xD5, while 0xCD becomes 0xB3. Plain memory that merely echoes the word fails
    // this step.
    vyr_out8(VYR_STATUS, first | 0x10);
    if (vyr_read_word(kVyrProbeAddr) != 0xD5B3) return 0;  // each byte's bits reversed
    vyr_out8(VYR_STATUS, first);
    vyr_write_word(kVyrProbeAddr, saved);
    return 1;
}

void vyr_download(const unsigned char* image) {
    vyr_out8(VYR_FPGA_CTL0, 0);
    vyr_delay(60);
    vyr_out8(VYR_FPGA_CTL1, 0);
    vyr_delay(333);
    for (size_t i = 0; i < kVyrImageSize; i++) {
        // Each write carries one image bit in bit 0, lowest first. The added 256 shows only in the
        // higher bits: a byte of 0x01 goes out as 0x01, 0x80, 0x40 and so on down to 0x02.
        unsigned v = image[i] + 256u;
        for (int bit = 0; bit < 8; bit++) vyr_out8(VYR_FPGA_DATA, static_cast<uint8_t>(v >> bit));
    }
    vyr_delay(100);
}

void vyr_start() {
    vyr_out8(VYR_CONFIG, vyr_in8(VYR_CONFIG) | 0x80);
    vyr_out8(VYR_STATUS, vyr_in8(VYR_STATUS) | 0x01);
    // Read again after bit 0 was set, so that the next write keeps it while clearing 0x10.
    uint8_t status = vyr_in8(VYR_STATUS);
    vyr_out8(VYR_STATUS, status & ~0x10);
    vyr_out8(VYR_TRANSFER, 0xC0);
    if ((status & 0xE0) == 0x60) vyr_write_word(0xC00000B0, 4);
    vyr_out8(VYR_RUN, vyr_in8(VYR_RUN) & ~0x80);
}

// The two patterns used by vyr_configure are each other's inverse, so a transfer that loses either
// half of the word fails at least one of them.
static bool io16_reads_back(uint16_t v) {
    vyr_out16(VYR_ADDR_LO, v);
    return vyr_in16(VYR_ADDR_LO) == v;
}

void vyr_configure(int width, int bits) {
    vyr_download(vyr_image_a);
    vyr_start();
    // Sizing needs a started image, so the first one is loaded before the choice is made. A low
    // size of 512 units of 8 KB is 4 MB.
    if (vyr_mem_high() == 0) {
        vyr_download(vyr_mem_low() == 512 ? vyr_image_b : vyr_image_c);
        vyr_start();
    }
    uint8_t status = vyr_in8(VYR_STATUS) & ~0x04;
    // A 16-bit width is honoured only when the status port reports a 16-bit bus.
    if (!(status & 0x08)) width = 8;
    if (width == 16) status |= 0x04;
    vyr_out8(VYR_STATUS, status);
    // The caller supplies only the bits in 0x37. The mask 0xC8 keeps the rest, among them the 0x80
    // that vyr_start set, and 0x08 is switched on for the trial below.
    uint8_t config = (vyr_in8(VYR_CONFIG) & 0xC8) | (bits & 0x37) | 0x08;
    vyr_out8(VYR_CONFIG, config);
    if (!io16_reads_back(0x00FF) || !io16_reads_back(0xFF00))
        vyr_out8(VYR_CONFIG, vyr_in8(VYR_CONFIG) & ~0x08);
}

int vyr_memsize(uint32_t base, int count, int step) {
    uint16_t control = vyr_in16(VYR_CONTROL);
    vyr_out16(VYR_CONTROL, (control & 0xFF) | 0x8000);
    int total = 0;
    uint32_t addr = base;
    for (int i = 0; i < count; i++) {
        uint16_t v = vyr_read_word(addr);
        // Writing the inverse ensures that the value expected back differs from what was already
        // there.
        vyr_write_word(addr, static_cast<uint16_t>(~v));
        if (vyr_read_word(addr) != static_cast<uint16_t>(~v)) break;
        total += step;
        vyr_write_word(addr, v);
        // A negative step wraps in unsigned arithmetic and so walks down: -128 units is 1 MB,
        // taking 0xFFF00000 to 0xFFE00000. The total is negative then, hence the absolute value at
        // the end.
        addr += static_cast<uint32_t>(static_cast<int64_t>(step) * 8192);
    }
    vyr_out16(VYR_CONTROL, control);
    return std::abs(total);
}

int vyr_mem_high() { return vyr_memsize(kVyrProbeAddr, 8, -128); }
int vyr_mem_low() { return vyr_memsize(0xF0000000, 64, 128); }

void vyr_delay(int ms) {
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += ms / 1000;
    until.tv_nsec += (ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) until.tv_sec++, until.tv_nsec -= 1000000000L;
    // The deadline is absolute, so a sleep cut short by a signal resumes towards the same moment
    // and does not lengthen the delay.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
    }
}

const char* vyr_gai_dir() {
    const char* g = std::getenv("GAI");
    return g && *g ? g : "/usr/X5/lib/vyr";
}

void vyr_ucode_path(char* buf, size_t size, const char* name) {
    const char* base = vyr_gai_dir();
    size_t n = std::strlen(base);
    size_t len = 0;
    while (len < 8 && name[len] && name[len] != ' ') len++;
    std::snprintf(buf, size, "%s%sucode/%.*s.out", base, n && base[n - 1] == '/' ? "" : "/",
                  static_cast<int>(len), name);
}

namespace {

int drv_fd = -1;

int driver_fd() {
    // A failed open leaves the descriptor negative, so the next request tries again.
    if (drv_fd < 0) drv_fd = vyr_open("/dev/vyr", O_RDWR);
    return drv_fd;
}

int request(unsigned long req, void* arg, bool pass_result) {
    int fd = driver_fd();
    if (fd < 0) return -1;
    int r = vyr_ioctl(fd, req, arg);
    // Without pass_result the caller gets 0 whatever the ioctl returned; -1 then means only that
    // the device did not open.
    return pass_result ? r : 0;
}

}  // namespace

int vyr_drv_4700(int a, int b) {
    int32_t rec[2] = {a, b};
    return request(0x4700, rec, true);
}
int vyr_drv_4701(void* p) { return request(0x4701, p, true); }
int vyr_drv_4702(int value, const char* name) {
    // The value takes bytes 0 to 3, lowest first, and the name up to eight bytes after it. A
    // shorter name is padded with zeros; one of eight has no terminator.
    unsigned char rec[12] = {};
    for (int i = 0; i < 4; i++) rec[i] = static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i));
    std::memcpy(rec + 4, name, strnlen(name, 8));
    return request(0x4702, rec, false);
}
int vyr_drv_4703(void* p) { return request(0x4703, p, false); }
int vyr_drv_4704(void* p) { return request(0x4704, p, false); }
int vyr_drv_4705() { return request(0x4705, nullptr, true); }
int vyr_drv_4706(void* p) { return request(0x4706, p, false); }
int vyr_drv_4707(void* p) { return request(0x4707, p, false); }
int vyr_drv_4708(char* buf, size_t size) {
    char name[13] = {};
    if (request(0x4708, name, true) < 0) return -1;
    vyr_ucode_path(buf, size, name);
    return 0;
}
int vyr_drv_4709(void* p) { return request(0x4709, p, false); }
int vyr_drv_6700(void* p) { return request(0x6700, p, false); }
int vyr_drv_6701(int32_t* record) { return request(VYMO_SET_INSTALLCONFIG, record, false); }
int vyr_drv_6702(void* p) { return request(0x6702, p, false); }

void vyr_drv_close() {
    if (drv_fd >= 0) vyr_close(drv_fd);
    drv_fd = -1;
}
