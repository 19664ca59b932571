// Member files and alias values of any bytes: membership, removal and
// request bodies agree with each other and never fail.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "members.h"

// The first 0x1f byte splits the input into address and text; without one the whole input is text
// and the address is fixed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string all(reinterpret_cast<const char *>(data), size);
    size_t cut = all.find('\x1f');
    std::string address = cut == std::string::npos ? "bob@here" : all.substr(0, cut);
    std::string text = cut == std::string::npos ? all : all.substr(cut + 1);
    // The address is compared as a C string, so it is cut at its first NUL.
    address = address.substr(0, address.find('\0'));
    std::vector<std::string> removed;
    std::string kept = member_without(text, address, &removed);
    // Removal must leave no match behind, and must report a line exactly when member_has finds
    // one.
    if (member_has(kept, address) || (!removed.empty() != member_has(text, address)))
        std::abort();
    // Each line is either kept or removed, so the counts add up.
    if (member_lines(kept).size() + removed.size() != member_lines(text).size())
        std::abort();
    std::string path, host;
    if (include_path(text, &path, &host) && !path.empty() && path[0] != '/')
        std::abort();
    manager_count(text, address);
    std::string c = collapse(text);
    if (!c.empty() && (c.front() == ' ' || c.back() == ' '))
        std::abort();
    change_body(address, size % 2, member_lines(text));
    creation_body(address, text, c, path);
    return 0;
}
