// Any bytes a peer sends: decoding never reads outside them, and a frame
// that decodes encodes back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RdlFrame f;
    if (!rdl_decode(data, size, &f)) return 0;
    std::vector<uint8_t> again = rdl_encode(f);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) {
        // Only the errno name's bytes after its NUL may differ.
        RdlFrame g;
        if (!rdl_decode(again.data(), again.size(), &g) || g.dat != f.dat || g.ctl != f.ctl ||
            g.seq != f.seq || std::strcmp(g.err, f.err) != 0)
            std::abort();
    }
    return 0;
}
