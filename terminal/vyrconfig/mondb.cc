/*
 * Loads a whole database file into memory, checks its chain of records and rebuilds that chain for
 * writing back. mlOpen reads the bytes; ml_parse starts at the end record, jumps back to the head
 * and walks forward, copying the monitors into MlDb. The accessors decode fields from those
 * copies, so they need no file access, and a bad index ends the program. mlClose has
 * ml_chain_bytes renumber the links and writes the result over the old chain.
 */
#include "mondb.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Numbers are little-endian and built byte by byte, so neither alignment nor host order matters:
// 2C 01 00 00 reads as 300. The top byte is made unsigned before its shift, as 128 or more shifted
// by 24 would not fit a signed int.
int32_t get32(const uint8_t* p) {
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void put32(uint8_t* p, int32_t v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// Bytes 18 and 19 are the type 0x0200 on which ml_parse stops. The check word must be the length
// plus 1, as in -300 and -299; the sum is made in 64 bits so that the largest length cannot
// overflow.
bool end_record_valid(const uint8_t* e) {
    return std::memcmp(e + ML_END_MAGIC, "MNDB", 4) == 0 && get16(e + ML_END_VERSION) == 0x0100 &&
           e[18] == 0 && e[19] == 2 &&
           static_cast<int64_t>(get32(e + ML_END_CHECK)) == static_cast<int64_t>(get32(e + ML_LEN)) + 1;
}

void default_fatal(const char* text) {
    std::fprintf(stderr, "Internal error: %s\n", text);
    std::exit(1);
}
MlFatal fatal = default_fatal;

// ml_internal_error does not return, so past the test the index is in range. The reference holds
// until mons is changed.
const MlMonitor& monitor(const MlDb* db, int mon) {
    if (mon < 0 || mon >= static_cast<int>(db->mons.size())) ml_internal_error("bad monitor index");
    return db->mons[static_cast<size_t>(mon)];
}
const uint8_t* format(const MlDb* db, int mon, int dsp) {
    const MlMonitor& m = monitor(db, mon);
    if (dsp < 0 || dsp >= m.n) ml_internal_error("bad display index");
    return m.fmt[dsp];
}

// The name of `len` bytes without its trailing blanks, into buf (len + 1).
void trimmed(const uint8_t* src, size_t len, char* buf) {
    std::memcpy(buf, src, len);
    buf[len] = 0;
    // A zero byte inside the field ends the name early, so blanks are trimmed from there and not
    // from the field's end.
    size_t n = std::strlen(buf);
    while (n > 0 && buf[n - 1] == ' ') buf[--n] = 0;
}

}  // namespace

// A null handler brings the default back, so `fatal` can always be called.
void ml_set_internal_error(MlFatal f) { fatal = f ? f : default_fatal; }

void ml_internal_error(const char* text) {
    fatal(text);
    std::abort();  // a handler that returns leaves nothing sound to go on with
}

// Every step of the walk must go forward and stay inside the chain, so it
// ends after at most one pass over the file whatever the links say.
MlParse ml_parse(const uint8_t* data, size_t size, MlDb* db) {
    if (size < kMlEndSize) return ML_SHORT_END;
    const int64_t end_pos = static_cast<int64_t>(size - kMlEndSize);
    const uint8_t* end = data + end_pos;
    if (!end_record_valid(end)) return ML_DAMAGED;
    std::memcpy(db->end, end, kMlEndSize);
    db->mons.clear();
    int64_t p = end_pos;
    // The end record's length is negative, so the first step leads back to the head. In a file of
    // 330 bytes with one monitor of one format, the end record at 300 holds -300 and leads to 0;
    // the head's 20 leads to the monitor, and its 280 to the end record again.
    int64_t step = get32(end + ML_LEN);
    bool first = true;
    for (;;) {
        int64_t np = p + step;
        // Only the first step may go back. Later ones must be positive and may reach the end
        // record but not pass it; its type was checked above, so the walk stops there.
        if (first ? (np < 0 || np >= end_pos) : (step <= 0 || np > end_pos)) return ML_DAMAGED;
        p = np;
        const uint8_t* rec = data + p;
        size_t avail = size - static_cast<size_t>(p);  // at least the end record's 30
        uint16_t type = get16(rec + ML_TYPE);
        if (first) {
            // The head is written back in place, so it must not be a monitor.
            if (type & 0xFF) return ML_DAMAGED;
            db->head_pos = static_cast<long>(p);
            first = false;
        }
        if (type & 0xFF) {
            // The header must fit before the format count is read from it, and the count is held
            // to 10 before it sizes the copies into m.fmt. Three formats need 166 + 3 * 114 = 508
            // bytes.
            if (avail < kMlMonHeader || db->mons.size() >= kMlMaxMonitors) return ML_DAMAGED;
            MlMonitor m = {};
            std::memcpy(m.hdr, rec, kMlMonHeader);
            m.n = get16(rec + ML_NUMDSP);
            if (m.n > kMlMaxFormats) return ML_DAMAGED;
            if (avail < kMlMonHeader + kMlFormatSize * static_cast<size_t>(m.n)) return ML_DAMAGED;
            for (int i = 0; i < m.n; i++)
                std::memcpy(m.fmt[i], rec + kMlMonHeader + kMlFormatSize * i, kMlFormatSize);
            db->mons.push_back(m);
        }
        if (type == 0x0200) break;
        step = get32(rec + ML_LEN);
    }
    return ML_OK;
}

std::vector<uint8_t> ml_chain_bytes(MlDb* db, int32_t* chain) {
    std::vector<uint8_t> out;
    int32_t prev = static_cast<int32_t>(kMlHeadSize);
    for (MlMonitor& m : db->mons) {
        int32_t len = static_cast<int32_t>(kMlMonHeader + kMlFormatSize * m.n);
        // A back link is minus the length of the record before, beginning with the head's 20. The
        // links are changed in db itself as well as in the bytes returned.
        put32(m.hdr + ML_BACK, -prev);
        put32(m.hdr + ML_LEN, len);
        out.insert(out.end(), m.hdr, m.hdr + kMlMonHeader);
        for (int i = 0; i < m.n; i++) out.insert(out.end(), m.fmt[i], m.fmt[i] + kMlFormatSize);
        prev = len;
    }
    *chain = static_cast<int32_t>(kMlHeadSize + out.size());
    // The chain length counts the head and the monitors but not the end record, so it is taken
    // before these bytes are appended. One monitor of one format gives 20 + 280 = 300, and the end
    // record gets -280, -300 and -299.
    put32(db->end + ML_BACK, -prev);
    put32(db->end + ML_LEN, -*chain);
    put32(db->end + ML_END_CHECK, -*chain + 1);
    out.insert(out.end(), db->end, db->end + kMlEndSize);
    return out;
}

int mlOpen(MlDb* db, const char* path, int mode) {
    FILE* fp = nullptr;
    if (mode == 1) {
        fp = std::fopen(path, "r");
    } else {
        // Read-write without append, so that writing back lands in place.
        int fd = open(path, O_RDWR | O_CLOEXEC | (mode == 0 ? O_CREAT : 0), 0644);
        if (fd >= 0 && !(fp = fdopen(fd, "r+"))) close(fd);
    }
    if (!fp) {
        db->err = static_cast<unsigned>(errno);
        return 0;
    }
    if (std::fseek(fp, 0, SEEK_END) != 0) ml_internal_error("could not find end of file");
    long size = std::ftell(fp);
    if (size < 0) ml_internal_error("could not find end of file");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::rewind(fp);
    size_t got = std::fread(bytes.data(), 1, bytes.size(), fp);
    // The parser gets the count actually read, so bytes a short read left unfilled are not taken
    // for data.
    MlParse r = ml_parse(bytes.data(), got, db);
    if (r == ML_SHORT_END) ml_internal_error("error reading end record");
    if (r == ML_DAMAGED) {
        std::fclose(fp);
        // ml_parse may have stored some monitors before it met the damage.
        db->mons.clear();
        db->err = kMlDamaged;
        return 0;
    }
    db->fp = fp;
    db->mode = mode;
    db->path = path;
    return 1;
}

int mlClose(MlDb* db, int write) {
    FILE* fp = db->fp;
    // Cleared first, so a second close finds nothing open and returns 1.
    db->fp = nullptr;
    if (!fp) return 1;
    if (write && db->mode != 1) {
        int32_t chain = 0;
        std::vector<uint8_t> tail = ml_chain_bytes(db, &chain);
        // The head's own length goes with its link: the monitors follow its
        // 20 bytes whatever it said before.
        uint8_t link[8];
        put32(link, chain);
        put32(link + 4, static_cast<int32_t>(kMlHeadSize));
        // The new chain goes right behind the 20-byte head. Of the head itself only the first 8
        // bytes are replaced, and the other 12 stay as they were. The flush comes before
        // ftruncate, which works on the descriptor and knows nothing of buffered bytes.
        long at = db->head_pos + static_cast<long>(kMlHeadSize);
        if (std::fseek(fp, at, SEEK_SET) != 0 ||
            std::fwrite(tail.data(), 1, tail.size(), fp) != tail.size() ||
            std::fseek(fp, db->head_pos, SEEK_SET) != 0 || std::fwrite(link, 1, 8, fp) != 8 ||
            std::fflush(fp) != 0)
            ml_internal_error("error writing library file");
        // A chain that shrank must still end the file.
        if (ftruncate(fileno(fp), at + static_cast<long>(tail.size())) != 0)
            ml_internal_error("error writing library file");
    }
    if (std::fclose(fp) != 0) {
        db->err = static_cast<unsigned>(errno);
        return 0;
    }
    return 1;
}

int mlNumMonitors(const MlDb* db) { return static_cast<int>(db->mons.size()); }

void mlGetMonName(const MlDb* db, int mon, char* buf) {
    trimmed(monitor(db, mon).hdr + ML_NAME, ML_NAME_LEN, buf);
}

unsigned mlGetVga(const MlDb* db, int mon) { return get16(monitor(db, mon).hdr + ML_VGA); }

bool mlFlagClear(const MlDb* db, int mon) { return get16(monitor(db, mon).hdr + ML_FLAG) == 0; }

double mlGetDelay(const MlDb* db, int mon) {
    // A stored 30 gives 0.5 seconds.
    return get16(monitor(db, mon).hdr + ML_DELAY) / 60.0;
}

int mlNumDsp(const MlDb* db, int mon) { return monitor(db, mon).n; }

void mlGetDspName(const MlDb* db, int mon, int dsp, char* buf) {
    const uint8_t* f = format(db, mon, dsp);
    if (!buf) ml_internal_error("Null name pointer in mlGetDspName");
    trimmed(f, ML_FMT_NAME_LEN, buf);
}

void mlGetDspTiming(const MlDb* db, int mon, int dsp, uint16_t* words) {
    // The 60-byte prefix and 27 words of two bytes make up the whole 114-byte format.
    const uint8_t* t = format(db, mon, dsp) + ML_FMT_PREFIX;
    for (int i = 0; i < kMlTimingWords; i++) words[i] = get16(t + 2 * i);
}
