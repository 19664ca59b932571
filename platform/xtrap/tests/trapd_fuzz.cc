// trapd's side: recorded protocol and client messages in any order, against
// a few contexts.
#include <cstddef>
#include <cstdint>

#include "counts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TrapState s;
    s.statistics_offered = true;
    size_t i = 0;
    while (i + 2 <= size) {
        uint8_t what = data[i], len = data[i + 1];
        i += 2;
        size_t n = len < size - i ? len : size - i;
        if (what & 1) {
            trap_count(&s, classify_intercept(what >> 1 & 3, data + i, n));
        } else {
            XtwMessage m;
            if (xtw_decode(data + i, n, &m)) trap_handle(&s, what >> 1 & 3, m);
        }
        i += n;
    }
    return 0;
}
