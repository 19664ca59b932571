// Reads a library from arbitrary bytes; a library that reads back whole must
// survive being laid out again and read a second time unchanged.
#include <cstdint>
#include <cstdlib>

#include "library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pomvik::MemorySource src(data, size);
    std::vector<pomvik::Member> ms;
    if (pomvik::read_directory(src, &ms) != pomvik::ReadStatus::ok)
        return 0;
    for (pomvik::Member& m : ms)
        if (pomvik::read_data(src, &m) != pomvik::ReadStatus::ok || m.data.size() != m.size)
            std::abort();
    std::string out;
    if (!pomvik::layout(&ms, &out))
        std::abort();
    for (const pomvik::Member& m : ms)
        out += pomvik::record_header(m) + m.data;
    pomvik::MemorySource again(out.data(), out.size());
    std::vector<pomvik::Member> back;
    if (pomvik::read_directory(again, &back) != pomvik::ReadStatus::ok || back.size() != ms.size())
        std::abort();
    for (size_t i = 0; i < ms.size(); i++)
        if (back[i].name != ms[i].name || back[i].size != ms[i].size)
            std::abort();
    return 0;
}
