/*
 * Reads a directory into memory, keeps the entries a filter accepts and hands them out through a
 * cursor over a sorted pointer array. Creating a manager opens the stream and sets the filter,
 * which triggers a refresh; the refresh rereads the directory, rebuilds both arrays and ends in a
 * sort, which puts the cursor back at the start. Replacing the filter takes the same path, while a
 * sort alone works on the pointers already there. Entry pointers given to callers point into the
 * manager's own storage, so they are invalid after the next refresh or after destruction.
 */
#include "dirmgr.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pattern.h"

namespace quibrel {

namespace {

uint16_t entry_type(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFDIR: return kTypeDirectory;
        case S_IFREG: return kTypeFile;
        case S_IFCHR: return kTypeCharDevice;
        case S_IFBLK: return kTypeBlockDevice;
        case S_IFLNK: return kTypeSymLink;
        case S_IFSOCK: return kTypeSocket;
        case S_IFIFO: return kTypeFifo;
        default: return static_cast<uint16_t>(mode & 0xF000);
    }
}

FileStatus status_of(const struct stat& st) {
    FileStatus f;
    f.prot = static_cast<uint16_t>(st.st_mode & 0777);
    f.mode = st.st_mode;
    f.uid = st.st_uid;
    f.gid = st.st_gid;
    f.size = st.st_size;
    f.atime = st.st_atime;
    f.mtime = st.st_mtime;
    f.ctime = st.st_ctime;
    return f;
}

template <typename T>
int three_way(T a, T b) {
    // Compares instead of subtracting, because the difference of two file sizes or times may not
    // fit in the int a comparator returns.
    return a < b ? -1 : a > b ? 1 : 0;
}

bool is_dir_like(const DirectoryEntry* e) { return e->type == kTypeDirectory || e->link_to_dir; }

int by_name(const DirectoryEntry* a, const DirectoryEntry* b) {
    return std::strcmp(a->name.c_str(), b->name.c_str());
}
int dirs_first(const DirectoryEntry* a, const DirectoryEntry* b) {
    bool da = is_dir_like(a), db = is_dir_like(b);
    if (da != db) return da ? -1 : 1;
    return by_name(a, b);
}
int size_up(const DirectoryEntry* a, const DirectoryEntry* b) {
    return three_way(a->own.size, b->own.size);
}
// Swapping the arguments reverses the order yet still gives 0 for equal sizes, so the stable sort
// leaves ties in their earlier order.
int size_down(const DirectoryEntry* a, const DirectoryEntry* b) { return size_up(b, a); }
int atime_up(const DirectoryEntry* a, const DirectoryEntry* b) {
    return three_way(a->own.atime, b->own.atime);
}
int atime_down(const DirectoryEntry* a, const DirectoryEntry* b) { return atime_up(b, a); }

// Indexed by sort code, so the order here must match the codes and the upper bound checked in
// DirectoryMgrComparator. The null at 0 means no sorting.
const DirectoryCompare kComparators[] = {nullptr,   by_name,  dirs_first, size_up,
                                         size_down, atime_up, atime_down};

void drop_filter_data(DirectoryMgr* dm) {
    if (dm->free_data && dm->filter_data) dm->free_data(dm->filter_data);
    // Clearing both fields makes a second call harmless: the data can't be freed twice.
    dm->filter_data = nullptr;
    dm->free_data = nullptr;
}

}  // namespace

bool DirectoryAbsolutePath(const std::string& path, std::string* out) {
    char buf[PATH_MAX];
    struct stat st;
    // realpath resolves the links first, so the later checks apply to the final target. On any
    // failure `out` keeps its old value.
    if (!realpath(path.c_str(), buf) || stat(buf, &st) != 0 || !S_ISDIR(st.st_mode) ||
        access(buf, X_OK) != 0)
        return false;
    *out = buf;
    // The root directory already ends with a slash and stays "/", while "/usr" becomes "/usr/".
    // DirectoryReadEntry relies on this when it appends the entry name directly.
    if (out->empty() || out->back() != '/') *out += '/';
    return true;
}

