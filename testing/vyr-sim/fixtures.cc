/*
 * Turns readable descriptions into the binary files used as test input. fx_parse_db fills an FxDb,
 * and fx_build_db lays it out as a chain of records, each holding its own length and the negated
 * length of the one before, closed by an end record that points back to the head. Damage is
 * applied last, to the finished bytes, so that just the chosen field is wrong. fx_build_gai makes
 * a small COFF object at fixed offsets, and fx_write_file puts either result on disk.
 */
#include "fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Stores the low 16 bits, low byte first; the vector must already reach at + 1.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is cast before its shift because shifting it as an int could run into the sign
    // bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Reserved bytes get a pattern, so that a writer that does not keep them
// as read shows.
std::vector<uint8_t> record(size_t len, uint16_t type, size_t seed) {
    std::vector<uint8_t> r(len);
    // The pattern is capital letters, shifted by the seed: with seed 1 the first byte is B.
    // Callers overwrite the fields they know afterwards.
    for (size_t i = 0; i < len; i++) r[i] = static_cast<uint8_t>(0x41 + (i * 7 + seed) % 26);
    // The type takes bytes 18 and 19, so a record must be at least 20 bytes long.
    put16(r, 18, type);
    return r;
}

void blank_padded(std::vector<uint8_t>& r, size_t at, size_t width, const std::string& s) {
    // Longer text is cut at the width, and no terminating zero is written.
    for (size_t i = 0; i < width; i++) r[at + i] = i < s.size() ? static_cast<uint8_t>(s[i]) : ' ';
}

}  // namespace

std::vector<uint8_t> fx_build_db(const FxDb& db) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < db.lead; i++) out.push_back(static_cast<uint8_t>(i * 13));
    // Chain distances are counted from here, so the leading bytes do not change them.
    size_t head = out.size();
    std::vector<uint8_t> h = record(20, 0x0100, 1);
    put32(h, 4, 20);
    out.insert(out.end(), h.begin(), h.end());
    // Length of the latest record in the chain; the head has 20 bytes.
    uint32_t prev = 20;
    size_t first_mon = 0, last_mon = 0;
    // Appends a record after filling its two links. A monitor with one format has 166 + 114 = 280
    // bytes, so right after the head it gets -20 and 280, and its successor gets -280.
    auto link = [&](std::vector<uint8_t>& r) {
        put32(r, 0, static_cast<uint32_t>(-static_cast<int32_t>(prev)));
        put32(r, 4, static_cast<uint32_t>(r.size()));
        prev = static_cast<uint32_t>(r.size());
        out.insert(out.end(), r.begin(), r.end());
    };
    for (size_t m = 0; m < db.monitors.size(); m++) {
        const FxMonitor& mon = db.monitors[m];
        for (size_t len : mon.records_before) {
            std::vector<uint8_t> r = record(len < 20 ? 20 : len, 0x0300, len);
            link(r);
        }
        std::vector<uint8_t> r = record(166, mon.type, m);
        blank_padded(r, 98, 41, mon.name);
        size_t n = mon.formats.size();
        // A claimed count may differ from the formats that follow; only the real ones are written.
        put16(r, 158, mon.claim_formats >= 0 ? static_cast<uint32_t>(mon.claim_formats) : n);
        put16(r, 160, mon.vga);
        put16(r, 162, mon.flag);
        put16(r, 164, mon.delay);
        for (size_t f = 0; f < n; f++) {
            std::vector<uint8_t> fr = record(114, 0, f + 3);
            blank_padded(fr, 0, 20, mon.formats[f].name);
            // The 27 words fill bytes 60 to 113, the end of the 114-byte format.
            for (int w = 0; w < 27; w++) put16(fr, 60 + 2 * w, mon.formats[f].t[w]);
            r.insert(r.end(), fr.begin(), fr.end());
        }
        // Positions are taken before link() appends the record, so they mark its first byte for
        // the damage step.
        if (m == 0) first_mon = out.size();
        last_mon = out.size();
        link(r);
    }
    size_t end_pos = out.size();
    // For a single monitor without formats this is 20 + 166 = 186. The end record then holds -186
    // at byte 4 and the check value -185 at byte 20.
    int32_t chain = static_cast<int32_t>(end_pos - head);
    std::vector<uint8_t> e = record(30, 0x0200, 9);
    put32(e, 0, static_cast<uint32_t>(-static_cast<int32_t>(prev)));
    put32(e, 4, static_cast<uint32_t>(-chain));
    put32(e, 20, static_cast<uint32_t>(-chain + 1));
    put16(e, 24, 0x0100);
    std::memcpy(&e[26], "MNDB", 4);
    out.insert(out.end(), e.begin(), e.end());
    // The head's forward distance is known only once all records are in place.
    put32(out, head, static_cast<uint32_t>(chain));

    switch (db.damage) {
    case FX_NONE: break;
    // Byte 29 of the end record is the last letter of its mark, which becomes MNDX.
    case FX_MAGIC: out[end_pos + 29] = 'X'; break;
    case FX_CHECK: put32(out, end_pos + 20, get32(out, end_pos + 20) + 1); break;
    // Byte 4 holds the record's length; at 0, a reader that steps by it would stay on the same
    // record. Without monitors the head is changed instead.
    case FX_ZERO_LENGTH: put32(out, (db.monitors.empty() ? head : first_mon) + 4, 0); break;
    case FX_BACKWARD:
        put32(out, (db.monitors.empty() ? head : first_mon) + 4, static_cast<uint32_t>(-20));
        break;
    case FX_SHORT_FORMAT: {
        // The last monitor claims one format more than the file holds.
        size_t at = db.monitors.empty() ? head : last_mon;
        put16(out, at + 158, (out[at + 158] | out[at + 159] << 8) + 1u);
        break;
    }
    }
    return out;
}

