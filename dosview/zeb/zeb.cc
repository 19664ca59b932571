/*
 * Finds, reads and checks code-set tables and keeps the pair selected for conversion. zeb_open
 * searches for the file, reads it whole and passes it to zeb_parse, which copies the image and
 * decodes the descriptors into pointers within that copy. A table is handed out after all its
 * extents have been checked, and its tag then marks it live for zeb_select and zeb_close. The
 * selected pair and zeb_errno are plain globals without locking.
 */
#include "zeb.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "le_bytes.h"

// A successful parse resets it to 0; a successful select or close leaves it as it was.
int zeb_errno = 0;

namespace {

// The pair is borrowed, not owned: the caller still closes each table, and zeb_close clears the
// pointers to it.
ZebTable* pair_target = nullptr;
ZebTable* pair_source = nullptr;
unsigned conv_mode = 0;
uint16_t subst_codes[2] = {0, 0};

// Lets a failing path free the half-built table and report in one return; t may be null.
ZebTable* bad(ZebTable* t, int err) {
    delete t;
    zeb_errno = err;
    return nullptr;
}

// The data of one descriptor, copied out of the image; false when it does
// not lie inside the file.
// A negative length (inverted range, negative size) is a damaged table.
bool take_data(const std::vector<uint8_t>& image, uint32_t offset, long len,
               const uint8_t** data, size_t* data_size) {
    *data = nullptr;
    *data_size = 0;
    // A zero length succeeds with a null pointer whatever the offset, which is what arithmetic
    // descriptors rely on.
    if (len <= 0) return len == 0;
    // Subtracting after the offset test avoids a sum that could wrap. In a 36-byte image, offset
    // 32 leaves 4 bytes, so a length of 6 is refused.
    if (offset > image.size() || static_cast<size_t>(len) > image.size() - offset) return false;
    *data = image.data() + offset;
    *data_size = static_cast<size_t>(len);
    return true;
}

bool is_live(const ZebTable* t) { return t && std::memcmp(t->tag, "ZEB", 4) == 0; }

// Reads the file whole, refusing anything past the largest table there can be.
bool read_file(int fd, std::vector<uint8_t>* out) {
    uint8_t buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        // Tested before the insert, so the buffer never grows past the limit.
        if (out->size() + n > kZebMaxFile) return false;
        out->insert(out->end(), buf, buf + n);
    }
}

}  // namespace

// The pairs flag is tested first, because bytes 8 and 9 then hold a signed byte count instead of
// the second-byte range.
long zeb_forward_size(const uint8_t* d) {
    unsigned flags = le16(d + 4);
    if (flags & ZEB_F_PAIRS) {
        int16_t n = static_cast<int16_t>(le16(d + 8));
        return n < 0 ? -1 : n;
    }
    if (flags & ZEB_F_ARITH) return 0;
    if (d[7] < d[6]) return -1;
    long n = 2L * (d[7] - d[6] + 1);
    if (flags & ZEB_F_TWOBYTE) {
        if (d[9] < d[8]) return -1;
        n *= d[9] - d[8] + 1;
    }
    return n;
}

// Returns cells, not bytes; zeb_parse multiplies by 2, or by 4 for wide cells.
long zeb_reverse_cells(const uint8_t* d) {
    unsigned flags = le16(d + 4);
    if (flags & ZEB_R_ARITH) return 0;
    uint16_t first = le16(d + 6), last = le16(d + 8);
    if (last < first) return -1;
    if (!(flags & (ZEB_R_HIGHROWS | ZEB_R_LOWROWS))) return static_cast<long>(last) - first + 1;
    int lo_first = first & 0xff, hi_first = first >> 8;
    int lo_last = last & 0xff, hi_last = last >> 8;
    // Whole rows strictly between the first and last. Within one row this is -128, which the end
    // parts make up for: high rows 0x8190-0x819f give -128 + 112 + 32 = 16.
    long cells = (hi_last - hi_first - 1L) * 128;
    if (flags & ZEB_R_HIGHROWS) {
        cells += lo_first <= 0x80 ? 128 : 0x100 - lo_first;
        if (lo_last > 0x7f) cells += lo_last - 0x7f;
    } else {
        if (lo_first <= 0x7f) cells += 0x80 - lo_first;
        cells += lo_last > 0x7e ? 128 : lo_last + 1;
    }
    return cells < 0 ? -1 : cells;
}

