// The directory manager: a directory read into a filtered, sorted array of
// entries with their file status, and a read position in it. Three layers:
// the directory stream, the manager, and shell patterns as filters
// (pattern.h). No X; used by the help-file chooser.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace quibrel {

enum DirectoryEntryType : uint16_t {
    kTypeDirectory = 1,
    kTypeFile = 2,
    kTypeCharDevice = 3,
    kTypeBlockDevice = 4,
    kTypeSymLink = 5,
    kTypeSocket = 6,
    kTypeFifo = 7,
    // any other: the raw file-type bits (mode & 0xF000)
};

struct FileStatus {
    uint16_t prot = 0;  // mode & 0777
    uint32_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    off_t size = 0;
    time_t atime = 0, mtime = 0, ctime = 0;
};

struct DirectoryEntry {
    std::string name;
    uint16_t type = 0;
    uint16_t broken_link = 0;   // a symbolic link whose target is unreachable
    uint16_t link_to_dir = 0;   // a symbolic link to a directory
    FileStatus own;     // lstat of the entry
    FileStatus target;  // stat through links; a copy of `own` otherwise
};

// An open directory and its absolute path, which ends with "/".
struct DirectoryStream {
    DIR* dir = nullptr;
    std::string path;
};

bool DirectoryOpenStream(const std::string& path, DirectoryStream* out);
// 1 with `entry` filled, 0 at the end. Entries that vanish between the
// listing and their lstat are skipped.
int DirectoryReadEntry(DirectoryStream* ds, DirectoryEntry* entry);
void DirectoryRewindStream(DirectoryStream* ds);
void DirectoryCloseStream(DirectoryStream* ds);
long DirectoryTellStream(DirectoryStream* ds);
void DirectorySeekStream(DirectoryStream* ds, long pos);
// The absolute, link-free path of a directory, ending with "/"; false when
// `path` is no directory that can be entered.
bool DirectoryAbsolutePath(const std::string& path, std::string* out);

using DirectoryFilter = bool (*)(const DirectoryEntry* e, void* data);
// Answers less than, equal to or greater than 0, as qsort's do.
using DirectoryCompare = int (*)(const DirectoryEntry* a, const DirectoryEntry* b);
// Frees filter data the manager owns.
using DirectoryFreeData = void (*)(void* data);

struct DirectoryMgr {
    DirectoryStream stream;
    std::vector<DirectoryEntry> entries;     // the kept entries, in directory order
    std::vector<DirectoryEntry*> ptrs;       // the same, in sorted order
    int total_count = 0;     // entries read at the last refresh
    int selected_count = 0;  // entries that passed the filter
    DirectoryFilter filter = nullptr;
    void* filter_data = nullptr;
    bool owns_data = false;
    DirectoryFreeData free_data = nullptr;
    DirectoryCompare compare = nullptr;
    int position = 0;
};

// The manager owns `data` when `free_data` is given: it frees it when the
// filter is replaced, the manager destroyed, or the create fails.
DirectoryMgr* DirectoryMgrCreate(const std::string& path, DirectoryCompare compare,
                                 DirectoryFilter filter, void* data, DirectoryFreeData free_data);
// Sort codes 0..6 (none, name, directories first then name, size up, size
// down, access time up, access time down). A missing pattern means "*".
DirectoryMgr* DirectoryMgrCreateForPattern(const std::string& path, int sort_code,
                                           const char* pattern);
void DirectoryMgrDestroy(DirectoryMgr* dm);
void DirectoryMgrSetFilter(DirectoryMgr* dm, DirectoryFilter filter, void* data,
                           DirectoryFreeData free_data);
bool DirectoryMgrSetPattern(DirectoryMgr* dm, const char* pattern);
void DirectoryMgrSort(DirectoryMgr* dm, DirectoryCompare compare);
bool DirectoryMgrSortByCode(DirectoryMgr* dm, int code);
int DirectoryMgrRefresh(DirectoryMgr* dm);
void DirectoryMgrRewind(DirectoryMgr* dm);
DirectoryEntry* DirectoryMgrNext(DirectoryMgr* dm);
DirectoryEntry* DirectoryMgrPrevious(DirectoryMgr* dm);
DirectoryEntry* DirectoryMgrCurrent(DirectoryMgr* dm);
bool DirectoryMgrSeek(DirectoryMgr* dm, int index);
bool DirectoryMgrSeekName(DirectoryMgr* dm, const std::string& name);

// The comparator of a sort code; false (after "Bad sort type %d\n" on the
// standard error stream) for a code outside 0..6.
bool DirectoryMgrComparator(int code, DirectoryCompare* out);

// "%20s, Size %7d, Prot %3o\n".
void DirectoryEntryPrint(std::FILE* f, const DirectoryEntry* e);

}  // namespace quibrel
