// qov: reader of binary message catalogs. A catalog is a tree of named
// domains; a dotted key names a message by its domain and leaf. The library
// keeps one process-wide set of open catalogs, a domain stack and a kept
// list; it is not reentrant.
#pragma once

#include <cstddef>
#include <cstdint>

// Error number of the last failure; 0 after a successful text lookup.
enum : int {
    QOV_ENOMEM = -1,     // out of memory, or a qualified key over 254 characters
    QOV_ENOFILE = -2,    // no file of the search list opened; unknown handle
    QOV_EBADFILE = -3,   // bad header, or data that cannot be read whole
    QOV_ENOCAT = -4,     // no catalog open
    QOV_ENOTFOUND = -5,  // key or domain missing, or of the other kind
    QOV_ETOOBIG = -6,    // formatted text does not fit the caller's buffer
};
extern int qov_errno;

// On-disk layout.
constexpr size_t kQovHeaderSize = 40;
constexpr size_t kQovNameField = 29;   // top domain name, NUL within the field
constexpr size_t kQovEntryHead = 8;    // entry bytes before the key
constexpr int kQovMaxEntry = 127;
constexpr int kQovMaxData = 32767;
constexpr size_t kQovMaxQualified = 254;

struct QovHeader {
    char name[kQovNameField];  // always NUL-terminated once parsed
    int flags;
    int16_t size;
    uint32_t offset;
};

struct QovCatalog;  // one open catalog

// Pure parsers, shared with the fuzz target. qov_parse_header returns false
// for a short header, a wrong magic or a name without its NUL.
bool qov_parse_header(const uint8_t* data, size_t len, QovHeader* out);
// Walks a directory for `leaf`. Returns the entry's domain bit (0 message,
// 1 domain) with its data offset and size, or -1 with qov_errno set:
// QOV_ENOTFOUND at the end of the walk or an entry length of 0 or less,
// QOV_EBADFILE for an entry cut short, overrunning the directory or whose
// key has no NUL.
int qov_search_dir(const uint8_t* dir, size_t size, const char* leaf, uint32_t* offset,
                   int* data_size);

int qov_open(const char* name, const char* lang, const char* path_template);
int qov_open_env(const char* name, const char* lang, const char* path_template);
int qov_close(int handle);
// 0 message, 1 domain, -1 failure (qov_errno).
int qov_find_key(const char* key, QovCatalog** cat, uint32_t* offset, int* size);
int qov_push_domain(const char* name);
void qov_pop_domain();
int qov_keep_domain(const char* name);
// The text lives in the library's scratch buffer until the next call.
const char* qov_get_message(const char* key, const char* dflt);
// As qov_get_message, in a new allocation (free()) the caller owns; null
// when out of memory.
char* qov_dup_message(const char* key, const char* dflt);

// Typed arguments for qov_format: the conversion list decides what each
// piece wants and the argument must be of that kind.
enum QovArgKind { QOV_ARG_NONE, QOV_ARG_INT, QOV_ARG_LONG, QOV_ARG_LLONG, QOV_ARG_DOUBLE,
                  QOV_ARG_STRING };
struct QovArg {
    QovArgKind kind;
    long long i;
    double d;
    const char* s;
};
inline QovArg qov_int(long long v) { return QovArg{QOV_ARG_INT, v, 0, nullptr}; }
inline QovArg qov_long(long v) { return QovArg{QOV_ARG_LONG, v, 0, nullptr}; }
inline QovArg qov_llong(long long v) { return QovArg{QOV_ARG_LLONG, v, 0, nullptr}; }
inline QovArg qov_double(double v) { return QovArg{QOV_ARG_DOUBLE, 0, v, nullptr}; }
inline QovArg qov_str(const char* v) { return QovArg{QOV_ARG_STRING, 0, 0, v}; }

// What one piece of a conversion list ("%" up to the next "%") takes.
// QOV_ARG_NONE for a conversion character outside the known set or a piece
// that is not a plain conversion (no "*", no "$", lengths h, hh, l, ll only).
QovArgKind qov_conversion_kind(const char* piece, size_t len);

// Fills %1-%9 of `text` from the pieces of `conv`, one argument per piece
// that takes one. buf == null: the library's output buffer. Returns null
// with QOV_ETOOBIG when the result does not fit `size` - 1 characters.
const char* qov_format(char* buf, size_t size, const char* text, const char* conv,
                       const QovArg* args, int nargs);

// Closes every catalog and drops the whole domain stack and kept list.
void qov_reset();
