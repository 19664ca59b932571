// pomvik: lists, extracts, deletes and adds members of a library file.
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "library.h"

using pomvik::Member;
using pomvik::ReadStatus;

namespace {

// main replaces this with argv[0], so error lines show the program as it was invoked, while the
// help text keeps the fixed name.
const char* prog = "pomvik";

struct Options {
    bool del = false, list_ext = false, list_quick = false, update = false, extract = false,
         extract_all = false;
    const char* lib = nullptr;
    std::vector<std::string> words;
};

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: %s [-dstuea] libname [files...]\n", prog);
    std::exit(1);
}

[[noreturn]] void help() {
    std::fputs("\nusage: pomvik [-dstuea] libname [files...]\n"
               "\n        where the following commands are supported:\n\n"
               "\t-d   delete file from library\n"
               "\t-s   extended file list\n"
               "\t-t   quick file list\n"
               "\t-u   update (add) file to library\n"
               "\t-e   extract file from library\n"
               "\t-a   extract all files from library\n\n",
               stdout);
    std::exit(0);
}

// Every error is one line beginning with the program name, and status 1.
[[noreturn]] void fail(const char* fmt, const char* a, const char* b = "", const char* c = "") {
    // Formats take the program name first, then up to three strings; printf ignores the arguments
    // a shorter format does not use.
    std::fprintf(stderr, fmt, prog, a, b, c);
    std::exit(1);
}

// Each command letter takes the library name as its own argument, so a command line with words but
// no option leaves lib null and ends in usage.
Options parse_options(int argc, char** argv) {
    Options o;
    if (argc < 2)
        usage();
    // Silences getopt's own messages, leaving the usage line as the only output for a bad option.
    opterr = 0;
    int c;
    // "+": options end at the first member or file word.
    while ((c = getopt(argc, argv, "+hd:s:t:u:e:a:")) != -1) {
        switch (c) {
        case 'h': help();
        case 'd': o.del = true; break;
        case 's': o.list_ext = true; break;
        case 't': o.list_quick = true; break;
        case 'u': o.update = true; break;
        case 'e': o.extract = true; break;
        case 'a': o.extract_all = true; break;
        default: usage();
        }
        // With several options the last library named is the one used.
        o.lib = optarg;
    }
    // The flags add up as 0 or 1, so -d with -e gives 2 and is refused. One listing may still be
    // combined with one of these four.
    int changes = o.del + o.update + o.extract + o.extract_all;
    if (changes > 1 || (o.list_ext && o.list_quick) || !o.lib)
        usage();
    for (int i = optind; i < argc; i++)
        o.words.push_back(argv[i]);
    // -u is left out here: with no files it rewrites the library as it stands, or creates an empty
    // one.
    if ((o.extract || o.del) && o.words.empty())
        usage();
    return o;
}

// Returns only when the read succeeded. Call it straight after the read, because the message for
// io_error depends on errno still being the one that read set.
void check_read(ReadStatus st, const char* lib) {
    if (st == ReadStatus::invalid)
        fail("%s: %s is not a valid library\n", lib);
    if (st == ReadStatus::io_error)
        fail("%s: error reading %s: %s\n", lib, std::strerror(errno));
}

void list_extended(const std::vector<Member>& ms) {
    std::printf("## filename.ext\toffset\tsize\n%s", "-- ------------\t------\t----\n");
    for (size_t i = 0; i < ms.size(); i++)
        std::printf("%2d %s\t%lu\t%lu\n", static_cast<int>(i), ms[i].name.c_str(),
                    static_cast<unsigned long>(ms[i].offset), static_cast<unsigned long>(ms[i].size));
}

void list_quick(const std::vector<Member>& ms) {
    // A newline follows every fourth name and the last one: five names give lines of four and one.
    // An empty library prints nothing.
    for (size_t i = 0; i < ms.size(); i++)
        std::printf("%s%c", ms[i].name.c_str(), (i % 4 == 3 || i + 1 == ms.size()) ? '\n' : '\t');
}

