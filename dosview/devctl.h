// Device controls and VM86 requests: the two calling helpers every part of
// valo uses to reach the emulator, and one wrapper per VM86 command.
#pragma once

#include <cstdint>

// The device control helpers: through the STREAMS control when fd is a
// stream, else a plain control with buf as its argument. dir != 0: data goes
// to the driver; 0: data comes back, and must come back whole.
int dev_ioctl(int fd, int cmd, int dir, void* buf, int len);
int str_ioctl(int fd, int cmd, int dir, void* buf, int len);

// The one request block all wrappers share; words a command does not take
// keep what an earlier request left in them.
extern uint32_t v86_block[5];

int v86_cmd0();
int v86_cmd2(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4);
int v86_cmd3();
int v86_cmd4(uint32_t a1);
int v86_cmd5(uint32_t a1);
int v86_cmd6(uint32_t a1, uint32_t a2);
int v86_cmd7(uint32_t a1, uint32_t a2);
int v86_cmd8(uint32_t a1);
int v86_cmd9();
int v86_cmd10(uint32_t a1, uint32_t a2);
int v86_cmd11(uint32_t a1);
int v86_cmd12(uint32_t a1, uint32_t a2, uint32_t a3);
int v86_cmd13();
int v86_cmd14(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4);
int v86_cmd15(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4);
int v86_cmd16(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4);
int v86_cmd17();
int v86_cmd18();
int v86_cmd19(uint32_t a1);
int v86_cmd20(uint32_t a1, uint32_t a2);

// Maps a whole file at exactly addr (read, write, execute, private).
int map_file(const char* path, void* addr);
