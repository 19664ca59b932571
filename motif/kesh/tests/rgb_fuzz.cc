// Any rgb.txt text: at most 300 names, none empty and none holding a TAB
// or newline, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "logic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> names = kesh::rgb_names(text);
    if (names.size() > kesh::kMaxRgbNames) __builtin_trap();
    for (const std::string& n : names)
        if (n.empty() || n.size() >= kesh::kRgbLine || n.find_first_of("\t\n") != std::string::npos) __builtin_trap();
    for (const auto& f : kesh::font_name_fields(text))
        if (f.second.find('-') != std::string::npos) __builtin_trap();
    return 0;
}
