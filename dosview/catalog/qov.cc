/*
 * Finds message texts in binary catalog files by dotted keys. Opening a file puts a catalog at the
 * head of a linked list; a lookup splits the key at its last dot, looks for the domain's directory
 * among the stack and kept entries, then in the open catalogs, and the text is read with pread.
 * Failures show in the return value and leave their reason in qov_errno. The state is in
 * file-scope variables without locking, and closing a catalog also removes the domain entries that
 * point to it.
 */
#include "qov.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "le_bytes.h"

// Cleared only by a successful qov_get_message, so an old failure can still be here after a
// successful open or push. Test the return value first.
int qov_errno = 0;

struct QovCatalog {
    QovCatalog* link;
    int handle;
    QovHeader header;
    off_t file_size;  // every read is checked against it
};

namespace {

// kKeptEntry means the kept list holds the entry, so a pop must not free it. kBorrowsDir means dir
// belongs to another entry of the same name.
enum : int { kRootEntry = 1, kKeptEntry = 2, kBorrowsDir = 4 };

// A node can be on the stack and the kept list at once, hence two links. One entry per name owns
// its directory; later pushes of that name share the pointer, so the owner must outlive the
// borrowers above it.
struct DomainEntry {
    DomainEntry* kept_link;
    DomainEntry* below;
    QovCatalog* cat;
    int flags;
    uint8_t* dir;
    int dir_size;
    std::string name;
};

// Newest first, since qov_open links at the head.
QovCatalog* catalogs = nullptr;
DomainEntry* stack_top = nullptr;
DomainEntry* kept = nullptr;

// The scratch buffer: directories read during a lookup and texts handed
// out without copying. Only valid until the next library call.
char* scratch = nullptr;
size_t scratch_cap = 0;

constexpr size_t kStep = 512;

// Growing frees the old buffer first, so its contents are lost and no pointer into it may be used
// across a call. Capacity goes in steps of 512: 513 bytes become (513 + 511) / 512 * 512 = 1024.
char* scratch_reserve(size_t n) {
    if (n <= scratch_cap) return scratch;
    std::free(scratch);
    scratch_cap = (n + kStep - 1) / kStep * kStep;
    scratch = static_cast<char*>(std::malloc(scratch_cap));
    if (!scratch) {
        scratch_cap = 0;
        qov_errno = QOV_ENOMEM;
    }
    return scratch;
}

// Reads `size` bytes at `offset` of the catalog whole, or fails with
// QOV_EBADFILE; nothing outside the file is ever asked for.
bool read_data(const QovCatalog* cat, uint32_t offset, int size, void* dest) {
    // Sizes come from signed 16-bit fields of the file and can be negative. The cast keeps the sum
    // out of unsigned 32-bit arithmetic, where a large offset plus size could wrap to a small
    // number.
    if (size < 0 || static_cast<off_t>(offset) + size > cat->file_size) {
        qov_errno = QOV_EBADFILE;
        return false;
    }
    char* p = static_cast<char*>(dest);
    size_t done = 0;
    while (done < static_cast<size_t>(size)) {
        ssize_t n = pread(cat->handle, p + done, size - done, offset + done);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 means the file has become shorter since it was opened; without this exit
        // the loop would not end.
        if (n <= 0) {
            qov_errno = QOV_EBADFILE;
            return false;
        }
        done += n;
    }
    return true;
}

// Reads a directory into the scratch buffer.
const uint8_t* read_dir(const QovCatalog* cat, uint32_t offset, int size) {
    char* buf = scratch_reserve(size > 0 ? size : 1);
    if (!buf || !read_data(cat, offset, size, buf)) return nullptr;
    return reinterpret_cast<const uint8_t*>(buf);
}

DomainEntry* find_on_stack(const std::string& name) {
    for (DomainEntry* e = stack_top; e; e = e->below)
        if (e->name == name) return e;
    return nullptr;
}

DomainEntry* find_kept(const std::string& name) {
    for (DomainEntry* e = kept; e; e = e->kept_link)
        if (e->name == name) return e;
    return nullptr;
}

// The caller must have unlinked the entry from both lists first.
void free_entry(DomainEntry* e) {
    if (!(e->flags & (kRootEntry | kBorrowsDir))) std::free(e->dir);
    delete e;
}

// Returns 1 for a domain, 0 for a message, -1 on failure; the outputs are written only when the
// key is found. May refill the scratch buffer, which ends the life of a text handed out earlier.
int find_key(const std::string& key, QovCatalog** cat, uint32_t* offset, int* size) {
    if (!catalogs) {
        qov_errno = QOV_ENOCAT;
        return -1;
    }
    // "T.K" gives domain "T" and leaf "K"; a key without a dot has an empty domain and is itself
    // the leaf.
    size_t dot = key.rfind('.');
    std::string domain = dot == std::string::npos ? std::string() : key.substr(0, dot);
    std::string leaf = dot == std::string::npos ? key : key.substr(dot + 1);

    DomainEntry* e = find_on_stack(domain);
    if (!e) e = find_kept(domain);
    // A loaded directory decides alone: if the leaf is not in it, the catalogs are not searched.
    if (e) {
        // The root entry's empty name equals the empty domain of a key without a dot, so such keys
        // are not found while one is on the stack.
        if (e->flags & kRootEntry) {
            qov_errno = QOV_ENOTFOUND;
            return -1;
        }
        int r = qov_search_dir(e->dir, e->dir_size, leaf.c_str(), offset, size);
        if (r >= 0) *cat = e->cat;
        return r;
    }

    for (QovCatalog* c = catalogs; c; c = c->link) {
        if (domain == c->header.name) {
            const uint8_t* dir = read_dir(c, c->header.offset, c->header.size);
            if (!dir) return -1;
            int r = qov_search_dir(dir, c->header.size, leaf.c_str(), offset, size);
            if (r >= 0) {
                *cat = c;
                return r;
            }
            // A missing leaf lets an older catalog with the same top name be tried; a damaged
            // directory ends the search.
            if (qov_errno != QOV_ENOTFOUND) return -1;
        } else if (key == c->header.name) {
            *cat = c;
            *offset = c->header.offset;
            *size = c->header.size;
            return c->header.flags & 1;
        }
    }

    // Deeper domains resolve from the outside in: for T.A.B the inner call finds T.A, whose
    // directory is then searched for B. Each level drops one part of the key, so the recursion
    // ends.
    if (dot != std::string::npos) {
        QovCatalog* dcat;
        uint32_t doff;
        int dsize;
        int r = find_key(domain, &dcat, &doff, &dsize);
        if (r < 0) return -1;
        // Result 0 means the prefix names a message, which can hold no keys, so the lookup ends as
        // not found.
        if (r == 1) {
            const uint8_t* dir = read_dir(dcat, doff, dsize);
            if (!dir) return -1;
            r = qov_search_dir(dir, dsize, leaf.c_str(), offset, size);
            if (r >= 0) *cat = dcat;
            return r;
        }
    }
    qov_errno = QOV_ENOTFOUND;
    return -1;
}

// One pass of the template: %L language, %N name, %C code set; any other
// "%x" and a trailing "%" vanish.
void expand(std::string& out, const char* tmpl, const std::string& lang, const char* name,
            const char* codeset) {
    for (const char* p = tmpl; *p; p++) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        // Steps onto the character after the percent sign; the break keeps p from running past the
        // terminator.
        if (!*++p) break;
        if (*p == 'L') out += lang;
        else if (*p == 'N') out += name;
        else if (*p == 'C') out += codeset;
    }
}

