// cpio header forms: the portable ASCII header (the only one written), the
// old binary header in little-endian order and the same byte-swapped. Each
// form is a table of field offsets and widths; parsing works on byte spans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrel {

constexpr size_t kMaxName = 1023;  // longest member name or link target
constexpr uint32_t kField16Max = 0777777;        // six octal digits
constexpr uint64_t kField32Max = 077777777777;   // eleven octal digits

// One member as read from a header or taken from the file system.
struct Member {
    uint64_t dev = 0, ino = 0;  // as read; -p keeps a source's own numbers
    uint32_t mode = 0, uid = 0, gid = 0, nlink = 0, rdev = 0;
    uint64_t size = 0;
    int64_t atime = 0, mtime = 0, ctime = 0;
    std::string name;
    std::string target;  // symbolic-link target
};

enum Field { F_DEV, F_INO, F_MODE, F_UID, F_GID, F_NLINK, F_RDEV, F_MTIME, F_NAMESIZE,
             F_FILESIZE, kFieldCount };

enum FormKind { FORM_ASCII, FORM_BINARY, FORM_SWAPPED, kFormCount };

struct FieldSpec {
    uint8_t off, width;  // bytes from the start of the header
};

struct HeaderForm {
    FormKind kind;
    const char* word;   // "ASCII", "binary", "swapped" in messages
    size_t size;        // whole header, magic included
    bool pads;          // name and data padded to an even length
    FieldSpec field[kFieldCount];
};

const HeaderForm& header_form(FormKind k);

// The form whose magic starts the 6-byte window, or -1.
int detect_form(const uint8_t window[6]);

// Header values after the magic, name and data sizes included.
struct HeaderFields {
    uint64_t v[kFieldCount] = {};
};

// Parses a whole header (magic included, form.size bytes). False when a
// field is not a number (only the ASCII form can fail so).
bool parse_header(const HeaderForm& form, const uint8_t* hdr, HeaderFields& out);

// Fills a member's numbers from parsed fields; all three times get mtime.
void member_from_fields(const HeaderFields& f, Member& m);

// The ASCII header and name for a member, name as it goes in the archive.
// Empty, with `bad` naming the field, when a value does not fit.
std::string encode_ascii(const Member& m, const std::string& name, const char** bad);

// Zero bytes after the trailer header so that the archive's length, `count`
// bytes before the trailer, becomes a multiple of `unit`.
uint64_t trailer_pad(uint64_t count, uint64_t unit);

constexpr const char* kTrailerName = "TRAILER!!!";

// Normalises a name in place: repeated "/" and "." components go, ".."
// takes the component before it. False (name unchanged) when it has more
// than 256 components.
bool normalize_name(std::string& name);

// A name as written or extracted: one leading "/" removed unless
// `keep_slash`; "/" alone becomes ".".
std::string strip_root(const std::string& name, bool keep_slash);

}  // namespace ostrel
