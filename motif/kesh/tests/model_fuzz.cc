// Bytes before the first NUL are a type file, the rest a resource file: load,
// read, classify, sort every way, write, dump.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::string in(reinterpret_cast<const char*>(data), size);
    size_t cut = in.find('\0');
    std::istringstream types(in.substr(0, cut));
    std::istringstream res(cut == std::string::npos ? "" : in.substr(cut + 1));
    kesh::Model m;
    kesh::load_types(m, types);
    kesh::read(m, res);
    for (int order = 0; order <= 6; ++order) kesh::sort(m, order, kesh::kShowAll);
    kesh::fill_list(m, kesh::kShowColor | kesh::kShowMisc);
    if (!m.lines.empty()) {
        kesh::replace_value(m, m.lines[0].line, "v ! c");
        kesh::enumeration_values(m, m.lines[0].line);
        kesh::remove(m, 1);
        kesh::add(m, m.lines[0].text, 1);
    }
    std::ostringstream out;
    kesh::write(m, out);
    kesh::dump(m, out);
    return 0;
}
