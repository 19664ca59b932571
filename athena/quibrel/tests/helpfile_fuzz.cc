// The help-file reader over arbitrary bytes: a file it accepts must write
// back to bytes that read as the same table.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "helpfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    auto t = std::make_unique<quibrel::HelpTable>();
    if (!quibrel::parse_help(in, t.get())) return 0;
    std::string out = quibrel::format_help(*t);
    auto back = std::make_unique<quibrel::HelpTable>();
    if (!quibrel::parse_help(out, back.get()) || quibrel::format_help(*back) != out) std::abort();
    return 0;
}
