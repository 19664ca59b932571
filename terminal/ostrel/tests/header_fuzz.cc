// The header readers with resynchronisation over any bytes: every member
// is read and its data skipped until the trailer or a fatal end.
#include <cstdint>
#include <cstdio>

#include "buffer.h"
#include "reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* null = std::fopen("/dev/null", "w");
    ostrel::Messages msg;
    msg.archive = "fuzz";
    msg.err = null;
    // The first byte picks hunting (-k), keeping "/" (-A) and small reads.
    uint8_t mode = size ? data[0] : 0;
    ostrel::MemDevice dev(data + (size ? 1 : 0), size ? size - 1 : 0, mode & 4 ? 3 : 0);
    ostrel::ArcBuf buf(&dev, msg, 512, 1024);
    ostrel::HeaderReader rd(buf, msg, mode & 2, mode & 1);
    try {
        ostrel::Member m;
        while (rd.next(m)) {
            if (m.name.empty() || m.name.size() > ostrel::kMaxName) __builtin_trap();
            if (m.target.size() > ostrel::kMaxName) __builtin_trap();
            buf.skip(m.size);
        }
    } catch (const ostrel::Exit&) {
    }
    return 0;
}
