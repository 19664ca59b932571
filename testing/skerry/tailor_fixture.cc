#include "tailor_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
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

// The parent of pid, or 0 when it cannot be read.
pid_t parent_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = stat.rfind(')'); // the command name may hold anything
    if (close == std::string::npos)
        return 0;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &ppid) != 2)
        return 0;
    return static_cast<pid_t>(ppid);
}
} // namespace

// nsrun unshares and then execs the command in the same process, so the
// process that started it is still in the namespace it came from. We are in
// a namespace of our own when an ancestor is seen in another one; an
// ancestor whose namespace cannot be read before that leaves us unsure, and
// unsure is "no". (Reading pid 1 alone is not enough: it is often refused.)
bool in_private_mount_namespace() {
    std::string self = link_of("/proc/self/ns/mnt");
    if (self.empty())
        return false;
    pid_t pid = getppid();
    for (int hops = 0; pid > 0 && hops < 64; hops++) {
        std::string ns = link_of(("/proc/" + std::to_string(pid) + "/ns/mnt").c_str());
        if (ns.empty())
            return false;
        if (ns != self)
            return true;
        if (pid == 1)
            return false;
        pid = parent_of(pid);
    }
    return false;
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
