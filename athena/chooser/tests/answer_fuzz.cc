// The answer reader on any datagram.
#include <cstddef>
#include <cstdint>

#include "hosts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<chooser::Answer> a = chooser::parse_answer(data, size);
    if (a) {
        chooser::HostList list;
        // With no name lookup, the row text is built from the hostname and status in the fuzzed
        // datagram.
        list.add(0x0100007f, *a, nullptr);
        list.sorted_texts();
    }
    return 0;
}
