/*
 * Carries requests to drivers and to the VM86 call, and maps files at fixed addresses. Device
 * controls take the STREAMS or the plain route depending on the descriptor. The VM86 wrappers pack
 * their arguments and pass through v86_call, which fills one global block; overlapping calls would
 * therefore overwrite each other's words.
 */
#include "devctl.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "rondel.h"
#include "trace.h"

// The VM86 subcommand of sysi86; fixed for the life of the program.
static const short v86_subcmd = 81;

// Word 0 is the command and words 1 to 4 its arguments, so a request can carry at most four.
uint32_t v86_block[5];

int str_ioctl(int fd, int cmd, int dir, void* buf, int len) {
    int got = 0;
    int r = rdl_str_ioctl(fd, cmd, -1, buf, dir ? len : 0, len, &got);
    // A reply of the wrong length becomes -1 without setting errno, so errno then tells the caller
    // nothing.
    if (r >= 0 && dir == 0 && got != len) return -1;
    return r;
}

int dev_ioctl(int fd, int cmd, int dir, void* buf, int len) {
    int s = rdl_isastream(fd);
    TRACE(T_GENERAL, "isastream(%d)=%x\n", fd, s);
    // Only an answer of exactly 1 selects the STREAMS route; 0 or an error falls through to the
    // plain control, where dir and len play no part.
    if (s == 1) return str_ioctl(fd, cmd, dir, buf, len);
    return rdl_ioctl(fd, static_cast<unsigned>(cmd), buf);
}

namespace {

// Stores the command and its arguments, then calls until the call is not
// interrupted (and, for command 3, not restarted).
int v86_call(uint32_t cmd, int nargs, const uint32_t* args, bool restart_too) {
    v86_block[0] = cmd;
    // Words past nargs are left alone: v86_cmd2(1, 2, 3, 4) followed by v86_cmd6(9, 8) sends 6, 9,
    // 8, 3, 4.
    for (int i = 0; i < nargs; i++) v86_block[1 + i] = args[i];
    int r;
    do {
        // A retry sends the block as it stands, without storing the arguments again.
        r = rdl_sysi86(v86_subcmd, v86_block);
    } while (r < 0 && (errno == EINTR || (restart_too && errno == ERESTART)));
    return r;
}

}  // namespace

int v86_cmd0() { return v86_call(0, 0, nullptr, false); }
int v86_cmd2(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
    const uint32_t a[] = {a1, a2, a3, a4};
    return v86_call(2, 4, a, false);
}
// The one command that is also repeated on ERESTART; the others hand that error back to the
// caller.
int v86_cmd3() { return v86_call(3, 0, nullptr, true); }
int v86_cmd4(uint32_t a1) { return v86_call(4, 1, &a1, false); }
int v86_cmd5(uint32_t a1) { return v86_call(5, 1, &a1, false); }
int v86_cmd6(uint32_t a1, uint32_t a2) {
    const uint32_t a[] = {a1, a2};
    return v86_call(6, 2, a, false);
}
int v86_cmd7(uint32_t a1, uint32_t a2) {
    const uint32_t a[] = {a1, a2};
    return v86_call(7, 2, a, false);
}
int v86_cmd8(uint32_t a1) { return v86_call(8, 1, &a1, false); }
int v86_cmd9() { return v86_call(9, 0, nullptr, false); }
int v86_cmd10(uint32_t a1, uint32_t a2) {
    const uint32_t a[] = {a1, a2};
    return v86_call(10, 2, a, false);
}
// The outcome is dropped, so callers see 0 even when the request failed.
int v86_cmd11(uint32_t a1) {
    v86_call(11, 1, &a1, false);
    return 0;
}
int v86_cmd12(uint32_t a1, uint32_t a2, uint32_t a3) {
    const uint32_t a[] = {a1, a2, a3};
    return v86_call(12, 3, a, false);
}
int v86_cmd13() { return v86_call(13, 0, nullptr, false); }
int v86_cmd14(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
    const uint32_t a[] = {a1, a2, a3, a4};
    return v86_call(14, 4, a, false);
}
int v86_cmd15(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
    const uint32_t a[] = {a1, a2, a3, a4};
    return v86_call(15, 4, a, false);
}
int v86_cmd16(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
    const uint32_t a[] = {a1, a2, a3, a4};
    return v86_call(16, 4, a, false);
}
int v86_cmd17() { return v86_call(17, 0, nullptr, false); }
int v86_cmd18() { return v86_call(18, 0, nullptr, false); }
int v86_cmd19(uint32_t a1) { return v86_call(19, 1, &a1, false); }
int v86_cmd20(uint32_t a1, uint32_t a2) {
    const uint32_t a[] = {a1, a2};
    return v86_call(20, 2, a, false);
}

int map_file(const char* path, void* addr) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    off_t len = lseek(fd, 0, SEEK_END);
    // An empty file or a failed seek skips mmap, which rejects a zero length. The private mapping
    // can be writable on a read-only descriptor because changes never reach the file.
    void* p = len > 0 ? mmap(addr, static_cast<size_t>(len), PROT_READ | PROT_WRITE | PROT_EXEC,
                             MAP_PRIVATE | MAP_FIXED_NOREPLACE, fd, 0)
                      : MAP_FAILED;
    // The mapping outlives the descriptor.
    close(fd);
    // Kernels that do not know MAP_FIXED_NOREPLACE treat addr as a mere hint, so success also
    // requires the exact address.
    return (p == MAP_FAILED || p != addr) ? -1 : 0;
}
