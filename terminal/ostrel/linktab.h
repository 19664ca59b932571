// Files seen with more than one link: the first name each was stored or
// created under and how many more links are still expected. Keyed by
// device and inode number in a hash table, so many links stay linear.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ostrel {

struct LinkEntry {
    uint64_t dev, ino;
    uint32_t expected;    // links still to come
    uint64_t size;        // size of the first member
    std::vector<std::string> names;
    uint32_t number = 0;  // the writer's renumbered inode
    uint64_t seq = 0;     // order of remembering
};

class LinkTable {
  public:
    // The entry for this file still expecting links, its count taken down
    // by one; exhausted entries met on the way are freed.
    LinkEntry* find(uint64_t dev, uint64_t ino);
    // A new entry; null when memory ran out.
    LinkEntry* remember(uint64_t dev, uint64_t ino, uint32_t nlink, uint64_t size,
                        const std::string& name);
    // Every entry still expecting links, oldest first.
    std::vector<const LinkEntry*> unseen() const;

  private:
    struct KeyHash {
        size_t operator()(const std::pair<uint64_t, uint64_t>& k) const {
            return std::hash<uint64_t>()(k.first * 0x9E3779B97F4A7C15ull ^ k.second);
        }
    };
    using Chain = std::vector<std::unique_ptr<LinkEntry>>;  // newest last
    std::unordered_map<std::pair<uint64_t, uint64_t>, Chain, KeyHash> map_;
    uint64_t seq_ = 0;
};

}  // namespace ostrel
