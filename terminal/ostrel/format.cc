/*
 * Translates between archive headers and Member, and tidies member names. detect_form recognises
 * one of three layouts, octal text or 16-bit words in either byte order, and header_form returns
 * its field table. parse_header uses that table to pull out raw numbers, which member_from_fields
 * copies into a Member. encode_ascii goes the other way, for the text form only, after checking
 * that each value fits.
 */
#include "format.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace ostrel {

namespace {

// Field order in all three forms: dev ino mode uid gid nlink rdev mtime
// namesize filesize, the magic before them.
const HeaderForm kForms[kFormCount] = {
    {FORM_ASCII, "ASCII", 76, false,
     {{6, 6}, {12, 6}, {18, 6}, {24, 6}, {30, 6}, {36, 6}, {42, 6}, {48, 11}, {59, 6}, {65, 11}}},
    {FORM_BINARY, "binary", 26, true,
     {{2, 2}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}, {14, 2}, {16, 4}, {20, 2}, {22, 4}}},
    {FORM_SWAPPED, "swapped", 26, true,
     {{2, 2}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}, {14, 2}, {16, 4}, {20, 2}, {22, 4}}},
};

// Leading blanks, then octal digits to the end of the field.
bool octal_field(const uint8_t* p, size_t n, uint64_t& out) {
    // "   644" gives octal 644, which is 420. A blank field, or a blank after the digits, is
    // refused, and out is then left unchanged.
    size_t i = 0;
    while (i < n && p[i] == ' ') i++;
    if (i == n) return false;
    uint64_t v = 0;
    for (; i < n; i++) {
        if (p[i] < '0' || p[i] > '7') return false;
        v = v << 3 | (p[i] - '0');
    }
    out = v;
    return true;
}

uint32_t word(const uint8_t* p, bool swapped) {
    // The bytes C7 71 read unswapped and 71 C7 read swapped both give 0x71C7, octal 070707.
    return swapped ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
}

}  // namespace

// k is used as an index, so kForms must stay in the order of the FormKind values, and the -1 from
// detect_form must not get here.
const HeaderForm& header_form(FormKind k) { return kForms[k]; }

int detect_form(const uint8_t w[6]) {
    if (std::memcmp(w, "070707", 6) == 0) return FORM_ASCII;
    if (w[0] == 0xC7 && w[1] == 0x71) return FORM_BINARY;
    if (w[0] == 0x71 && w[1] == 0xC7) return FORM_SWAPPED;
    return -1;
}

bool parse_header(const HeaderForm& form, const uint8_t* hdr, HeaderFields& out) {
    bool swapped = form.kind == FORM_SWAPPED;
    for (int f = 0; f < kFieldCount; f++) {
        const FieldSpec& s = form.field[f];
        const uint8_t* p = hdr + s.off;
        if (form.kind == FORM_ASCII) {
            // On failure the fields before this one are already stored in out, so the caller must
            // discard all of it.
            if (!octal_field(p, s.width, out.v[f])) return false;
        } else if (s.width == 2) {
            out.v[f] = word(p, swapped);
        } else {  // 32-bit values: high word first in both orders
            // The value 0x00012345 is stored as 01 00 45 23 in the binary form and as 00 01 23 45
            // in the swapped one.
            out.v[f] = static_cast<uint64_t>(word(p, swapped)) << 16 | word(p + 2, swapped);
        }
    }
    return true;
}

void member_from_fields(const HeaderFields& f, Member& m) {
    m.dev = f.v[F_DEV];
    m.ino = f.v[F_INO];
    m.mode = f.v[F_MODE];
    m.uid = f.v[F_UID];
    m.gid = f.v[F_GID];
    m.nlink = f.v[F_NLINK];
    m.rdev = f.v[F_RDEV];
    // The header carries a single time, so it serves for all three.
    m.mtime = m.atime = m.ctime = static_cast<int64_t>(f.v[F_MTIME]);
    m.size = f.v[F_FILESIZE];
}

// Returns the header, the name and its null byte. When a value is out of range it returns an empty
// string and points *bad at the name of the first offending field.
std::string encode_ascii(const Member& m, const std::string& name, const char** bad) {
    struct {
        const char* what;
        uint64_t value, max;
    } checks[] = {
        {"Device number", m.dev, kField16Max},   {"Inode number", m.ino, kField16Max},
        {"Mode", m.mode, kField16Max},           {"Owner id", m.uid, kField16Max},
        {"Group id", m.gid, kField16Max},        {"Link count", m.nlink, kField16Max},
        {"Special device number", m.rdev, kField16Max},
        {"Modification time", static_cast<uint64_t>(m.mtime), kField32Max},
        {"Name", name.size() + 1, kMaxName + 1}, {"Size", m.size, kField32Max},
    };
    if (m.mtime < 0) {
        *bad = "Modification time";
        return {};
    }
    // printf widths are minimums, so an oversized value would widen its field and shift all that
    // follow.
    for (auto& c : checks)
        if (c.value > c.max) {
            *bad = c.what;
            return {};
        }
    char hdr[128];
    std::snprintf(hdr, sizeof hdr, "070707%06o%06o%06o%06o%06o%06o%06o%011llo%06o%011llo",
                  static_cast<unsigned>(m.dev), static_cast<unsigned>(m.ino), m.mode, m.uid, m.gid, m.nlink, m.rdev,
                  static_cast<unsigned long long>(m.mtime), static_cast<unsigned>(name.size() + 1),
                  static_cast<unsigned long long>(m.size));
    // 76 is 6 for the magic, 8 fields of 6 digits and 2 of 11.
    std::string out(hdr, 76);
    out.append(name);
    out.push_back('\0');
    return out;
}

uint64_t trailer_pad(uint64_t count, uint64_t unit) {
    // Adds the 76-byte header and the 11 bytes of the trailer's name with its null. For count 1000
    // and unit 512, 1087 leaves 63, so 449 zeros bring the total to 1536. unit must not be 0.
    uint64_t r = (count + 76 + 11) % unit;
    return r ? unit - r : 0;
}

// Works on the text alone, without looking at the file system: "a/./b//../c" becomes "a/c", and an
// empty name or "a/.." becomes ".".
bool normalize_name(std::string& name) {
    bool absolute = !name.empty() && name[0] == '/';
    std::vector<std::string> parts;
    size_t count = 0, i = 0;
    while (i < name.size()) {
        while (i < name.size() && name[i] == '/') i++;
        size_t j = name.find('/', i);
        if (j == std::string::npos) j = name.size();
        if (j == i) break;
        // "." and ".." count towards the 256 as well. On refusal name is unchanged.
        if (++count > 256) return false;
        std::string c = name.substr(i, j - i);
        i = j;
        if (c == ".") continue;
        if (c == "..") {
            // A leading ".." has nothing to cancel, so "../../x" keeps both.
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
                continue;
            }
            if (absolute) continue;  // "/.." is "/"
        }
        parts.push_back(std::move(c));
    }
    std::string out = absolute ? "/" : "";
    for (size_t k = 0; k < parts.size(); k++) {
        if (k) out += '/';
        out += parts[k];
    }
    if (out.empty()) out = ".";
    name = std::move(out);
    return true;
}

std::string strip_root(const std::string& name, bool keep_slash) {
    if (keep_slash || name.empty() || name[0] != '/') return name;
    // Dropping the slash would leave an empty name, so the root becomes the current directory.
    if (name == "/") return ".";
    return name.substr(1);
}

}  // namespace ostrel
