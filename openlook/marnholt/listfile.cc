/*
 * Reads, checks and writes back the two list files. load_list asks check_access first, then pulls
 * entries through GetLine with the normaliser for the kind; apply_list drops empty entries and
 * passes the rest to save_list, which writes a temporary file and renames it over the old one.
 * Failures leave by two routes: a file that may not be opened gives a footer text, while a failed
 * system call is recorded in Fatal. A caller therefore has to look at both the returned text and
 * fatal->set.
 */
#include "listfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marnholt {

const char kDisplayIllegal[] = ":#";
const char kOtherIllegal[] = "#";

const char* list_path(ListKind kind) {
    return kind == ListKind::Displays ? "/usr/X5/lib/X11/Xconnections" : "/etc/X0.hosts";
}

// ASCII classes on the byte's unsigned value, whatever the locale.
static bool is_blank(unsigned char c) { return c == ' ' || c == '\t'; }
static bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Bytes from 0x80 up fail here, so validate_entry refuses UTF-8 text outside ASCII.
static bool is_graph(unsigned char c) { return c > ' ' && c < 0x7f; }

static std::string cut_comment(const std::string& line) {
    // With neither character present find_first_of gives npos, and substr then takes the whole
    // line.
    return line.substr(0, line.find_first_of("#\n"));
}

std::vector<std::string> split_words(const std::string& entry) {
    std::vector<std::string> words;
    size_t i = 0, n = entry.size();
    // Stops after the third word, so "a b c d" yields a, b and c and the rest is dropped.
    while (words.size() < 3) {
        while (i < n && is_blank(entry[i])) i++;
        if (i == n) break;
        size_t start = i;
        while (i < n && !is_blank(entry[i])) i++;
        words.push_back(entry.substr(start, i - start));
    }
    return words;
}

std::string format_display(const std::string& display, const std::string& host,
                           const std::string& netspec) {
    char buf[3 * kLineMax + 8];
    // The width is a minimum: "a" is padded to 14 characters and a longer word is kept whole. The
    // blank in the format still separates a word that fills its column.
    snprintf(buf, sizeof buf, "%-*s %-*s %-s", kColumn, display.c_str(), kColumn, host.c_str(),
             netspec.c_str());
    return buf;
}

std::string normalise_display(const std::string& line) {
    std::vector<std::string> w = split_words(cut_comment(line));
    if (w.size() < 3) return "";
    return format_display(w[0], w[1], w[2]);
}

std::string normalise_host(const std::string& line) {
    std::string s = cut_comment(line);
    size_t i = 0;
    while (i < s.size() && is_space(s[i])) i++;
    size_t j = i;
    while (j < s.size() && !is_space(s[j])) j++;
    return s.substr(i, j - i);
}

Normaliser normaliser_for(ListKind kind) {
    return kind == ListKind::Displays ? normalise_display : normalise_host;
}

bool GetLine(FILE* stream, Normaliser normalise, std::string* entry) {
    char buf[kLineMax];
    while (fgets(buf, sizeof buf, stream)) {
        size_t len = strlen(buf);
        // A full buffer without a newline means the line goes on. This includes a line of exactly
        // 1023 characters, whose newline is still in the stream and would otherwise be read as an
        // empty line.
        if (len == sizeof buf - 1 && buf[len - 1] != '\n') {
            int c;
            while ((c = getc(stream)) != EOF && c != '\n') {
            }
        }
        std::string text = normalise(std::string(buf, len));
        // Column padding can make a display entry longer than the line it came from, so the length
        // is cut again to the 1023 characters validate_entry accepts.
        if (text.size() >= kLineMax) text.resize(kLineMax - 1);
        if (!text.empty()) {
            *entry = text;
            return true;
        }
    }
    return false;
}

std::string validate_entry(const std::string& value, const char* illegal) {
    if (value.size() >= kLineMax) return "Entry is too long.";
    if (value.empty()) return "Entry is empty.";
    for (unsigned char c : value) {
        if (is_space(c)) return "Entry contains a white-space character.";
        if (!is_graph(c)) return "Entry contains an unprintable character.";
        // strchr also matches the terminating zero, but a zero byte has already been refused by
        // is_graph.
        if (strchr(illegal, c)) return std::string("Entry contains an illegal character: `") +
                                       char(c) + "'.";
    }
    return "";
}