// Member names come from the file: only a plain name in the current
// directory is written, and all are checked before the first is.
void check_names(const std::vector<const Member*>& ms) {
    for (const Member* m : ms)
        if (!pomvik::plain_file_name(m->name))
            fail("%s: refusing to extract '%s': not a file name in this directory\n",
                 m->name.c_str());
}

// The member is taken by value, so its data is released on return and -a holds the contents of one
// member at a time.
void extract(pomvik::Source& src, const char* lib, Member m) {
    // Read before fopen, which truncates: a member that can't be read leaves an existing file of
    // that name alone.
    check_read(pomvik::read_data(src, &m), lib);
    FILE* f = std::fopen(m.name.c_str(), "w");
    if (!f)
        fail("%s: error writing: %s\n", m.name.c_str());
    bool ok = std::fwrite(m.data.data(), 1, m.data.size(), f) == m.data.size();
    // fclose comes first in the test so that it runs even after a short write, and it also reports
    // errors that appear only when buffered data is flushed.
    if (std::fclose(f) != 0 || !ok)
        fail("%s: error writing: %s\n", m.name.c_str());
}

// Matches the whole name and returns the first hit, so a later duplicate is not reachable by name.
// The pointer goes stale once the vector grows or loses an element.
Member* find_member(std::vector<Member>& ms, const std::string& name) {
    for (Member& m : ms)
        if (m.name == name)
            return &m;
    return nullptr;
}

// A file's whole contents, refusing one too large for a member.
std::string read_file(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        fail("%s: %s not found!\n", path.c_str());
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        data.append(buf, n);
        // Tested after each chunk, so an oversized file is dropped early instead of being read
        // whole. A size of exactly 1 << 24 is refused too, since readers keep 24 bits and would
        // see 0.
        if (data.size() >= pomvik::kSizeLimit) {
            std::fclose(f);
            fail("%s: %s is too large, must be < 16777216 bytes.\n", path.c_str());
        }
    }
    bool bad = std::ferror(f);
    // Saved before fclose, which may change errno.
    int err = errno;
    std::fclose(f);
    if (bad)
        fail("%s: error reading %s: %s\n", path.c_str(), std::strerror(err));
    return data;
}

// Changes only the members in memory; a failure on any file exits before rewrite is reached. An
// existing member keeps its place and gets new data, a new one goes to the end. Offsets and sizes
// stay stale here, as layout and record_header work from the data.
void update(std::vector<Member>& ms, const char* lib, const std::vector<std::string>& files) {
    for (const std::string& word : files) {
        size_t slash = word.rfind('/');
        std::string name = slash == std::string::npos ? word : word.substr(slash + 1);
        // Stricter than the format, which can hold 13 characters; such names already in a library
        // are still read and kept.
        if (name.size() >= pomvik::kNameSize)
            fail("%s: '%s' is too long, must be < 13 chars.\n", word.c_str());
        Member* m = find_member(ms, name);
        if (!m) {
            if (ms.size() >= pomvik::kMaxMembers)
                fail("%s: %s is full: at most 3854 members, cannot add %s\n", lib, word.c_str());
            ms.push_back(Member{name, 0, 0, {}});
            // Taken after push_back, which may move the elements.
            m = &ms.back();
        }
        m->data = read_file(word);
    }
}

