// The spool scanner and the message reader over any bytes.
#include <cstddef>
#include <cstdint>

#include "mailscan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* p = reinterpret_cast<const char*>(data);
    tarrin::MemorySource a(p, size);
    std::vector<std::string> list = tarrin::scan(a);
    int n = static_cast<int>(list.size());
    tarrin::HeaderFilter f = tarrin::make_filter("from subject", nullptr);
    // With an empty list n is 0 and the indexes are 0, 0, -1 and 0, so read_message also meets
    // requests for messages that do not exist; n is one past the last message.
    for (int i : {0, n / 2, n - 1, n}) {
        tarrin::MemorySource b(p, size);
        tarrin::MessageText m = tarrin::read_message(b, f, i, n);
        if (m.text.size() >= tarrin::kViewMax) __builtin_trap();
    }
    return 0;
}
