// The colour-name reader and the compound-text splitter on any bytes: no
// crash, and their limits hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "colour_names.h"
#include "restypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    tv::ColourNames c = tv::read_colour_names(text);
    if (c.names.size() > tv::kMaxColours) abort();
    for (const std::string& n : c.names)
        if (n.empty() || n.size() > 79) abort();
    std::vector<std::string> items = tv::split_compound_text(text);
    if (items.size() > tv::kMaxItems) abort();
    for (const std::string& i : items)
        if (i.empty()) abort();
    return 0;
}
