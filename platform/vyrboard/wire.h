// Frames between a program and the simulated board and driver. One frame
// is one SOCK_SEQPACKET message: a fixed header, then the data part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum VyrOp : uint16_t {
    VYR_OP_OPEN = 1,   // arg = open flags, data = the device name
    VYR_OP_IOCTL = 2,  // cmd = request, data = the record; reply data = the record back
    VYR_OP_IOPL = 3,   // arg = level
    VYR_OP_IN8 = 4,    // cmd = port; reply result = the value
    VYR_OP_IN16 = 5,
    VYR_OP_OUT8 = 6,   // cmd = port, arg = value; never answered
    VYR_OP_OUT16 = 7,
};
enum VyrKind : uint16_t { VYR_REQUEST = 1, VYR_REPLY = 2 };

constexpr uint32_t kVyrMagic = 0x31525956;  // "VYR1"
constexpr size_t kVyrHeaderSize = 44;
constexpr uint32_t kVyrMaxData = 4096;

struct VyrFrame {
    uint16_t kind = 0;
    uint16_t op = 0;
    uint32_t seq = 0;
    uint32_t cmd = 0;
    uint32_t arg = 0;
    int32_t result = 0;
    char err[16] = {};  // errno name, "" when none
    std::vector<uint8_t> data;
};

std::vector<uint8_t> vyr_encode(const VyrFrame& f);
// False for anything that is not exactly one well-formed frame.
bool vyr_decode(const uint8_t* buf, size_t len, VyrFrame* out);

const char* vyr_errno_name(int err);   // "" for 0, "E?" for one not known here
int vyr_errno_value(const char* name); // 0 for "", EIO for an unknown name