int open_one(const char* path) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; O_CLOEXEC
    // closes the descriptor on exec.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    return fd;
}

}  // namespace

bool qov_parse_header(const uint8_t* data, size_t len, QovHeader* out) {
    if (!data || len < kQovHeaderSize) return false;
    // Four bytes are compared, so the NUL after QOV is part of the magic.
    if (std::memcmp(data, "QOV", 4) != 0) return false;
    const uint8_t* name = data + 4;
    if (!std::memchr(name, '\0', kQovNameField)) return false;
    std::memcpy(out->name, name, kQovNameField);
    out->flags = data[33];
    // Signed and not checked here: a header with size -1 parses, and the failure comes when the
    // directory is read.
    out->size = static_cast<int16_t>(le16(data + 34));
    out->offset = le32(data + 36);
    return true;
}

int qov_search_dir(const uint8_t* dir, size_t size, const char* leaf, uint32_t* offset,
                   int* data_size) {
    size_t pos = 0;
    while (pos < size) {
        // Entry layout: length in byte 0, flags in byte 1, data size in bytes 2-3, data offset in
        // bytes 4-7, key from byte 8. The length is signed, so 0x80 reads as -128 and ends the
        // walk.
        int len = static_cast<int8_t>(dir[pos]);
        if (len <= 0) break;
        if (static_cast<size_t>(len) <= kQovEntryHead || pos + len > size) {
            qov_errno = QOV_EBADFILE;
            return -1;
        }
        const uint8_t* e = dir + pos;
        const char* key = reinterpret_cast<const char*>(e + kQovEntryHead);
        if (!std::memchr(key, '\0', len - kQovEntryHead)) {
            qov_errno = QOV_EBADFILE;
            return -1;
        }
        if (std::strcmp(key, leaf) == 0) {
            *data_size = static_cast<int16_t>(le16(e + 2));
            *offset = le32(e + 4);
            return e[1] & 1;
        }
        pos += len;
    }
    qov_errno = QOV_ENOTFOUND;
    return -1;
}

