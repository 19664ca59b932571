// Feeds arbitrary bytes to the table loader as a table image.
#include <cstdint>

#include "zeb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZebTable* t = zeb_parse(data, size);
    if (t) {
        // Every descriptor's data lies inside the table's copy of the file.
        auto inside = [&](const uint8_t* p, size_t n) {
            return n == 0 || (p >= t->image.data() && p + n <= t->image.data() + t->image.size());
        };
        for (const ZebForward& f : t->forward)
            if (!inside(f.data, f.data_size)) __builtin_trap();
        for (const ZebReverse& r : t->reverse)
            if (!inside(r.data, r.data_size)) __builtin_trap();
        if (!inside(t->extra, t->extra_size) || t->image.size() != size) __builtin_trap();
        zeb_select(t, t);
        zeb_close(t);
    }
    return 0;
}
