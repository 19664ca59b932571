// Any bytes as a list file: read with both normalisers, each entry validated.
#include <cstdint>
#include <cstdio>

#include "listfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace marnholt;
    for (Normaliser n : {normalise_display, normalise_host}) {
        FILE* f = fmemopen(size ? const_cast<uint8_t*>(data) : nullptr, size ? size : 1, "r");
        if (!f) return 0;
        std::string e;
        while (GetLine(f, n, &e)) {
            validate_entry(e, kDisplayIllegal);
            split_words(e);
        }
        fclose(f);
    }
    return 0;
}
