// Any bytes as an index file: read and checked against a mailbox size taken
// from the first input byte; a good image must survive writing back.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "index_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    int64_t mailbox = static_cast<int64_t>(data[0]) * 97;
    std::string_view file(reinterpret_cast<const char *>(data + 1), size - 1);
    IndexImage img;
    int32_t version = 0;
    if (index_read(file, mailbox, &img, &version) != IndexError::None)
        return 0;
    for (const Record &r : img.records)
        if (r.start + static_cast<int64_t>(r.length) > mailbox || !std::memchr(r.subject, 0, 40))
            __builtin_trap();
    std::string again = index_image(img.header, img.records);
    IndexImage back;
    if (index_read(again, mailbox, &back, &version) != IndexError::None)
        __builtin_trap();
    return 0;
}
