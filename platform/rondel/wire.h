// Frames that cross a device connection. One frame is one SEQPACKET
// message: a fixed header, then the control part, then the data part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A post is a request that wants no reply: the peer answers it only when it
// fails (a reply with the post's sequence number).
enum RdlKind : uint16_t { RDL_REQUEST = 1, RDL_REPLY = 2, RDL_MESSAGE = 3, RDL_POST = 4 };

enum RdlOp : uint16_t {
    RDL_OP_IOCTL = 1,      // cmd = control code, arg = integer argument
    RDL_OP_STR = 2,        // I_STR: cmd, arg = time-out
    RDL_OP_READ = 3,       // cmd = bytes wanted
    RDL_OP_WRITE = 4,      // data to the stream; never answered
    RDL_OP_FSTAT = 5,      // reply result = st_rdev
    RDL_OP_ISASTREAM = 6,
    RDL_OP_V86 = 7,        // data = the five-word request block
    RDL_OP_PUTMSG = 8,     // emulator to valo: one stream message
    RDL_OP_RECORD_PAGE = 9,  // reply result = the record page's segment id (record_page.h)
};

constexpr uint32_t kRdlMagic = 0x314c4452;  // "RDL1"
constexpr size_t kRdlHeaderSize = 48;
constexpr int32_t kRdlMaxPart = 64 * 1024;

struct RdlFrame {
    uint16_t kind = 0;
    uint16_t op = 0;
    uint32_t seq = 0;
    int32_t cmd = 0;
    int32_t arg = 0;
    int32_t result = 0;
    char err[16] = {};            // errno name, "" when none
    bool has_ctl = false, has_dat = false;
    std::vector<uint8_t> ctl;
    std::vector<uint8_t> dat;
};

std::vector<uint8_t> rdl_encode(const RdlFrame& f);
// False for anything that is not exactly one well-formed frame.
bool rdl_decode(const uint8_t* buf, size_t len, RdlFrame* out);
