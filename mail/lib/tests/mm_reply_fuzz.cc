// Reply records from the submit program: any bytes decode into records of
// at most 255 bytes without terminators, and the input is used up.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "skerry/mm.h"
#include "skerry/reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MmSpan s{data, size, 0};
    for (;;) {
        char buf[kMmRecordMax + 1];
        int len = -1;
        size_t before = s.at;
        int r = mm_read_record(mm_span_next, &s, buf, &len);
        if (len < 0 || len > kMmRecordMax || std::memchr(buf, '\n', static_cast<size_t>(len)))
            std::abort();
        if (r == RP_EOF)
            break;
        if (s.at == before)
            std::abort(); // no progress
        if (r == RP_OK) {
            mm_check_reply(buf);
            (void)rp_name(static_cast<unsigned char>(buf[0]));
        }
    }
    if (s.at != size)
        std::abort();
    return 0;
}
