/*
 * Makes a uniquely named directory, offers whole-file binary reads and writes, and deletes the
 * tree on destruction.
 */
#include "temp_dir.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

TempDir::TempDir() {
    char tmpl[] = "/tmp/skerry-test.XXXXXX";
    const char *p = mkdtemp(tmpl);
    // If no directory can be made, /tmp itself is used, and the destructor checks for exactly that
    // path so as not to delete it.
    path_ = p ? p : "/tmp";
}

TempDir::~TempDir() {
    if (path_ == "/tmp")
        return;
    // FTW_DEPTH visits contents before their directory, which must be empty to be removed;
    // FTW_PHYS keeps symbolic links from being followed.
    nftw(
        path_.c_str(),
        [](const char *f, const struct stat *, int, struct FTW *) { return std::remove(f); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

std::string TempDir::write(const std::string &name, const std::string &text) const {
    std::string p = file(name);
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

std::string TempDir::read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
