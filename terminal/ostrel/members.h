// The member-level modes: -o writes an archive of the named files, -i
// extracts members, -t lists them.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "buffer.h"
#include "format.h"
#include "linktab.h"
#include "msg.h"
#include "options.h"

namespace ostrel {

class Children;

// -Z: the special-device field of a regular member that this program
// compressed, so that only such members are uncompressed and a file
// that was already named x.Z comes back as it was.
constexpr uint32_t kCompressedMark = 0132;

// What one run of a mode shares.
struct Run {
    Settings& s;
    Messages& msg;
    ArcBuf& buf;
    LinkTable links;
    int64_t start = 0;
    uid_t uid = 0;
    FILE* names = stdin;   // -o: the names to archive
    FILE* out = stdout;    // -t: the listing
    std::function<void()> poll = [] {};
    Children* kids = nullptr;  // -Z: compress and uncompress

    // -o: inode numbers handed out for this archive, by real file.
    std::unordered_map<uint64_t, std::unordered_map<uint64_t, uint32_t>> numbers;
    uint32_t next_number = 1;
    // -g: the directory last changed into.
    std::string cwd;
    // -i: symbolic links made in this run, and directory times set last.
    std::set<std::string> made_links;
    std::vector<std::pair<std::string, int64_t>> dir_times;
    // -p: bytes copied, for the statistics.
    uint64_t passed = 0;

    Run(Settings& s_, Messages& m_, ArcBuf& b_) : s(s_), msg(m_), buf(b_) {}
};

void write_archive(Run& r);
void copy_in_raw(Run& r);   // -I
void copy_out_raw(Run& r);  // -O
// -p: the named files into each directory.
void pass_files(Run& r, const std::vector<std::string>& dirs);

enum Outcome { C_FAILED, C_DONE, C_FILL };

struct Created {
    Outcome what = C_FAILED;
    int fd = -1;  // C_FILL: the new file, to be filled
    bool link_broken = false;
    std::string made;   // the name created (x for a member x.Z under -Z)
    pid_t unz = 0;      // the uncompressing child that fd feeds
};

// Makes the object a member describes under its name (shared by -i and
// -p). `e`: the earlier name to link to; `src`: the source when passing.
Created create_member(Run& r, const Member& m, LinkEntry* e, const struct stat* src);
void set_times(const std::string& name, int64_t t);

// A file read for -o or -p: its member, status and, for a regular file
// with data, an open descriptor.
struct Source {
    Member m;
    struct stat st;
    int fd = -1;
    std::string path;  // as opened (the last component under -g)
};
// A name line from the standard input (at most 1023 characters kept).
bool read_name(Run& r, std::string& name, bool& too_long);
// False when the file is to be skipped (already reported).
bool open_source(Run& r, const std::string& name, Source& src);
void extract_archive(Run& r);
void list_archive(Run& r);

// -y and -Y: whether a member of this name is taken.
bool selected(const std::vector<Pattern>& patterns, const std::string& name);

// The listing line of one member, newline included. `owner` and `group`
// give a name for an id, or "" when there is none.
std::string list_line(const Member& m, bool verbose, bool arrows, LinkTable& links,
                      const std::function<std::string(uint32_t)>& owner,
                      const std::function<std::string(uint32_t)>& group);

// Old-form special-device numbers: major in the high byte, minor in the low.
uint32_t rdev_to_field(uint64_t rdev, bool& fits);
uint64_t rdev_from_field(uint32_t v);

// Why a member name may not be extracted, or null: it climbs out of the
// current directory, or goes through a symbolic link made in this run.
const char* unsafe_name(const std::string& name, const std::set<std::string>& made_links);

}  // namespace ostrel
