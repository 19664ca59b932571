/*
 * Decides which member names are wanted, packs device numbers into a 16-bit value and back, and
 * detects names that would lead elsewhere.
 */
#include <sys/sysmacros.h>

#include "members.h"

namespace ostrel {

bool selected(const std::vector<Pattern>& patterns, const std::string& name) {
    if (patterns.empty()) return true;
    int count = 0;
    for (size_t i = patterns.size(); i-- > 0;) {
        const std::string& t = patterns[i].text;
        bool match = !t.empty() && t.back() == '*'
                         ? name.compare(0, t.size() - 1, t, 0, t.size() - 1) == 0
                         : name == t;
        // A matching exclusion rejects at once, while one that doesn't match counts as a hit: with
        // just the exclusion tmp*, the name src is selected.
        if (match && !patterns[i].take) return false;
        if (match == patterns[i].take) count++;
    }
    return count >= 1;
}

uint32_t rdev_to_field(uint64_t rdev, bool& fits) {
    // Major 8 and minor 1 give 8 << 8 | 1 = 2049; a part above 255 yields 0.
    unsigned ma = major(rdev), mi = minor(rdev);
    fits = ma < 256 && mi < 256;
    return fits ? (ma << 8 | mi) : 0;
}

uint64_t rdev_from_field(uint32_t v) { return makedev(v >> 8, v & 0xff); }

const char* unsafe_name(const std::string& name, const std::set<std::string>& made_links) {
    if (name == ".." || name.compare(0, 3, "../") == 0)
        return "Name leads out of the current directory";
    // For a/b/c this tests a and a/b, not the last element.
    for (size_t i = name.find('/', 1); i != std::string::npos; i = name.find('/', i + 1))
        if (made_links.count(name.substr(0, i)))
            return "Name leads through a symbolic link";
    return nullptr;
}

}  // namespace ostrel