static void set_fatal(Fatal* f, const std::string& msg, int err) {
    // The first failure is kept, so a later one that follows from it does not hide the cause.
    if (f->set) return;
    f->set = true;
    f->message = msg;
    f->err = err;
}

std::string fatal_line(const std::string& prog, const Fatal& f) {
    std::string s = prog + ": " + f.message;
    if (f.err >= 1 && f.err <= 151) s += std::string(" (") + strerror(f.err) + ")";
    return s;
}

static bool in_group(gid_t g) {
    // The system need not include the effective group in what getgroups returns, so it is compared
    // separately.
    if (g == getegid()) return true;
    int n = getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(n);
    n = getgroups(n, groups.data());
    for (int i = 0; i < n; i++)
        if (groups[i] == g) return true;
    return false;
}

static std::string dir_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives ".".
    return slash == 0 ? "/" : path.substr(0, slash);
}

Access check_access(const std::string& path, Fatal* fatal) {
    Access a;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        a.exists = true;
    } else if (errno == ENOENT) {
        std::string dir = dir_of(path);
        // Overwrites st with the directory's data, so the mode test further down judges the
        // directory while a.exists stays false.
        if (stat(dir.c_str(), &st) != 0) {
            set_fatal(fatal, "Can't stat " + dir, errno);
            return a;
        }
    } else if (errno == EACCES || errno == ENOTDIR || errno == ENOLINK || errno == EMULTIHOP) {
        // The path cannot be reached. All flags stay false and fatal stays unset, so load_list
        // answers with a footer and the program goes on.
        return a;
    } else {
        set_fatal(fatal, "Can't stat " + path, errno);
        return a;
    }
    uid_t uid = geteuid();
    mode_t r, w;
    if (uid == 0) {
        // For root the mode bits are not consulted; even mode 0000 counts as readable and
        // writable.
        a.readable = a.writable = true;
        return a;
    }
    // The first matching class decides alone, as in the kernel's own check: an owner facing mode
    // 0066 gets neither flag, although group and others have both.
    if (uid == st.st_uid) r = S_IRUSR, w = S_IWUSR;
    else if (in_group(st.st_gid)) r = S_IRGRP, w = S_IWGRP;
    else r = S_IROTH, w = S_IWOTH;
    a.readable = st.st_mode & r;
    a.writable = st.st_mode & w;
    return a;
}

LoadResult load_list(const std::string& path, ListKind kind, Fatal* fatal) {
    LoadResult res;
    Access a = check_access(path, fatal);
    if (fatal->set) return res;
    // A missing file in a writable directory gets no message: it loads as an empty list that can
    // be saved later.
    if (!a.exists && !a.writable) res.footer = "Can't create \"" + path + "\".";
    else if (a.exists && !a.readable) res.footer = "Can't access \"" + path + "\".";
    else if (a.exists && !a.writable) res.footer = "Can't write \"" + path + "\".";
    res.writable = a.writable;
    if (!a.exists || !a.readable) return res;
    FILE* f = fopen(path.c_str(), "r");
    if (!f) {
        set_fatal(fatal, "Can't open " + path, errno);
        return res;
    }
    std::string e;
    Normaliser n = normaliser_for(kind);
    while (GetLine(f, n, &e)) res.entries.push_back(e);
    if (fclose(f) != 0) set_fatal(fatal, "Close failed for " + path, errno);
    return res;
}

static bool write_all(int fd, const std::string& data) {
    size_t off = 0;
    while (off < data.size()) {
        // write may accept fewer bytes than asked, so the loop carries on from the offset reached.
        // A signal before any byte was written just repeats the call.
        ssize_t n = write(fd, data.data() + off, data.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so one is supplied for the fatal message.
            if (n == 0) errno = EIO;
            return false;
        }
        off += n;
    }
    return true;
}