int qov_open(const char* name, const char* lang, const char* path_template) {
    if (!name) name = "";
    if (!lang) lang = "";
    if (!path_template) path_template = "";
    // The last dot divides language and code set: "De.pc850" gives "De" and "pc850", "a.b.c" gives
    // "a.b" and "c".
    const char* dot = std::strrchr(lang, '.');
    std::string language = dot ? std::string(lang, dot - lang) : std::string(lang);
    const char* codeset = dot ? dot + 1 : "8859";

    std::string list;
    // The whole template is expanded with the code set and then again with "qov", so a template of
    // several paths has them all tried with the code set first.
    expand(list, path_template, language, name, codeset);
    list += ':';
    expand(list, path_template, language, name, "qov");
    char* buf = scratch_reserve(list.size() + 1 > 1024 ? list.size() + 1 : 1024);
    if (!buf) return -1;
    std::memcpy(buf, list.c_str(), list.size() + 1);

    int fd = -1;
    // Colons become NULs to cut the list in place. The first file that opens ends the search; if
    // its header is bad, later elements are not tried.
    for (char* elem = buf; fd < 0 && elem;) {
        char* colon = std::strchr(elem, ':');
        if (colon) *colon = '\0';
        fd = open_one(elem);
        elem = colon ? colon + 1 : nullptr;
    }
    if (fd < 0) {
        qov_errno = QOV_ENOFILE;
        return -1;
    }

    uint8_t head[kQovHeaderSize];
    struct stat st;
    QovHeader header;
    ssize_t got = pread(fd, head, sizeof head, 0);
    if (fstat(fd, &st) != 0 || got != static_cast<ssize_t>(sizeof head) ||
        !qov_parse_header(head, sizeof head, &header)) {
        close(fd);
        qov_errno = QOV_EBADFILE;
        return -1;
    }
    QovCatalog* cat = new (std::nothrow) QovCatalog{catalogs, fd, header, st.st_size};
    if (!cat) {
        close(fd);
        qov_errno = QOV_ENOMEM;
        return -1;
    }
    catalogs = cat;
    return fd;
}

int qov_open_env(const char* name, const char* lang, const char* path_template) {
    const char* env_lang = std::getenv("LANG");
    const char* env_tmpl = std::getenv("NLSPATH");
    if (!env_lang) env_lang = lang;
    if (!env_tmpl) env_tmpl = path_template;
    const char* pairs[4][2] = {
        {env_lang, env_tmpl}, {env_lang, path_template}, {lang, env_tmpl}, {lang, path_template}};
    auto same = [](const char* a, const char* b) {
        return a == b || (a && b && std::strcmp(a, b) == 0);
    };
    for (int i = 0; i < 4; i++) {
        bool repeat = false;
        // Skips a pair equal to an earlier one, as when LANG is unset. The last pair is tried in
        // any case, so a final failure leaves the reason for the caller's own values in qov_errno.
        for (int j = 0; j < i && i < 3; j++)
            if (same(pairs[i][0], pairs[j][0]) && same(pairs[i][1], pairs[j][1])) repeat = true;
        if (repeat) continue;
        int h = qov_open(name, pairs[i][0], pairs[i][1]);
        if (h != -1) return h;
    }
    return -1;
}

int qov_close(int handle) {
    // Holding the address of the link lets the head and inner nodes be unlinked alike.
    QovCatalog** link = &catalogs;
    while (*link && (*link)->handle != handle) link = &(*link)->link;
    QovCatalog* cat = *link;
    if (!cat) {
        qov_errno = QOV_ENOFILE;
        return -1;
    }
    // Stack entries first (kept ones stay alive for the second pass), then
    // the kept list, so an entry in both is freed once.
    DomainEntry** s = &stack_top;
    while (*s) {
        DomainEntry* e = *s;
        if (e->cat == cat) {
            *s = e->below;
            if (!(e->flags & kKeptEntry)) free_entry(e);
        } else {
            s = &e->below;
        }
    }
    DomainEntry** k = &kept;
    while (*k) {
        DomainEntry* e = *k;
        if (e->cat == cat) {
            *k = e->kept_link;
            free_entry(e);
        } else {
            k = &e->kept_link;
        }
    }
    *link = cat->link;
    close(cat->handle);
    delete cat;
    return 0;
}

int qov_find_key(const char* key, QovCatalog** cat, uint32_t* offset, int* size) {
    return find_key(key ? key : "", cat, offset, size);
}

