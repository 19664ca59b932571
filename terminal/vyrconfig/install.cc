/*
 * Selects the monitor formats that fit the board and packs them, with the install settings, into
 * the forms written out for it. build_formats stores each format's database index as the item's
 * value, and formats_section uses that index to fetch the timing again, so both must be given the
 * same monitor. format_record fills one fixed-size record per format, with numbers stored low byte
 * first.
 */
#include "install.h"

#include <cstdio>
#include <cstring>

const OptItem kDelays[9] = {{"none", 0}, {"0.25", 15}, {"0.50", 30},  {"0.75", 45}, {"1.00", 60},
                            {"1.25", 75}, {"1.50", 90}, {"1.75", 105}, {"2.00", 120}};

namespace {

// Timing word Tn sits at byte n of the block.
uint16_t T(const uint16_t* t, int n) { return t[n / 2]; }

void put16(uint8_t* p, uint64_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void fill_delays(OptList* delays) {
    delays->items.assign(std::begin(kDelays), std::end(kDelays));
}

int default_delay(double seconds) {
    // Rounds to the nearest sixtieth of a second, and the first delay at least that long is
    // chosen. 0.6 seconds is 36 ticks, which selects 45 at index 3; anything beyond 2.00 takes the
    // last entry.
    int ticks = static_cast<int>(seconds * 60 + 0.5);
    for (int i = 0; i < 9; i++)
        if (kDelays[i].value >= ticks) return i;
    return 8;
}

uint64_t format_need(const uint16_t* t) {
    // Rounds up to whole 8 KB units: 1000 times 600 is 600000 bytes, a little over 73 units, so 74
    // are needed.
    return (static_cast<uint64_t>(T(t, 0)) * T(t, 32) + 8191) / 8192;
}

void build_formats(const MlDb* db, int mon, int memsize,
                   const std::function<uint16_t()>& display_word, OptList* formats) {
    formats->items.clear();
    formats->current = 0;
    uint64_t best = 0;
    for (int f = 0; f < mlNumDsp(db, mon) && formats->items.size() < kMaxListedFormats; f++) {
        uint16_t t[kMlTimingWords];
        mlGetDspTiming(db, mon, f, t);
        if (T(t, 0) == 0 || T(t, 2) == 0) continue;  // the record divides by both
        uint64_t need = format_need(t);
        if (need > static_cast<uint64_t>(memsize < 0 ? 0 : memsize)) continue;
        // The display word is fetched only for a format that names a value here. Bits 8 to 11 are
        // compared inverted: a word of 0xFAFF yields 5.
        if (T(t, 52) != 0 && ((~display_word() >> 8) & 0xF) != T(t, 52)) continue;
        char name[21];
        mlGetDspName(db, mon, f, name);
        // The format needing the most memory becomes the current one; among equals the first
        // listed stays.
        if (formats->items.empty() || need > best) {
            best = need;
            formats->current = static_cast<int>(formats->items.size());
        }
        formats->items.push_back({name, f});
    }
}

void fill_install(int32_t rec[6], int bus_width, int delay_ticks, int nformats, unsigned vga,
                  int display_mode) {
    rec[0] = bus_width;
    rec[1] = 0xFF;
    // Converts sixtieths to hundredths of a second: 45 ticks become 75.
    rec[2] = delay_ticks * 100 / 60;
    rec[3] = nformats;
    rec[4] = static_cast<int32_t>(vga);
    rec[5] = nformats ? display_mode : 0;
}

std::string config_out_text(const int32_t rec[6]) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "icCPU:\t\t\t0x%x\nicSynch:\t\t%d\nic_num_formats:\t\t%d\n"
                  "ic_vga_supported:\t%d\nic_display_mode:\t%d\n",
                  static_cast<unsigned>(rec[1]), rec[2], rec[3], rec[4], rec[5]);
    return buf;
}

std::string config_out_path(const char* gai_dir) {
    std::string p = gai_dir;
    if (p.empty() || p.back() != '/') p += '/';
    return p + "config.out";
}

