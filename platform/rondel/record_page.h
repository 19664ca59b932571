// The display device's state record, kept by the emulator in a page shared
// with valo: it writes the record before it posts each update, so a read of
// the record is a copy from the page, not a request and a reply. The page is
// a SysV shared-memory segment whose id the RDL_OP_RECORD_PAGE request
// returns.
#pragma once

#include <atomic>
#include <cstdint>

struct RdlRecordPage {
    // Odd while the emulator writes; a reader that sees it change retries.
    std::atomic<uint32_t> seq;
    // The seq of the last record valo took whole. A record not taken (a
    // read that came back short or failed) has its changes carried into the
    // next one.
    std::atomic<uint32_t> taken;
    // The next reads that come back short (half the record) or fail (EIO);
    // each read that does so counts one off.
    std::atomic<int32_t> short_reads, failed_reads;
    uint32_t length;
    uint8_t record[1024];
};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the page is shared between processes");
