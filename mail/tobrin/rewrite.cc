// Rewriting the mailbox without its deleted messages.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "box_internal.h"
#include "skerry/lock.h"
#include "skerry/settings.h"
#include "tobrin.h"

namespace {

// Writes all of buf or reports false.
bool write_all(int fd, const char *buf, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, buf, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        buf += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Copies length bytes of the mailbox from start to fd; false on a short
// read or write.
bool copy_range(int fd, off_t start, off_t length, bool *read_error) {
    char buf[1024];
    *read_error = false;
    while (length > 0) {
        size_t want = static_cast<size_t>(std::min<off_t>(length, sizeof buf));
        ssize_t n = pread(S.box_fd, buf, want, start);
        if (n <= 0) {
            *read_error = true;
            return false;
        }
        if (!write_all(fd, buf, static_cast<size_t>(n)))
            return false;
        start += n;
        length -= n;
    }
    return true;
}

} // namespace

// The rewrite keeps every byte it does not mean to drop: the lock is taken
// before the check for new mail, the new copy is synced before it replaces
// the old by rename, and text after the last message is carried over.
void mbox_overwrite() {
    if (S.readonly) {
        std::printf("READONLY mode - overwrite ignored\n");
        throw Abort();
    }
    int deleted = 0;
    for (Record &r : S.recs) {
        if (r.flags & F_REST)
            r.flags &= ~F_DELETED;
        if (r.flags & F_DELETED)
            deleted++;
    }
    if (deleted == 0) {
        std::printf("file unchanged, so not updated\r\n");
        return;
    }
    int lock = lk_open(S.mailbox.c_str(), O_WRONLY, nullptr, nullptr, 0);
    if (lock < 0) {
        if (errno == ETXTBSY)
            std::printf("'%s' busy; try later\r\n", S.mailbox.c_str());
        else
            std::printf("can't lock '%s': %s\r\n", S.mailbox.c_str(), std::strerror(errno));
        throw Abort();
    }
    struct stat st;
    if (!S.overflow && mailbox_changed()) {
        close(lock);
        cmd_abort("File updated since last read...\r\n");
    }
    if (fstat(lock, &st) != 0) {
        close(lock);
        cmd_abort("can't stat mailbox\r\n");
    }
    hold_signals(true);
    bool all = deleted == S.hdr.count;
    bool tail = st.st_size > S.hdr.offset && !S.overflow;
    if (all) {
        std::printf("All messages deleted from %s.\r\n", S.mailbox.c_str());
        if (!S.move_flag && !tail) {
            char q[PATH_MAX + 16];
            std::snprintf(q, sizeof q, "delete %s", S.mailbox.c_str());
            if (confirm(q, false)) {
                unlink(S.mailbox.c_str());
                S.hdr = IndexHeader();
                S.recs.clear();
                release_index();
                unlink(S.index.c_str());
                close(lock);
                hold_signals(false);
                return;
            }
        }
    }
    std::string tmpl = dir_of(S.mailbox) + "/tobrintmp.XXXXXX";
    int fd = mkstemp(&tmpl[0]);
    if (fd < 0) {
        close(lock);
        hold_signals(false);
        cmd_abort("can't create temporary file\r\n");
    }
    // The copy keeps the old file's owner, group and mode.
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
        // not our file to give away: keep our own ownership
    }
    fchmod(fd, st.st_mode & 07777);
    if (!all)
        std::printf("OverWriting %s ", S.mailbox.c_str());
    const std::string pre = mmbxpref, suf = mmbxsuff;
    off_t pos = 0;
    bool ok = true, read_error = false;
    std::vector<Record> kept;
    for (const Record &r : S.recs) {
        if (r.flags & F_DELETED)
            continue;
        if (S.opt.mdots && !all)
            std::putchar('.');
        Record n = r;
        ok = ok && write_all(fd, pre.data(), pre.size());
        pos += static_cast<off_t>(pre.size());
        n.start = static_cast<int32_t>(pos);
        if (r.flags & F_REST) {
            off_t len = st.st_size - r.start;
            ok = ok && copy_range(fd, r.start, len, &read_error);
            pos += len;
        } else {
            ok = ok && copy_range(fd, r.start, r.length, &read_error) &&
                 write_all(fd, suf.data(), suf.size());
            pos += r.length + static_cast<off_t>(suf.size());
        }
        kept.push_back(n);
    }
    off_t new_offset = pos;
    if (tail)
        ok = ok && copy_range(fd, S.hdr.offset, st.st_size - S.hdr.offset, &read_error);
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(tmpl.c_str());
        close(lock);
        hold_signals(false);
        cmd_abort(read_error ? "error reading\r\n" : "error writing to file\r\n");
    }
    // A stale index would describe the old file: it goes first, so a crash
    // from here on leaves the index to be built again, never wrong.
    unlink(S.index.c_str());
    if (rename(tmpl.c_str(), S.mailbox.c_str()) != 0) {
        close(lock);
        hold_signals(false);
        std::printf("can't rename temporary file '%s' to be '%s'.\r\n", tmpl.c_str(),
                    S.mailbox.c_str());
        cmd_abort("The temporary file still exists.\r\n");
    }
    int dfd = open(dir_of(S.mailbox).c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    close(lock);
    // Renumber: the current and marked messages move with their records.
    int current = 0, mark = 0, n = 0;
    for (int i = 1; i <= S.hdr.count; i++) {
        if (S.recs[static_cast<size_t>(i - 1)].flags & F_DELETED)
            continue;
        n++;
        if (i <= S.hdr.current)
            current = n;
        if (i <= S.hdr.mark)
            mark = n;
    }
    S.recs = kept;
    S.hdr.count = static_cast<int32_t>(kept.size());
    S.hdr.current = S.hdr.count ? std::max(1, std::min(current, S.hdr.count)) : 0;
    S.hdr.mark = S.hdr.mark ? std::min(mark, S.hdr.count) : 0;
    S.hdr.offset = static_cast<int32_t>(new_offset);
    close(S.box_fd);
    S.box_fd = open(S.mailbox.c_str(), O_RDONLY);
    if (S.box_fd < 0)
        std::printf("Unable to re-open file");
    struct stat now;
    if (stat_box(&now))
        note_seen(now);
    total_line();
    if (S.overflow) {
        for (size_t i = 0; i < S.recs.size(); i++) {
            if (S.recs[i].flags & F_REST) {
                S.hdr.offset = S.recs[i].start;
                S.recs.resize(i);
                S.hdr.count = static_cast<int32_t>(i);
                S.hdr.current = std::min(S.hdr.current, S.hdr.count);
                S.hdr.mark = std::min(S.hdr.mark, S.hdr.count);
                S.hdr.mtime = 0;
                S.seen_size = -1; // read the rest at the next check
                break;
            }
        }
        S.overflow = false;
    }
    hold_signals(false);
    if (S.hdr.count == 0) {
        // Nothing left: an empty index beside the empty mailbox.
        release_index();
        S.idx = lk_fopen(S.index.c_str(), "w+", nullptr, nullptr, 0);
        return;
    }
    binwrite();
}
