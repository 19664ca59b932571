#include "tailor_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {
std::string link_of(const char *path) {
    char buf[256];
    ssize_t n = readlink(path, buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

bool make_dir(const std::string &d) {
    return mkdir(d.c_str(), 0755) == 0 || errno == EEXIST;
}

bool guard(std::string *why) {
    if (in_private_mount_namespace())
        return true;
    *why = "not inside a private mount namespace: run the test through nsrun";
    return false;
}
} // namespace

bool in_private_mount_namespace() {
    std::string self = link_of("/proc/self/ns/mnt");
    std::string init = link_of("/proc/1/ns/mnt");
    // In a namespace of our own, pid 1 is either invisible or elsewhere.
    return !self.empty() && self != init;
}

bool tailor_fixture_write(const std::string &text, std::string *why) {
    if (!guard(why))
        return false;
    std::string root = kSkerryRoot;
    for (const char *d :
         {"", "/table", "/log", "/log/phase", "/lock", "/lock/home", "/sbin", "/chans"}) {
        if (!make_dir(root + d)) {
            *why = root + d + ": " + std::strerror(errno);
            return false;
        }
    }
    for (const char *f : {"chan.log", "msg.log", "auth.log", "ph.log"}) {
        std::ofstream(root + "/log/" + f, std::ios::app);
    }
    std::ofstream out(root + "/skerrytailor", std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        *why = "cannot write the tailoring file";
        return false;
    }
    return true;
}

bool tailor_fixture_remove(std::string *why) {
    if (!guard(why))
        return false;
    std::string f = std::string(kSkerryRoot) + "/skerrytailor";
    return unlink(f.c_str()) == 0 || errno == ENOENT;
}

std::string tailor_fixture_read(const std::string &relative) {
    std::ifstream in(std::string(kSkerryRoot) + "/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
