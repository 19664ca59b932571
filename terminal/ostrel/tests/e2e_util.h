// Running the built program and GNU cpio in a test's own directory, and
// describing a directory tree so two restores can be compared.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace ostrel_test {

inline std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void spit(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary);
    f << data;
}

class TmpDir {
  public:
    TmpDir() {
        const char* t = std::getenv("TMPDIR");
        std::string tmpl = std::string(t && *t ? t : "/tmp") + "/ostrel-test.XXXXXX";
        path = mkdtemp(&tmpl[0]);
    }
    ~TmpDir() {
        std::string cmd = "chmod -R u+rwx '" + path + "' 2>/dev/null; rm -rf '" + path + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
    std::string operator/(const std::string& rel) const { return path + "/" + rel; }
    std::string path;
};

struct Ran {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

// Runs a shell command in `dir`; $OSTREL is the program under test.
inline Ran sh(const std::string& dir, const std::string& cmd) {
    const char* t = std::getenv("TMPDIR");
    std::string base = std::string(t && *t ? t : "/tmp") + "/ostrel-ran.XXXXXX";
    int fd = mkstemp(&base[0]);
    close(fd);
    std::string full = "cd '" + dir + "' && OSTREL='" SUITE_BIN_DIR
                       "/ostrel' TZ=UTC && export OSTREL TZ && { " + cmd + "\n} >'" + base +
                       "' 2>'" + base + ".err'";
    int st = std::system(full.c_str());
    Ran r;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = slurp(base);
    r.err = slurp(base + ".err");
    unlink(base.c_str());
    unlink((base + ".err").c_str());
    return r;
}

// One line per object below `root`: kind, bits, time, size or target, data
// digest and the first name sharing its inode.
inline void describe(const std::string& root, const std::string& rel,
                     std::map<std::string, std::string>& out, std::map<std::pair<dev_t, ino_t>, std::string>& seen,
                     bool times_of_links, bool dir_times) {
    std::string path = rel.empty() ? root : root + "/" + rel;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    std::ostringstream d;
    d << std::oct << (st.st_mode & 0177777) << std::dec;
    if ((!S_ISLNK(st.st_mode) || times_of_links) && (!S_ISDIR(st.st_mode) || dir_times)) d << " t=" << st.st_mtime;
    if (S_ISREG(st.st_mode)) {
        std::string data = slurp(path);
        d << " size=" << data.size() << " sum=" << std::hash<std::string>()(data);
        auto key = std::make_pair(st.st_dev, st.st_ino);
        if (st.st_nlink > 1) {
            if (!seen.count(key)) seen[key] = rel;
            d << " link=" << seen[key];
        }
    }
    if (S_ISLNK(st.st_mode)) {
        char t[1024];
        ssize_t n = readlink(path.c_str(), t, sizeof t);
        d << " -> " << std::string(t, n > 0 ? n : 0);
    }
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        d << " dev=" << major(st.st_rdev) << "," << minor(st.st_rdev);
    if (!rel.empty()) out[rel] = d.str();
    if (!S_ISDIR(st.st_mode)) return;
    DIR* dir = opendir(path.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (struct dirent* e = readdir(dir)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (auto& n : names) describe(root, rel.empty() ? n : rel + "/" + n, out, seen, times_of_links, dir_times);
}

inline std::string describe(const std::string& root, bool times_of_links = true,
                            bool dir_times = true) {
    std::map<std::string, std::string> out;
    std::map<std::pair<dev_t, ino_t>, std::string> seen;
    describe(root, "", out, seen, times_of_links, dir_times);
    std::string s;
    for (auto& kv : out) s += kv.first + ": " + kv.second + "\n";
    return s;
}

// A tree with every kind of file: empty, text, a 1 MiB file that is mostly
// hole, directories (one set-group-id), a symbolic link, a FIFO, a
// hard-link pair and, for the super-user, a device; distinct times.
inline void make_tree(const std::string& root) {
    auto p = [&](const std::string& rel) { return root + "/" + rel; };
    mkdir(root.c_str(), 0755);
    spit(p("empty"), "");
    spit(p("text"), "some text\n");
    int fd = open(p("holey").c_str(), O_WRONLY | O_CREAT, 0640);
    if (pwrite(fd, "head", 4, 0) != 4 || pwrite(fd, "tail", 4, 1048576 - 4) != 4) abort();
    close(fd);
    mkdir(p("dir").c_str(), 0750);
    spit(p("dir/inner"), std::string(70000, 'i'));
    mkdir(p("sgid").c_str(), 0755);
    chmod(p("sgid").c_str(), 02775);
    symlink("dir/inner", p("link").c_str());
    mkfifo(p("fifo").c_str(), 0620);
    spit(p("pair1"), "linked data");
    link(p("pair1").c_str(), p("dir/pair2").c_str());
    if (getuid() == 0) mknod(p("null").c_str(), S_IFCHR | 0666, makedev(1, 3));
    chmod(p("text").c_str(), 0604);
    // Distinct times, deepest first so a directory's time is set last.
    const char* order[] = {"empty", "text", "holey", "dir/inner", "dir/pair2", "link", "fifo",
                           "null", "dir", "sgid", ""};
    long t = 1400000000;
    for (const char* rel : order) {
        struct timespec ts[2] = {{t, 0}, {t, 0}};
        utimensat(AT_FDCWD, (root + "/" + rel).c_str(), ts, AT_SYMLINK_NOFOLLOW);
        t += 86400 + 17;
    }
}

}  // namespace ostrel_test
