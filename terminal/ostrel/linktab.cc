#include "linktab.h"

#include <algorithm>
#include <new>

namespace ostrel {

LinkEntry* LinkTable::find(uint64_t dev, uint64_t ino) {
    auto it = map_.find({dev, ino});
    if (it == map_.end()) return nullptr;
    Chain& c = it->second;
    LinkEntry* hit = nullptr;
    for (size_t i = c.size(); i-- > 0;) {
        if (c[i]->expected == 0) {
            // An entry that has seen all its links will not be asked for
            // again, but a caller may still hold the one found last time.
            continue;
        }
        c[i]->expected--;
        hit = c[i].get();
        break;
    }
    return hit;
}

LinkEntry* LinkTable::remember(uint64_t dev, uint64_t ino, uint32_t nlink, uint64_t size,
                               const std::string& name) {
    try {
        auto e = std::make_unique<LinkEntry>();
        e->dev = dev, e->ino = ino, e->expected = nlink ? nlink - 1 : 0, e->size = size;
        e->names.push_back(name);
        LinkEntry* p = e.get();
        Chain& c = map_[{dev, ino}];
        // Chains hold only entries still in use: drop the exhausted ones
        // here, where no caller can hold them.
        c.erase(std::remove_if(c.begin(), c.end(),
                               [](const std::unique_ptr<LinkEntry>& x) { return x->expected == 0; }),
                c.end());
        c.push_back(std::move(e));
        p->seq = seq_++;
        return p;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::vector<const LinkEntry*> LinkTable::unseen() const {
    std::vector<const LinkEntry*> out;
    for (auto& kv : map_)
        for (auto& e : kv.second)
            if (e->expected) out.push_back(e.get());
    std::sort(out.begin(), out.end(),
              [](const LinkEntry* a, const LinkEntry* b) { return a->seq < b->seq; });
    return out;
}

}  // namespace ostrel
