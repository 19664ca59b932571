// Access to the Lumora Vexa board through its I/O ports: board memory,
// detection, the FPGA download, memory sizing, microcode paths, and thin
// wrappers of the driver's requests. I/O privilege must be held.
#pragma once

#include <cstddef>
#include <cstdint>

enum : unsigned {
    VYR_ADDR_LO = 0x2B0,   // 16-bit
    VYR_ADDR_HI = 0x2B2,   // 16-bit
    VYR_DATA = 0x2B4,      // 16-bit
    VYR_CONTROL = 0x2B6,   // 16-bit; bit 15 while memory is sized
    VYR_TRANSFER = 0x2B7,
    VYR_STATUS = 0x2B8,
    VYR_VGA = 0x2B9,
    VYR_RUN = 0x2BB,
    VYR_FPGA_CTL0 = 0x2BC,
    VYR_FPGA_CTL1 = 0x2BD,
    VYR_CONFIG = 0x2BE,
    VYR_FPGA_DATA = 0x2BF,
};

constexpr uint32_t kVyrProbeAddr = 0xFFF00000;
constexpr uint32_t kVyrDisplayWordAddr = 0xD0002000;

void vyr_set_address(uint32_t addr);
uint16_t vyr_read_word(uint32_t addr);
void vyr_write_word(uint32_t addr, uint16_t value);
void vyr_block_read(uint32_t addr, uint16_t* words, int n);
void vyr_block_write(uint32_t addr, const uint16_t* words, int n);

int vyr_board_type();  // bits 7-5 of the status port
int vyr_bus_width();   // 16 on a 16-bit bus, else 8
int vyr_detect();
void vyr_download(const unsigned char* image);
void vyr_start();
void vyr_configure(int width, int bits);
// Sizes memory in 8 KB units: count steps of `step` units from base.
int vyr_memsize(uint32_t base, int count, int step);
int vyr_mem_high();
int vyr_mem_low();
void vyr_delay(int ms);
// "<GAI>/ucode/<name>.out", the name cut at its first blank and to 8
// characters. GAI defaults to "/usr/X5/lib/vyr".
void vyr_ucode_path(char* buf, size_t size, const char* name);
// The directory of the board's files: GAI, else "/usr/X5/lib/vyr".
const char* vyr_gai_dir();

// The driver's requests on "/dev/vyr", opened read-write on first use and
// kept. -1 when the device does not open.
int vyr_drv_4700(int a, int b);
int vyr_drv_4701(void* p);
int vyr_drv_4702(int value, const char* name);
int vyr_drv_4703(void* p);
int vyr_drv_4704(void* p);
int vyr_drv_4705();
int vyr_drv_4706(void* p);
int vyr_drv_4707(void* p);
// Receives a microcode name and builds its path into buf: 0, or -1 when the
// request fails.
int vyr_drv_4708(char* buf, size_t size);
int vyr_drv_4709(void* p);
int vyr_drv_6700(void* p);
int vyr_drv_6701(int32_t* record);  // the six-word install record
int vyr_drv_6702(void* p);
// Closes the wrappers' descriptor; the next request opens it again.
void vyr_drv_close();