bool DirectoryOpenStream(const std::string& path, DirectoryStream* out) {
    out->dir = opendir(path.c_str());
    if (!out->dir) return false;
    if (!DirectoryAbsolutePath(path, &out->path)) {
        closedir(out->dir);
        out->dir = nullptr;
        return false;
    }
    return true;
}

int DirectoryReadEntry(DirectoryStream* ds, DirectoryEntry* e) {
    for (;;) {
        struct dirent* d = readdir(ds->dir);
        if (!d) return 0;
        std::string full = ds->path + d->d_name;
        struct stat own, target;
        if (lstat(full.c_str(), &own) != 0) continue;  // removed meanwhile
        e->name = d->d_name;
        e->type = entry_type(own.st_mode);
        e->broken_link = 0;
        e->link_to_dir = 0;
        // Anything that isn't a link keeps this copy, and so does a broken link, where the failed
        // stat gives nothing usable.
        target = own;
        if (S_ISLNK(own.st_mode)) {
            std::string ignored;
            if (stat(full.c_str(), &target) != 0) {
                e->broken_link = 1;
                target = own;
            } else if (DirectoryAbsolutePath(full, &ignored)) {
                // Set only if the target directory can also be entered, since
                // DirectoryAbsolutePath checks for execute permission.
                e->link_to_dir = 1;
            }
        }
        e->own = status_of(own);
        e->target = status_of(target);
        return 1;
    }
}

void DirectoryRewindStream(DirectoryStream* ds) { rewinddir(ds->dir); }
void DirectoryCloseStream(DirectoryStream* ds) {
    if (ds->dir) closedir(ds->dir);
    ds->dir = nullptr;
}
long DirectoryTellStream(DirectoryStream* ds) { return telldir(ds->dir); }
void DirectorySeekStream(DirectoryStream* ds, long pos) { seekdir(ds->dir, pos); }

bool DirectoryMgrComparator(int code, DirectoryCompare* out) {
    if (code < 0 || code > 6) {
        std::fprintf(stderr, "Bad sort type %d\n", code);
        return false;
    }
    *out = kComparators[code];
    return true;
}

DirectoryMgr* DirectoryMgrCreate(const std::string& path, DirectoryCompare compare,
                                 DirectoryFilter filter, void* data, DirectoryFreeData free_data) {
    DirectoryMgr* dm = new DirectoryMgr;
    if (!DirectoryOpenStream(path, &dm->stream)) {
        if (free_data && data) free_data(data);
        delete dm;
        return nullptr;
    }
    // Must come before the filter is set, because that call refreshes and sorts with this
    // comparator.
    dm->compare = compare;
    DirectoryMgrSetFilter(dm, filter, data, free_data);
    return dm;
}

DirectoryMgr* DirectoryMgrCreateForPattern(const std::string& path, int sort_code,
                                           const char* pattern) {
    DirectoryFilter filter;
    void* data;
    DirectoryFreeData free_data;
    PatternFilter(pattern ? pattern : "*", &filter, &data, &free_data);
    DirectoryCompare compare;
    if (!DirectoryMgrComparator(sort_code, &compare)) {
        // No manager has taken the filter data yet, so it is freed here; past this point
        // DirectoryMgrCreate handles it, even when it fails.
        free_data(data);
        return nullptr;
    }
    return DirectoryMgrCreate(path, compare, filter, data, free_data);
}

void DirectoryMgrDestroy(DirectoryMgr* dm) {
    if (!dm) return;
    drop_filter_data(dm);
    DirectoryCloseStream(&dm->stream);
    delete dm;
}

void DirectoryMgrSetFilter(DirectoryMgr* dm, DirectoryFilter filter, void* data,
                           DirectoryFreeData free_data) {
    // The old data is freed before the new is stored, so `data` must not be the pointer the
    // manager already owns.
    drop_filter_data(dm);
    dm->filter = filter;
    dm->filter_data = data;
    dm->free_data = free_data;
    dm->owns_data = free_data != nullptr;
    DirectoryMgrRefresh(dm);
}

bool DirectoryMgrSetPattern(DirectoryMgr* dm, const char* pattern) {
    DirectoryFilter filter;
    void* data;
    DirectoryFreeData free_data;
    PatternFilter(pattern ? pattern : "*", &filter, &data, &free_data);
    DirectoryMgrSetFilter(dm, filter, data, free_data);
    return true;
}