// Products of timing words are taken in 64 bits; each field keeps the low
// bits its width holds.
void format_record(const uint16_t* t, bool flag_clear, unsigned vga, int delay_ticks,
                   int memsize, const char* name, uint8_t* r) {
    std::memset(r, 0, kFormatRecordSize);
    const int64_t t0 = T(t, 0), t2 = T(t, 2), t30 = T(t, 30), t32 = T(t, 32);
    put16(r + 0, (flag_clear ? 0 : 1) + (vga == 0 ? 0x8000 : 0));
    const uint16_t offsets[] = {14, 62, 86, 102, 118, 148};
    // These are positions within this record; the first five are where the blocks written below
    // begin.
    for (int i = 0; i < 6; i++) put16(r + 2 + 2 * i, offsets[i]);
    put32(r + 14, t0);
    put16(r + 18, t32);
    put16(r + 20, t30);
    // Divides by ten to the nearest whole: 1234 gives 123 and 1235 gives 124.
    put16(r + 22, (T(t, 42) + 5) / 10);
    put16(r + 24, (T(t, 44) + 5) / 10);
    put16(r + 26, t2);
    put32(r + 28, T(t, 40));
    put16(r + 32, 8);
    put32(r + 34, T(t, 40) + 1u);
    // Lines left in memory after one screen. With 256 units, 1024 bytes a line and 768 lines, 2048
    // lines fit and 1280 remain: enough for a second page, which leaves 512.
    int64_t lines = t0 ? static_cast<int64_t>(memsize) * 8192 / t0 - t32 : 0;
    int pages = 1;
    if (lines >= t32) {
        pages = 2;
        lines -= t32;
        put32(r + 94, static_cast<uint64_t>(t0 * t32) + 0xF0000000u);
        put16(r + 98, static_cast<uint64_t>(T(t, 24) - t32 * ((t0 >> 8) & 0xFC)));
    }
    int regions = 0;
    const int64_t per_line = t2 ? t0 / t2 : 0;
    if (lines > 0) {
        put32(r + 102, static_cast<uint64_t>(t0 * t32 * pages) + 0xF0000000u);
        put16(r + 106, static_cast<uint64_t>(per_line));
        put16(r + 108, static_cast<uint64_t>(lines));
        regions = 1;
    }
    if (per_line - t30 > 0) {
        // The space beside the visible width takes the second slot if the spare lines used the
        // first, otherwise the first. Two slots of eight bytes end at 118, just where the name
        // starts.
        uint8_t* g = r + 102 + 8 * regions;
        put32(g, static_cast<uint64_t>(t30 * t2) + 0xF0000000u);
        put16(g + 4, static_cast<uint64_t>(per_line - t30));
        put16(g + 6, static_cast<uint64_t>(pages * t32));
        regions++;
    }
    // Both counts are written only now because the steps above settle them.
    put16(r + 40, pages);
    put16(r + 42, regions);
    put16(r + 52, T(t, 42));
    put16(r + 54, T(t, 44));
    put16(r + 56, T(t, 34));
    put16(r + 58, T(t, 36));
    put16(r + 60, T(t, 38));
    for (int i = 0; i < 9; i++) put16(r + 62 + 2 * i, T(t, 6 + 2 * i));
    put16(r + 80, static_cast<uint64_t>(delay_ticks));
    put32(r + 86, 0xF0000000u);
    put16(r + 90, T(t, 24));
    char field[27];
    // The name is padded or cut to 25 characters; copying 26 bytes includes the terminator and
    // ends at 144, the next field.
    std::snprintf(field, sizeof field, "%-*.*s", 25, 25, name);
    std::memcpy(r + 118, field, 26);
    put16(r + 144, T(t, 4));
    put16(r + 146, (T(t, 4) >> 8) & 3);
}

std::vector<uint8_t> formats_section(const MlDb* db, int mon, const OptList& formats,
                                     int delay_ticks, int memsize) {
    std::vector<uint8_t> out(kMonitorNameField + 2 + kFormatRecordSize * formats.items.size(), 0);
    char name[42];
    mlGetMonName(db, mon, name);
    // A long name is cut to its field and then has no terminator; a shorter one is followed by the
    // zeros the vector was filled with.
    std::memcpy(out.data(), name, std::min(std::strlen(name), kMonitorNameField));
    put16(&out[kMonitorNameField], formats.items.size());
    for (size_t i = 0; i < formats.items.size(); i++) {
        uint16_t t[kMlTimingWords];
        int f = formats.items[i].value;
        mlGetDspTiming(db, mon, f, t);
        char fname[21];
        mlGetDspName(db, mon, f, fname);
        format_record(t, mlFlagClear(db, mon), mlGetVga(db, mon), delay_ticks, memsize, fname,
                      &out[kMonitorNameField + 2 + kFormatRecordSize * i]);
    }
    return out;
}
