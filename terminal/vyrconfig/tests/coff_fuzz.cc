// Any file as gai.out: the section walk never reads outside it, and a
// section it finds lies inside the file.
#include <cstdint>
#include <cstdlib>

#include "gaiout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t at = 0, n = 0;
    if (coff_find_formats(data, size, &at, &n) == COFF_FOUND &&
        static_cast<uint64_t>(at) + n > size)
        std::abort();
    return 0;
}