namespace {

bool number(const std::string& s, long* v) {
    if (s.empty()) return false;
    char* e = nullptr;
    *v = std::strtol(s.c_str(), &e, 0);
    return *e == 0;
}

// Splits a line into words; a word in double quotes may hold blanks.
bool words(const std::string& line, std::vector<std::string>* out) {
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') { i++; continue; }
        // A # starts a comment only where a word could start; within a word or quotes it is kept.
        if (line[i] == '#') break;
        std::string w;
        if (line[i] == '"') {
            size_t j = line.find('"', i + 1);
            if (j == std::string::npos) return false;
            w = line.substr(i + 1, j - i - 1);
            i = j + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') w += line[i++];
        }
        // An empty pair of quotes still adds an empty word, so a blank name counts as given.
        out->push_back(w);
    }
    return true;
}

struct DamageName {
    const char* name;
    FxDamage damage;
};
const DamageName kDamages[] = {{"magic", FX_MAGIC}, {"check", FX_CHECK},
                               {"zero-length", FX_ZERO_LENGTH}, {"backward", FX_BACKWARD},
                               {"short-format", FX_SHORT_FORMAT}};

bool monitor_field(FxMonitor& m, const std::string& key, long v) {
    // The cast keeps the low 16 bits, while claim stays an int so that -1 can still mean the real
    // count.
    if (key == "vga") m.vga = static_cast<uint16_t>(v);
    else if (key == "flag") m.flag = static_cast<uint16_t>(v);
    else if (key == "delay") m.delay = static_cast<uint16_t>(v);
    else if (key == "type") m.type = static_cast<uint16_t>(v);
    else if (key == "claim") m.claim_formats = static_cast<int>(v);
    else return false;
    return true;
}

bool timing_field(FxFormat& f, const std::string& key, long v) {
    long n;
    // T52 is the last one accepted and goes to t[26]; odd offsets would fall between two words.
    if (key.size() < 2 || key[0] != 'T' || !number(key.substr(1), &n) || n < 0 || n > 52 || n % 2)
        return false;
    f.t[n / 2] = static_cast<uint16_t>(v);
    return true;
}

}  // namespace