// With a null comparator the pointers stay in their current order: choosing code 0 after a sort by
// name leaves the names sorted until a refresh restores directory order. The cursor is reset
// either way.
void DirectoryMgrSort(DirectoryMgr* dm, DirectoryCompare compare) {
    dm->compare = compare;
    if (compare)
        std::stable_sort(dm->ptrs.begin(), dm->ptrs.end(),
                         [compare](const DirectoryEntry* a, const DirectoryEntry* b) {
                             return compare(a, b) < 0;
                         });
    DirectoryMgrRewind(dm);
}

bool DirectoryMgrSortByCode(DirectoryMgr* dm, int code) {
    DirectoryCompare compare;
    if (!DirectoryMgrComparator(code, &compare)) return false;
    DirectoryMgrSort(dm, compare);
    return true;
}

int DirectoryMgrRefresh(DirectoryMgr* dm) {
    dm->total_count = dm->selected_count = 0;
    DirectoryRewindStream(&dm->stream);
    // The pointers refer to elements of `entries`, so both are emptied together.
    dm->ptrs.clear();
    dm->entries.clear();
    try {
        DirectoryEntry e;
        while (DirectoryReadEntry(&dm->stream, &e)) {
            ++dm->total_count;
            // The filter sees the entry before it is moved from. Reusing `e` afterwards is fine
            // because DirectoryReadEntry assigns every field again.
            if (!dm->filter || dm->filter(&e, dm->filter_data)) dm->entries.push_back(std::move(e));
        }
    } catch (const std::bad_alloc&) {
        std::fputs("DirectoryMgrRefresh: Can't Alloc Cons\n", stderr);
        std::exit(255);
    }
    try {
        dm->ptrs.reserve(dm->entries.size());
    } catch (const std::bad_alloc&) {
        std::fputs("DirectoryMgrRefresh: Out of memory\ndm_ptrs is NULL\n", stderr);
        std::exit(1);
    }
    // Addresses are taken only once `entries` has stopped growing, since a push_back that
    // reallocates would leave earlier pointers dangling.
    for (DirectoryEntry& e : dm->entries) dm->ptrs.push_back(&e);
    dm->selected_count = static_cast<int>(dm->entries.size());
    DirectoryMgrSort(dm, dm->compare);
    return 1;
}

void DirectoryMgrRewind(DirectoryMgr* dm) { dm->position = 0; }

// The cursor sits between entries: Next returns the one at `position` and then advances, Previous
// steps back first. With 3 entries, three Next calls leave position 3, a fourth returns null
// without moving, and Previous then returns index 2.
DirectoryEntry* DirectoryMgrNext(DirectoryMgr* dm) {
    if (dm->position < 0 || dm->position >= dm->selected_count) return nullptr;
    return dm->ptrs[dm->position++];
}

DirectoryEntry* DirectoryMgrPrevious(DirectoryMgr* dm) {
    if (dm->position - 1 < 0 || dm->position - 1 >= dm->selected_count) return nullptr;
    return dm->ptrs[--dm->position];
}

DirectoryEntry* DirectoryMgrCurrent(DirectoryMgr* dm) {
    if (dm->position < 0 || dm->position >= dm->selected_count) return nullptr;
    return dm->ptrs[dm->position];
}

bool DirectoryMgrSeek(DirectoryMgr* dm, int index) {
    if (index < 0 || index >= dm->selected_count) return false;
    dm->position = index;
    return true;
}

// Searches in sorted order for an exact match; the cursor stays where it was when the name isn't
// found.
bool DirectoryMgrSeekName(DirectoryMgr* dm, const std::string& name) {
    for (int i = 0; i < dm->selected_count; ++i)
        if (dm->ptrs[i]->name == name) {
            dm->position = i;
            return true;
        }
    return false;
}

void DirectoryEntryPrint(std::FILE* f, const DirectoryEntry* e) {
    std::fprintf(f, "%20s, Size %7lld, Prot %3o\n", e->name.c_str(),
                 static_cast<long long>(e->own.size), static_cast<unsigned>(e->own.prot));
}

}  // namespace quibrel