// The new library goes to a file beside the old one and replaces it only
// when all of it is written, so a failure midway leaves the old library.
void rewrite(std::vector<Member>& ms, const char* lib) {
    std::string dir;
    // Runs before any file is created, so a library that can't be laid out leaves nothing to
    // remove.
    if (!pomvik::layout(&ms, &dir))
        fail("%s: %s would be too large for a library\n", lib);
    std::string target = lib;
    char real[PATH_MAX];
    if (realpath(lib, real))  // replace a link's target, not the link
        target = real;
    mode_t mode;
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        // mkstemp creates its file with mode 0600, so the old library's permission bits are
        // carried over by the fchmod below.
        mode = st.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives
        // a new library mode 0644.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // Sharing the target's directory keeps both names on one filesystem, which rename needs.
    std::string tmp = target + ".XXXXXX";
    int fd = mkstemp(&tmp[0]);
    FILE* f = fd < 0 ? nullptr : fdopen(fd, "w");
    if (!f) {
        int err = errno;
        if (fd >= 0) {
            close(fd);
            unlink(tmp.c_str());
        }
        fail("%s: cannot create %s: %s\n", lib, std::strerror(err));
    }
    bool ok = fchmod(fd, mode) == 0 && std::fwrite(dir.data(), 1, dir.size(), f) == dir.size();
    for (size_t i = 0; ok && i < ms.size(); i++) {
        std::string h = pomvik::record_header(ms[i]);
        ok = std::fwrite(h.data(), 1, h.size(), f) == h.size() &&
             std::fwrite(ms[i].data.data(), 1, ms[i].data.size(), f) == ms[i].data.size();
    }
    // stdio's buffer must reach the kernel before fsync can push it to disk, and both must succeed
    // before the rename exposes the new file.
    ok = ok && std::fflush(f) == 0 && fsync(fd) == 0;
    int err = errno;
    // The stream is closed in either case, but its error is recorded only if nothing failed
    // earlier, so the first cause is the one reported.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(tmp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(tmp.c_str());
        fail("%s: error writing %s: %s\n", lib, std::strerror(err));
    }
}

// Order matters: the named member is looked up before anything is printed, listings come before
// changes, and reads finish before the descriptor is closed. For -u on a library that does not
// exist, the whole middle block is skipped and ms starts empty.
int run(const Options& o) {
    std::vector<Member> ms;
    int fd = open(o.lib, O_RDONLY);
    // Only a library that is not there starts empty: one that cannot be
    // read would otherwise be replaced by the new members alone.
    if (fd < 0 && o.update && errno != ENOENT)
        fail("%s: cannot read %s: %s\n", o.lib, std::strerror(errno));
    if (fd < 0 && !o.update)
        fail("%s: %s not found!\n", o.lib);
    if (fd >= 0) {
        pomvik::FileSource src(fd);
        check_read(pomvik::read_directory(src, &ms), o.lib);
        Member* found = nullptr;
        if (o.extract || o.del) {
            found = find_member(ms, o.words[0]);
            if (!found)
                fail("%s: %s not found in %s.\n", o.words[0].c_str(), o.lib);
        }
        if (o.list_ext)
            list_extended(ms);
        if (o.list_quick)
            list_quick(ms);
        std::fflush(stdout);
        // rewrite writes each member from memory, so the data of all of them must be loaded while
        // the old library is open.
        if (o.del || o.update)
            for (Member& m : ms)
                check_read(pomvik::read_data(src, &m), o.lib);
        if (o.extract) {
            check_names({found});
            extract(src, o.lib, *found);
        }
        if (o.extract_all) {
            std::vector<const Member*> all;
            for (const Member& m : ms)
                all.push_back(&m);
            check_names(all);
            for (const Member& m : ms)
                extract(src, o.lib, m);
        }
        close(fd);
        // found still points into ms because nothing has resized it since the lookup; the
        // subtraction turns it into an index.
        if (o.del)
            ms.erase(ms.begin() + (found - ms.data()));
    }
    if (o.update)
        update(ms, o.lib, o.words);
    if (o.del || o.update)
        rewrite(ms, o.lib);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    prog = argv[0];
    Options o = parse_options(argc, argv);
    // Catches memory running out during the command, for instance while a library is loaded, and
    // ends with one line and status 1 like other errors.
    try {
        return run(o);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: not enough memory\n", prog);
        return 1;
    }
}