ZebTable* zeb_parse(const uint8_t* image, size_t size) {
    if (!image || size < kZebHeaderSize || std::memcmp(image, "ZEB", 4) != 0) {
        zeb_errno = ZEB_EBADFILE;
        return nullptr;
    }
    size_t nfwd = le16(image + 4), nrev = le16(image + 6);
    // The division rounds down, so a partial descriptor at the end does not count.
    if ((size - kZebHeaderSize) / kZebDescSize < nfwd + nrev) {
        zeb_errno = ZEB_EBADFILE;
        return nullptr;
    }
    ZebTable* t = new (std::nothrow) ZebTable{};
    if (!t) return bad(nullptr, ZEB_ENOMEM);
    try {
        // The data pointers set below point into this copy, so it must not be resized or
        // reassigned while the table exists.
        t->image.assign(image, image + size);
        const std::vector<uint8_t>& img = t->image;
        const uint8_t* d = img.data() + kZebHeaderSize;
        t->forward.resize(nfwd);
        for (ZebForward& f : t->forward) {
            f.flags = le16(d + 4);
            f.first = d[6];
            f.last = d[7];
            if (f.flags & ZEB_F_TWOBYTE) {
                f.second_first = d[8];
                f.second_last = d[9];
            }
            f.base = le16(d + 10);
            if (!take_data(img, le32(d), zeb_forward_size(d), &f.data, &f.data_size))
                return bad(t, ZEB_EBADFILE);
            d += kZebDescSize;
        }
        t->reverse.resize(nrev);
        for (ZebReverse& r : t->reverse) {
            r.flags = le16(d + 4);
            r.first = le16(d + 6);
            r.last = le16(d + 8);
            r.base = le16(d + 10);
            long cells = zeb_reverse_cells(d);
            long len = cells < 0 ? -1 : cells * ((r.flags & ZEB_R_WIDE) ? 4 : 2);
            if (len < 0 || !take_data(img, le32(d), len, &r.data, &r.data_size))
                return bad(t, ZEB_EBADFILE);
            d += kZebDescSize;
        }
        // Zero or negative means no extra block and its offset is ignored, unlike a negative
        // descriptor size, which fails the table.
        int16_t extra = static_cast<int16_t>(le16(img.data() + 12));
        if (extra > 0 && !take_data(img, le32(img.data() + 8), extra, &t->extra, &t->extra_size))
            return bad(t, ZEB_EBADFILE);
    } catch (const std::bad_alloc&) {
        return bad(t, ZEB_ENOMEM);
    }
    t->id = le16(image + 14);
    std::memcpy(t->tag, "ZEB", 4);
    zeb_errno = 0;
    return t;
}

// The first file that opens decides the result: if it is damaged the call fails, and later
// directories are not tried.
ZebTable* zeb_open(const char* name, const char* path) {
    const char* env = std::getenv("ZEBPATH");
    const char* list = env ? env : path;
    if (!name) name = "";
    int fd = -1;
    char file[kZebNameMax];
    if (!list || !*list) {
        // A name cut short by the buffer is skipped, since it would name a different file.
        // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
        if (std::snprintf(file, sizeof file, "%s.zeb", name) < static_cast<int>(sizeof file))
            fd = open(file, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } else {
        std::string dirs(list);
        for (size_t start = 0; fd < 0 && start <= dirs.size();) {
            size_t colon = dirs.find(':', start);
            std::string dir = dirs.substr(start, colon == std::string::npos ? colon : colon - start);
            int n = std::snprintf(file, sizeof file, "%s/%s.zeb", dir.c_str(), name);
            if (n >= 0 && n < static_cast<int>(sizeof file))
                fd = open(file, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    if (fd < 0) {
        zeb_errno = ZEB_ENOFILE;
        return nullptr;
    }
    std::vector<uint8_t> image;
    bool ok;
    try {
        ok = read_file(fd, &image);
    } catch (const std::bad_alloc&) {
        close(fd);
        zeb_errno = ZEB_ENOMEM;
        return nullptr;
    }
    close(fd);
    if (!ok) {
        zeb_errno = ZEB_EBADFILE;
        return nullptr;
    }
    return zeb_parse(image.data(), image.size());
}

int zeb_select(ZebTable* target, ZebTable* source) {
    // Both are checked before either is stored, so a refused call leaves the previous pair
    // selected.
    if (!is_live(target) || !is_live(source)) {
        zeb_errno = ZEB_EBADFILE;
        return -1;
    }
    pair_target = target;
    pair_source = source;
    return 0;
}

int zeb_close(ZebTable* table) {
    if (!is_live(table)) {
        zeb_errno = ZEB_EBADFILE;
        return -1;
    }
    // One table may be both target and source, so both pointers are tested.
    if (pair_target == table) pair_target = nullptr;
    if (pair_source == table) pair_source = nullptr;
    table->tag[0] = 'X';
    delete table;
    return 0;
}

void zeb_set_mode(unsigned mode, uint16_t subst1, uint16_t subst2) {
    conv_mode = mode;
    subst_codes[0] = subst1;
    subst_codes[1] = subst2;
}

ZebTable* zeb_target() { return pair_target; }
ZebTable* zeb_source() { return pair_source; }
