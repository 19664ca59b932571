// Any ".res" text: parse, merge into a few rows, write back; never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "resfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string label;
    std::vector<tv::DescLine> lines;
    // Refused text ends the run, so merging and writing see only lines the parser accepted.
    if (!tv::parse_description(text, &label, &lines)) return 0;
    std::vector<tv::ResRow> rows(5);
    // Real resource names let an input line reach a row of each group listed below.
    const char* names[] = {"width", "labelString", "foreground", "activateCallback", "set"};
    const tv::TypeGroup groups[] = {tv::kNumeric, tv::kCompound, tv::kPixel, tv::kCallback, tv::kBoolean};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].name = names[i];
        rows[i].group = groups[i];
        rows[i].editable = true;
    }
    // Only "red" is a known colour, with pixel 3, its length. For other names p is written
    // although the lookup fails.
    tv::merge_description(lines, rows, [](const std::string& n, long* p) {
        *p = long(n.size());
        return n == "red";
    });
    // The generators leave out unchanged rows, so each is marked to be written.
    for (tv::ResRow& r : rows) r.changed = true;
    tv::description_text(label, rows);
    tv::generate_c("", label, "XmCreateLabel", rows);
    tv::generate_uil("", label, "XmLabel", rows, &label, &label);
    return 0;
}
