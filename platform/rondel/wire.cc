/*
 * Turns a frame into one contiguous message and back, with each header field at a fixed
 * little-endian offset and the two variable parts behind it. The decoder checks everything in a
 * local frame and moves it out at the end, so a refused message leaves the caller's frame as it
 * was.
 */
#include "wire.h"

#include <cstring>

#include "le_bytes.h"

// Header layout: magic 0, kind 4, op 6, seq 8, cmd 12, arg 16, result 20,
// errno name 24..39, control length 40, data length 44 (-1: part absent).
std::vector<uint8_t> rdl_encode(const RdlFrame& f) {
    // A part flagged absent adds no bytes even if its vector holds some. A present but empty part
    // also adds none, yet its length is written as 0 and not -1, so the two stay distinct.
    size_t nc = f.has_ctl ? f.ctl.size() : 0, nd = f.has_dat ? f.dat.size() : 0;
    std::vector<uint8_t> b(kRdlHeaderSize + nc + nd);
    put_le32(&b[0], kRdlMagic);
    put_le16(&b[4], f.kind);
    put_le16(&b[6], f.op);
    put_le32(&b[8], f.seq);
    put_le32(&b[12], static_cast<uint32_t>(f.cmd));
    put_le32(&b[16], static_cast<uint32_t>(f.arg));
    put_le32(&b[20], static_cast<uint32_t>(f.result));
    std::memcpy(&b[24], f.err, sizeof f.err);
    b[24 + sizeof f.err - 1] = 0;
    put_le32(&b[40], f.has_ctl ? static_cast<uint32_t>(nc) : 0xffffffffu);
    put_le32(&b[44], f.has_dat ? static_cast<uint32_t>(nd) : 0xffffffffu);
    if (nc) std::memcpy(&b[kRdlHeaderSize], f.ctl.data(), nc);
    if (nd) std::memcpy(&b[kRdlHeaderSize + nc], f.dat.data(), nd);
    return b;
}

bool rdl_decode(const uint8_t* buf, size_t len, RdlFrame* out) {
    if (!buf || len < kRdlHeaderSize || le32(buf) != kRdlMagic) return false;
    RdlFrame f;
    f.kind = le16(buf + 4);
    f.op = le16(buf + 6);
    if (f.kind < RDL_REQUEST || f.kind > RDL_POST) return false;
    if (f.op < RDL_OP_IOCTL || f.op > RDL_OP_RECORD_PAGE) return false;
    f.seq = le32(buf + 8);
    f.cmd = static_cast<int32_t>(le32(buf + 12));
    f.arg = static_cast<int32_t>(le32(buf + 16));
    f.result = static_cast<int32_t>(le32(buf + 20));
    std::memcpy(f.err, buf + 24, sizeof f.err);
    if (f.err[sizeof f.err - 1] != 0) return false;
    int32_t nc = static_cast<int32_t>(le32(buf + 40));
    int32_t nd = static_cast<int32_t>(le32(buf + 44));
    // Bounding each length first keeps the sum below from wrapping. The sum must then equal len
    // exactly: 48 + 0 + 3 fits 51 bytes, while 50 or 52 are refused.
    if (nc < -1 || nc > kRdlMaxPart || nd < -1 || nd > kRdlMaxPart) return false;
    size_t uc = nc < 0 ? 0 : static_cast<size_t>(nc), ud = nd < 0 ? 0 : static_cast<size_t>(nd);
    if (kRdlHeaderSize + uc + ud != len) return false;
    f.has_ctl = nc >= 0;
    f.has_dat = nd >= 0;
    f.ctl.assign(buf + kRdlHeaderSize, buf + kRdlHeaderSize + uc);
    f.dat.assign(buf + kRdlHeaderSize + uc, buf + len);
    *out = std::move(f);
    return true;
}
