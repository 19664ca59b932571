/*
 * Packs a VyrFrame into the bytes of one message and unpacks it again, with little-endian numbers
 * at fixed offsets. Encoding writes the fields as given, while decoding checks the frame before
 * handing anything over. Errors travel as names, which the last two functions translate from and
 * to errno values.
 */
#include "wire.h"

#include <errno.h>

#include <cstring>

#include "le_bytes.h"

namespace {

struct ErrnoName {
    int value;
    const char* name;
};
const ErrnoName kErrnoNames[] = {
    {EPERM, "EPERM"}, {ENOENT, "ENOENT"}, {EINTR, "EINTR"},   {EIO, "EIO"},
    {ENXIO, "ENXIO"}, {EBADF, "EBADF"},   {EAGAIN, "EAGAIN"}, {ENOMEM, "ENOMEM"},
    {EACCES, "EACCES"}, {EFAULT, "EFAULT"}, {EBUSY, "EBUSY"}, {ENODEV, "ENODEV"},
    {EINVAL, "EINVAL"}, {ENOTTY, "ENOTTY"}, {ENOSPC, "ENOSPC"}, {ENOSYS, "ENOSYS"},
};

}  // namespace

// Header: magic 0, kind 4, op 6, seq 8, cmd 12, arg 16, result 20,
// errno name 24..39, data length 40.
std::vector<uint8_t> vyr_encode(const VyrFrame& f) {
    std::vector<uint8_t> b(kVyrHeaderSize + f.data.size());
    put_le32(&b[0], kVyrMagic);
    put_le16(&b[4], f.kind);
    put_le16(&b[6], f.op);
    put_le32(&b[8], f.seq);
    put_le32(&b[12], f.cmd);
    put_le32(&b[16], f.arg);
    put_le32(&b[20], static_cast<uint32_t>(f.result));
    std::memcpy(&b[24], f.err, sizeof f.err);
    // Ends the name even if err fills all 16 bytes; vyr_decode refuses a frame whose byte 39 is
    // not zero.
    b[24 + sizeof f.err - 1] = 0;
    put_le32(&b[40], static_cast<uint32_t>(f.data.size()));
    // Without data b ends at 44 bytes, so b[kVyrHeaderSize] would lie past its end.
    if (!f.data.empty()) std::memcpy(&b[kVyrHeaderSize], f.data.data(), f.data.size());
    return b;
}

bool vyr_decode(const uint8_t* buf, size_t len, VyrFrame* out) {
    if (!buf || len < kVyrHeaderSize || le32(buf) != kVyrMagic) return false;
    // Filled apart from *out, so a refused frame leaves the caller's copy unchanged.
    VyrFrame f;
    f.kind = le16(buf + 4);
    f.op = le16(buf + 6);
    if (f.kind != VYR_REQUEST && f.kind != VYR_REPLY) return false;
    if (f.op < VYR_OP_OPEN || f.op > VYR_OP_OUT16) return false;
    f.seq = le32(buf + 8);
    f.cmd = le32(buf + 12);
    f.arg = le32(buf + 16);
    f.result = static_cast<int32_t>(le32(buf + 20));
    std::memcpy(f.err, buf + 24, sizeof f.err);
    if (f.err[sizeof f.err - 1] != 0) return false;
    uint32_t n = le32(buf + 40);
    // n is bounded before the sum, so adding the header cannot wrap; 10 data bytes need a len of
    // 54.
    if (n > kVyrMaxData || kVyrHeaderSize + n != len) return false;
    f.data.assign(buf + kVyrHeaderSize, buf + len);
    *out = std::move(f);
    return true;
}

const char* vyr_errno_name(int err) {
    if (err == 0) return "";
    for (const ErrnoName& e : kErrnoNames)
        if (e.value == err) return e.name;
    // Not in the table, so vyr_errno_value reads it back as EIO.
    return "E?";
}

int vyr_errno_value(const char* name) {
    if (!name || !*name) return 0;
    for (const ErrnoName& e : kErrnoNames)
        if (std::strcmp(e.name, name) == 0) return e.value;
    return EIO;
}
