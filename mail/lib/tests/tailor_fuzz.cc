// Feeds arbitrary tailoring text to the entry reader.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "skerry/dial.h"
#include "skerry/log.h"
#include "skerry/settings.h"
#include "skerry/tailor.h"

namespace {
// Records live for the process in the library; a fuzz run frees them so
// that every input starts from the defaults.
void release_all() {
    for (Table **t = tb_list; *t; t++)
        std::free(*t);
    for (DmTable **d = dm_list; *d; d++)
        std::free(*d);
    for (Channel **c = ch_list; *c; c++) {
        for (Channel **a = ch_active; *a; a++)
            if (*a == *c)
                *a = reinterpret_cast<Channel *>(1);
        std::free(*c);
    }
    for (Channel **a = ch_active; *a; a++)
        if (*a != reinterpret_cast<Channel *>(1))
            std::free(*a);
    for (Alias *a = al_list; a;) {
        Alias *next = a->al_next;
        std::free(a);
        a = next;
    }
    for (DialPort *&p : dial_ports) {
        std::free(p);
        p = nullptr;
    }
    for (DialLine *&l : dial_lines) {
        std::free(l);
        l = nullptr;
    }
    settings_defaults();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The log stays off: nothing is written anywhere.
    chanlog.fd = -1;
    logptr = &chanlog;
    char *text = static_cast<char *>(std::malloc(size + 1));
    if (size)
        std::memcpy(text, data, size);
    text[size] = 0;
    tai_read(text, size);
    release_all();
    std::free(text);
    return 0;
}