// An entry on the stack is borrowed from, a kept one is linked back, and only otherwise is the
// directory read from the file. A failed push leaves the stack as it was.
int qov_push_domain(const char* name) {
    std::string n = name ? name : "";
    DomainEntry* e = nullptr;
    if (n.empty()) {
        // With a null cat a root entry matches no catalog in qov_close and stays until it is
        // popped.
        e = new (std::nothrow) DomainEntry{nullptr, nullptr, nullptr, kRootEntry, nullptr, 0, n};
    } else if (DomainEntry* on = find_on_stack(n)) {
        e = new (std::nothrow)
            DomainEntry{nullptr, nullptr, on->cat, kBorrowsDir, on->dir, on->dir_size, n};
    } else if (DomainEntry* k = find_kept(n)) {
        // The kept node itself goes on the stack. It cannot be there already, as find_on_stack was
        // tried first, so its single below link is free.
        k->below = stack_top;
        stack_top = k;
        return 0;
    } else {
        QovCatalog* cat;
        uint32_t offset;
        int size;
        int r = find_key(n, &cat, &offset, &size);
        if (r != 1) {
            if (r == 0) qov_errno = QOV_ENOTFOUND;
            return -1;
        }
        if (size < 0) {
            qov_errno = QOV_EBADFILE;
            return -1;
        }
        // The entry needs its own copy, since later lookups overwrite the scratch buffer. Size 0
        // still asks for a byte because malloc(0) may return null and would pass for lack of
        // memory.
        uint8_t* dir = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
        if (!dir) {
            qov_errno = QOV_ENOMEM;
            return -1;
        }
        if (!read_data(cat, offset, size, dir)) {
            std::free(dir);
            return -1;
        }
        e = new (std::nothrow) DomainEntry{nullptr, nullptr, cat, 0, dir, size, n};
        if (!e) std::free(dir);
    }
    if (!e) {
        qov_errno = QOV_ENOMEM;
        return -1;
    }
    e->below = stack_top;
    stack_top = e;
    return 0;
}

void qov_pop_domain() {
    DomainEntry* e = stack_top;
    if (!e) return;
    stack_top = e->below;
    e->below = nullptr;
    if (!(e->flags & kKeptEntry)) free_entry(e);
}

int qov_keep_domain(const char* name) {
    std::string n = name ? name : "";
    if (n.empty()) {
        qov_errno = QOV_ENOTFOUND;
        return -1;
    }
    if (find_kept(n)) return 0;
    // Keep the entry that owns the directory, so borrowers above it stay
    // valid after it is popped.
    DomainEntry* owner = nullptr;
    for (DomainEntry* e = stack_top; e; e = e->below)
        if (e->name == n && !(e->flags & kBorrowsDir)) owner = e;
    if (!owner) {
        // Nothing on the stack owns the name, so a push loads it and the entry is taken straight
        // off again, leaving the stack unchanged.
        if (qov_push_domain(name) != 0) return -1;
        owner = stack_top;
        stack_top = owner->below;
        owner->below = nullptr;
    }
    owner->flags |= kKeptEntry;
    owner->kept_link = kept;
    kept = owner;
    return 0;
}

const char* qov_get_message(const char* key, const char* dflt) {
    if (!key) key = "";
    std::string qualified;
    if (stack_top && !(stack_top->flags & kRootEntry)) {
        // The joining dot is not counted: a name of 19 and a key of 235 make 254 and pass.
        if (stack_top->name.size() + std::strlen(key) > kQovMaxQualified) {
            qov_errno = QOV_ENOMEM;
            return dflt;
        }
        qualified = stack_top->name + "." + key;
    } else {
        qualified = key;
    }
    QovCatalog* cat;
    uint32_t offset;
    int size;
    int r = find_key(qualified, &cat, &offset, &size);
    if (r != 0) {
        if (r == 1) qov_errno = QOV_ENOTFOUND;
        return dflt;
    }
    if (size < 0) {
        qov_errno = QOV_EBADFILE;
        return dflt;
    }
    char* text = scratch_reserve(static_cast<size_t>(size) + 1);
    if (!text || !read_data(cat, offset, size, text)) return dflt;
    text[size] = '\0';
    qov_errno = 0;
    return text;
}

// The default is copied too, so a non-null result can be passed to free() whichever text it holds.
char* qov_dup_message(const char* key, const char* dflt) {
    const char* text = qov_get_message(key, dflt);
    if (!text) return nullptr;
    char* copy = strdup(text);
    if (!copy) qov_errno = QOV_ENOMEM;
    return copy;
}

// Closing the catalogs first removes the entries that point to them; root entries point to none
// and are left for the pops.
void qov_reset() {
    while (catalogs) qov_close(catalogs->handle);
    while (stack_top) qov_pop_domain();
    while (kept) {
        DomainEntry* e = kept;
        kept = e->kept_link;
        free_entry(e);
    }
    std::free(scratch);
    scratch = nullptr;
    scratch_cap = 0;
}