// Through a symbolic link the file it names is replaced, not the link.
static std::string resolve_target(const std::string& path) {
    std::string p = path;
    // The limit ends a cycle of links. readlink fails on anything that is not a link, a missing
    // file included, and that ends the walk in the normal case.
    for (int hops = 0; hops < 40; hops++) {
        char buf[PATH_MAX];
        ssize_t n = readlink(p.c_str(), buf, sizeof buf - 1);
        if (n < 0) break;
        buf[n] = 0;
        // A relative link counts from the directory that holds it: /a/link naming "real" gives
        // /a/real.
        p = buf[0] == '/' ? std::string(buf) : dir_of(p) + "/" + buf;
    }
    return p;
}

std::string save_list(const std::string& path, const std::vector<std::string>& entries,
                      Fatal* fatal) {
    std::string data;
    for (const std::string& e : entries)
        if (!e.empty()) data += e + "\n";
    std::string target = resolve_target(path);
    struct stat old;
    bool had_old = stat(target.c_str(), &old) == 0;
    // The temporary file sits beside the target, which keeps both on one file system as rename
    // requires.
    std::string tmp = target + ".XXXXXX";
    int fd = mkstemp(&tmp[0]);
    bool in_place = fd < 0;
    if (in_place) {
        // Only the file, not its directory, may be writable.
        fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return "Can't open \"" + path + "\" for writing.";
    } else if (had_old) {
        // mkstemp creates the file with mode 0600, so the old mode and owner are copied over. A
        // failed fchown counts only for root, since an ordinary user may not give files away.
        if (fchmod(fd, old.st_mode & 07777) != 0 ||
            (fchown(fd, old.st_uid, old.st_gid) != 0 && geteuid() == 0)) {
            int err = errno;
            close(fd);
            unlink(tmp.c_str());
            set_fatal(fatal, "Failed to write to " + path, err);
            return "";
        }
    } else {
        // umask can be read only by setting it, so it is set to 0 and put back at once. A mask of
        // 077 turns 0644 into 0600.
        fchmod(fd, 0644 & ~[] { mode_t m = umask(0); umask(m); return m; }());
    }
    // The data is forced to disk before the rename, so the new name does not come to stand for
    // contents still unwritten.
    if (!write_all(fd, data) || fsync(fd) != 0) {
        // Saved first because close and unlink may change errno.
        int err = errno;
        close(fd);
        if (!in_place) unlink(tmp.c_str());
        set_fatal(fatal, "Failed to write to " + path, err);
        return "";
    }
    if (close(fd) != 0) {
        int err = errno;
        if (!in_place) unlink(tmp.c_str());
        set_fatal(fatal, "Close failed for " + path, err);
        return "";
    }
    if (!in_place && rename(tmp.c_str(), target.c_str()) != 0) {
        int err = errno;
        unlink(tmp.c_str());
        if (err != EBUSY) {
            set_fatal(fatal, "Failed to write to " + path, err);
            return "";
        }
        // A file mounted on its own cannot be renamed over: write it in place.
        fd = open(target.c_str(), O_WRONLY | O_TRUNC);
        if (fd < 0) return "Can't open \"" + path + "\" for writing.";
        if (!write_all(fd, data) || fsync(fd) != 0) {
            err = errno;
            close(fd);
            set_fatal(fatal, "Failed to write to " + path, err);
        } else if (close(fd) != 0) {
            set_fatal(fatal, "Close failed for " + path, errno);
        }
    }
    return "";
}

std::string apply_list(ListState* st, const std::string& path, std::vector<std::string>* entries,
                       Fatal* fatal) {
    // Set before the early return, so an Apply with nothing to save also allows the window to be
    // dismissed.
    st->verify = true;
    if (!st->changed) return "No changes need to be saved.";
    std::vector<std::string> kept;
    for (std::string& e : *entries)
        if (!e.empty()) kept.push_back(e);
    *entries = kept;
    std::string footer = save_list(path, *entries, fatal);
    if (!footer.empty()) {
        // changed stays set here, as it does after a fatal error, because the edits are not on
        // disk.
        st->writable = false;
        return footer;
    }
    if (!fatal->set) st->changed = false;
    return "";
}

bool reset_list(ListState* st, std::string* footer) {
    st->verify = false;
    if (!st->changed) {
        *footer = "No changes have been made.";
        return false;
    }
    // Cleared before the caller has loaded the file again; the reload itself is the caller's part.
    st->changed = false;
    footer->clear();
    return true;
}

}  // namespace marnholt
