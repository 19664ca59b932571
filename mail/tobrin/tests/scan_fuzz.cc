// Any bytes as a mailbox: scanned whole, then each message's headers fetched.
#include <cstddef>
#include <cstdint>

#include "scan.h"

namespace {
class Events : public ScanEvents {
  public:
    std::string_view box;
    bool message(const Record &r, int64_t next) override {
        // The bounds are checked before hdr_fetch is let loose on the same range, so a bad record
        // traps here and not somewhere inside it.
        if (r.start < 0 || r.length < 0 || next > static_cast<int64_t>(box.size()) ||
            r.start + r.length > next)
            __builtin_trap();
        Headers h;
        // All bits set asks for every header field.
        hdr_fetch(box, r.start, r.length, ~0u, ScanOptions(), &h);
        return true;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view box(reinterpret_cast<const char *>(data), size);
    ScanOptions opt;
    opt.login = "bob";
    Events e;
    // The box must be set before the scan, since message measures each record against it.
    e.box = box;
    ScanOutcome o = scan_mailbox(box, 0, opt, e);
    if (o.offset < 0 || o.offset > static_cast<int64_t>(size))
        __builtin_trap();
    // The same bytes go through once more with digest splitting on, under the same checks.
    opt.digest = true;
    scan_mailbox(box, 0, opt, e);
    return 0;
}
