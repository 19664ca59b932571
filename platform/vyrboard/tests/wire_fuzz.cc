// Any bytes a peer sends: decoding never reads outside them, and a frame
// that decodes encodes back to the same bytes but for the errno name's tail.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VyrFrame f, g;
    if (!vyr_decode(data, size, &f)) return 0;
    std::vector<uint8_t> again = vyr_encode(f);
    if (again.size() != size || !vyr_decode(again.data(), again.size(), &g)) std::abort();
    if (g.data != f.data || g.seq != f.seq || g.cmd != f.cmd || g.arg != f.arg ||
        std::strcmp(g.err, f.err) != 0)
        std::abort();
    return 0;
}
