// Parses and prints every address of arbitrary text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "skerry/ap.h"
#include "skerry/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    chanlog.fd = -1;
    logptr = &chanlog;
    // The copy is one byte longer than the input so that it can be ended with a zero; an empty
    // input becomes the empty string.
    char *text = static_cast<char *>(std::malloc(size + 1));
    if (size)
        std::memcpy(text, data, size);
    text[size] = 0;
    const char *p = text;
    for (int i = 0; p && i < 1000; i++) {
        ApNode t, g, n, l, d, r;
        const char *rest = nullptr;
        int res = ap_str2parts(p, &rest, &t, &g, &n, &l, &d, &r);
        if (res == 0) {
            for (int style : {AP_822, 0}) {
                ap_outtype = style;
                char *s = nullptr;
                if (ap_p2s(g, n, l, d, r, &s) == 0)
                    std::free(s);
            }
            ap_outtype = AP_822;
        }
        // The part pointers are read by the printing above, so the tree is freed only after it,
        // and before the loop ends on a nonzero result.
        ap_freetree(t);
        if (res != 0)
            break;
        p = rest;
    }
    std::free(text);
    return 0;
}
