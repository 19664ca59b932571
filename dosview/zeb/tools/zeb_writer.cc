/*
 * Turns a 256-entry byte-to-code mapping into the bytes of a table file. It first collects the
 * runs of mapped bytes and the ranges of nearby codes, which fixes the number of descriptors.
 * Header and descriptors are then reserved in one block, and each descriptor is filled in as its
 * data is appended behind them.
 */
#include "zeb_writer.h"

#include <algorithm>
#include <utility>

#include "le_bytes.h"
#include "zeb.h"

namespace {

// Codes 0x20 and 0x28 share a descriptor with seven filler cells between them; 0x20 and 0x29 do
// not. The filler is at most 14 bytes, less than the 16 of another descriptor.
constexpr uint16_t kMaxGap = 8;  // a longer gap between codes starts a new descriptor

struct Range {
    unsigned first, last;
};

}  // namespace

bool zeb_build_table(const long codes[256], uint16_t id, std::vector<uint8_t>* out,
                     std::string* err) {
    std::vector<Range> fwd;
    for (unsigned b = 0; b < 256; b++) {
        if (codes[b] < 0) continue;
        if (codes[b] > 0xffff) {
            *err = "code of byte " + std::to_string(b) + " does not fit 16 bits";
            return false;
        }
        if (!fwd.empty() && fwd.back().last == b - 1) fwd.back().last = b;
        else fwd.push_back({b, b});
    }

    // Reverse: each code's first byte.
    std::vector<std::pair<unsigned, unsigned>> rev;  // code, byte
    for (unsigned b = 0; b < 256; b++)
        if (codes[b] >= 0) rev.emplace_back(static_cast<unsigned>(codes[b]), b);
    // The sort is stable and the bytes were added in rising order, so when several bytes share a
    // code the erase below keeps the lowest one.
    std::stable_sort(rev.begin(), rev.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    rev.erase(std::unique(rev.begin(), rev.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              rev.end());
    std::vector<Range> rranges;
    for (const auto& cb : rev) {
        if (!rranges.empty() && cb.first - rranges.back().last <= kMaxGap)
            rranges.back().last = cb.first;
        else rranges.push_back({cb.first, cb.first});
    }
    if (fwd.size() > 0xffff || rranges.size() > 0xffff) {
        *err = "too many descriptors for this format";
        return false;
    }

    size_t ndesc = fwd.size() + rranges.size();
    out->assign(kZebHeaderSize + ndesc * kZebDescSize, 0);
    std::copy_n("ZEB", 4, out->begin());
    put_le16(&(*out)[4], static_cast<unsigned>(fwd.size()));
    put_le16(&(*out)[6], static_cast<unsigned>(rranges.size()));
    put_le16(&(*out)[14], id);

    // An index, not a pointer, because appending data can move the buffer.
    size_t desc = kZebHeaderSize;
    for (const Range& r : fwd) {
        // The data goes at the current end, so the size before appending is its offset.
        put_le32(&(*out)[desc], static_cast<uint32_t>(out->size()));
        (*out)[desc + 6] = static_cast<uint8_t>(r.first);
        (*out)[desc + 7] = static_cast<uint8_t>(r.last);
        for (unsigned b = r.first; b <= r.last; b++) {
            out->push_back(codes[b] & 0xff);
            out->push_back((codes[b] >> 8) & 0xff);
        }
        desc += kZebDescSize;
    }
    size_t next = 0;
    for (const Range& r : rranges) {
        put_le32(&(*out)[desc], static_cast<uint32_t>(out->size()));
        put_le16(&(*out)[desc + 6], r.first);
        put_le16(&(*out)[desc + 8], r.last);
        // c is wider than 16 bits, so a range ending at 0xffff still terminates.
        for (unsigned c = r.first; c <= r.last; c++) {
            unsigned v = kZebNoCode;
            // Ranges and rev are both in code order, so one running index serves all ranges. Gap
            // codes leave it where it is.
            if (next < rev.size() && rev[next].first == c) v = rev[next++].second;
            out->push_back(v & 0xff);
            out->push_back((v >> 8) & 0xff);
        }
        desc += kZebDescSize;
    }
    return true;
}
