// Any file as a monitor database: the walk never reads outside it, keeps
// to the in-memory limits, and what it read writes back into a chain that
// reads the same again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mondb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MlDb db;
    if (ml_parse(data, size, &db) != ML_OK) return 0;
    if (db.mons.size() > kMlMaxMonitors) std::abort();
    for (const MlMonitor& m : db.mons)
        if (m.n < 0 || m.n > kMlMaxFormats) std::abort();
    std::vector<MlMonitor> read = db.mons;
    int32_t chain = 0;
    std::vector<uint8_t> tail = ml_chain_bytes(&db, &chain);
    std::vector<uint8_t> again(data, data + db.head_pos + kMlHeadSize);
    for (int i = 0; i < 4; i++) {
        again[static_cast<size_t>(db.head_pos) + i] = static_cast<uint8_t>(static_cast<uint32_t>(chain) >> (8 * i));
        again[static_cast<size_t>(db.head_pos) + 4 + i] = i == 0 ? kMlHeadSize : 0;
    }
    again.insert(again.end(), tail.begin(), tail.end());
    MlDb db2;
    if (ml_parse(again.data(), again.size(), &db2) != ML_OK) std::abort();
    if (db2.mons.size() != read.size()) std::abort();
    for (size_t i = 0; i < read.size(); i++) {
        if (db2.mons[i].n != read[i].n) std::abort();
        // Only the two link words of a header are rewritten.
        if (std::memcmp(db2.mons[i].hdr + 8, read[i].hdr + 8, kMlMonHeader - 8) != 0) std::abort();
    }
    return 0;
}