bool fx_parse_db(const std::string& text, FxDb* db, std::string* err) {
    std::istringstream in(text);
    std::string line;
    // Sizes from record lines wait here until the next monitor line takes them.
    std::vector<size_t> pending;
    for (int no = 1; std::getline(in, line); no++) {
        std::vector<std::string> w;
        // Returns false so that a caller can set the message and leave in one statement.
        auto fail = [&](const char* why) {
            *err = "line " + std::to_string(no) + ": " + why;
            return false;
        };
        if (!words(line, &w)) return fail("unclosed quote");
        if (w.empty()) continue;
        long v;
        if (w[0] == "lead" || w[0] == "record") {
            if (w.size() != 2 || !number(w[1], &v) || v < 0) return fail("wants a size");
            if (w[0] == "lead") db->lead = static_cast<size_t>(v);
            else pending.push_back(static_cast<size_t>(v));
        } else if (w[0] == "monitor" || w[0] == "format") {
            if (w.size() < 2) return fail("wants a name");
            if (w[0] == "format" && db->monitors.empty()) return fail("format before any monitor");
            FxMonitor m;
            FxFormat f;
            if (w[0] == "monitor") m.name = w[1];
            else f.name = w[1];
            for (size_t i = 2; i < w.size(); i++) {
                size_t eq = w[i].find('=');
                if (eq == std::string::npos || !number(w[i].substr(eq + 1), &v))
                    return fail("wants KEY=NUMBER");
                std::string key = w[i].substr(0, eq);
                if (!(w[0] == "monitor" ? monitor_field(m, key, v) : timing_field(f, key, v)))
                    return fail("unknown field");
            }
            if (w[0] == "monitor") {
                m.records_before = pending;
                pending.clear();
                db->monitors.push_back(m);
            } else {
                // The format is attached only after its fields have parsed, so a bad line adds
                // nothing.
                db->monitors.back().formats.push_back(f);
            }
        } else if (w[0] == "damage") {
            bool known = false;
            for (const DamageName& d : kDamages)
                if (w.size() == 2 && w[1] == d.name) db->damage = d.damage, known = true;
            if (!known) return fail("unknown damage");
        } else {
            return fail("unknown item");
        }
    }
    return true;
}

namespace {
constexpr size_t kOptHeader = 28;
constexpr size_t kSections = 3;
constexpr size_t kTextSize = 64, kDataSize = 32;
// The sum is 20 + 28 + 120 + 64 + 32 = 264.
constexpr size_t kFormatsAt = 20 + kOptHeader + 40 * kSections + kTextSize + kDataSize;
}  // namespace

size_t fx_gai_formats_offset() { return kFormatsAt; }

std::vector<uint8_t> fx_build_gai(long formats_size) {
    // Without FORMATS only two headers are filled, but the third one's room stays, so .text and
    // .data keep their offsets.
    size_t nsec = formats_size >= 0 ? kSections : kSections - 1;
    size_t fsize = formats_size >= 0 ? static_cast<size_t>(formats_size) : 0;
    std::vector<uint8_t> b(kFormatsAt + fsize, 0);
    put16(b, 0, 0x014C);
    put16(b, 2, static_cast<uint32_t>(nsec));
    put32(b, 4, 0x2F000000);
    put16(b, 16, kOptHeader);
    for (size_t i = 0; i < kOptHeader; i++) b[20 + i] = static_cast<uint8_t>(0x10 + i);
    struct Sec {
        const char* name;
        size_t at, size;
        uint8_t fill;
    } secs[kSections] = {{".text", kFormatsAt - kTextSize - kDataSize, kTextSize, 0x90},
                         {".data", kFormatsAt - kDataSize, kDataSize, 0x55},
                         {"FORMATS", kFormatsAt, fsize, 0xEE}};
    for (size_t i = 0; i < nsec; i++) {
        // Each section header has 40 bytes, with the size at byte 16 and the file offset at byte
        // 20: .text lies at 168 and .data at 232.
        size_t h = 20 + kOptHeader + 40 * i;
        std::memcpy(&b[h], secs[i].name, std::strlen(secs[i].name));
        put32(b, h + 16, static_cast<uint32_t>(secs[i].size));
        put32(b, h + 20, static_cast<uint32_t>(secs[i].at));
        put32(b, h + 36, 0x40);
        std::memset(&b[secs[i].at], secs[i].fill, secs[i].size);
    }
    return b;
}

bool fx_write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and the close must succeed too, because
    // buffered bytes may reach the disk only then.
    return std::fclose(f) == 0 && ok;
}
