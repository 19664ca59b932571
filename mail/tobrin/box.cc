// The mailbox and its index file as the session holds them: loading,
// noticing new mail, writing the index, and rewriting the mailbox.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "box_internal.h"
#include "skerry/lock.h"
#include "skerry/settings.h"
#include "tobrin.h"

namespace {
// One gets a blank rather than nothing, so the text after the word stays in the same column for 1
// and for 2.
const char *plural(int n) {
    return n == 1 ? " " : "s";
}
} // namespace

void total_line() {
    std::printf(" %d message%s total.\r\n", S.hdr.count, plural(S.hdr.count));
}

// Records the state that mailbox_changed compares against. The index header keeps the time as
// 32-bit seconds, while the session copy keeps the nanoseconds.
void note_seen(const struct stat &st) {
    S.seen_size = st.st_size;
    S.seen_mtime = st.st_mtim;
    S.hdr.mtime = static_cast<int32_t>(st.st_mtime);
}

bool stat_box(struct stat *st) {
    return S.box_fd >= 0 && fstat(S.box_fd, st) == 0;
}

// The base name of a path.
static std::string base_of(const std::string &p) {
    size_t s = p.rfind('/');
    return s == std::string::npos ? p : p.substr(s + 1);
}
// "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".", so a file name can be appended after
// a slash in each case.
std::string dir_of(const std::string &p) {
    size_t s = p.rfind('/');
    return s == std::string::npos ? "." : (s == 0 ? "/" : p.substr(0, s));
}

namespace {

// The mailbox's bytes from a read-only mapping; empty for an empty file.
class Mapping {
  public:
    // mmap refuses a length of zero, so an empty file is never mapped. A failed mapping sets the
    // size to 0 as well, and view() then gives an empty range instead of a null pointer with a
    // length.
    Mapping(int fd, size_t size) : size_(size) {
        if (size_ > 0) {
            void *p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED)
                data_ = static_cast<const char *>(p);
            else
                size_ = 0;
        }
    }
    ~Mapping() {
        if (data_)
            munmap(const_cast<char *>(data_), size_);
    }
    // A copy would unmap the same pages a second time in its destructor.
    Mapping(const Mapping &) = delete;
    Mapping &operator=(const Mapping &) = delete;
    std::string_view view() const { return {data_ ? data_ : "", size_}; }

  private:
    const char *data_ = nullptr;
    size_t size_;
};

// Leaves through mbox_exit so the index lock is released first. The index is left in place for the
// user to remove; status 11 tells this case from the version error's 10.
[[noreturn]] void corrupt() {
    cookedmode();
    std::printf("\nThe binary box is corrupted.\n");
    std::printf("rm %s and retry 'tobrin'.\n", S.index.c_str());
    std::fflush(stdout);
    mbox_exit(11);
}

[[noreturn]] void version_error(int32_t version) {
    cookedmode();
    std::printf("\n\nBinary file version error.");
    std::printf("  file=%x, program=%x\n", static_cast<unsigned>(version), kIndexVersion);
    std::printf("This version of tobrin uses a new binary file which is not compatible\n");
    std::printf("with the old version. You may either delete the binary\n");
    std::printf("file %s and restart tobrin\n", S.index.c_str());
    std::printf("or use the old version of tobrin. Deleting the binary file\n");
    std::printf("will destroy the old status flags but no mail will be lost.\n");
    std::printf("The old version may still be used by typing tobrin.bak but may disappear\n");
    std::printf("soon so plan to convert to the new version as soon as possible.\n");
    std::fflush(stdout);
    mbox_exit(10);
}

// Replaces what out held. An empty file is a success with an empty string; only a stream error
// gives false, and out then holds the part read before it.
bool read_all(FILE *fp, std::string *out) {
    char buf[8192];
    size_t n;
    out->clear();
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0)
        out->append(buf, n);
    return !std::ferror(fp);
}

// Receives each message the scanner finds and adds it to the session's records. Normal loading
// appends and writes the record to the index straight away; digest loading inserts in the middle,
// where the later records shift, so the index is left for scan_from to write whole.
class LoadEvents : public ScanEvents {
  public:
    bool digest = false;
    bool message(const Record &r, int64_t next) override {
        if (digest) {
            if (S.hdr.count >= kMaxMessages) {
                std::printf("More than %d messages in file.\r\n", kMaxMessages);
                return false;
            }
            // Message numbers start at 1, so current also serves as the vector position just after
            // the current message. With current at 3 the first part goes in at position 3 as
            // message 4, current becomes 4, and the next part follows it as message 5.
            size_t at = static_cast<size_t>(S.hdr.current);
            S.recs.insert(S.recs.begin() + static_cast<long>(at), r);
            S.hdr.count++;
            S.hdr.current++;
            return true;
        }
        if (S.hdr.count >= kMaxMessages) {
            limit();
            return false;
        }
        S.recs.push_back(r);
        S.hdr.count++;
        // Moves only when a complete message has been stored, so a later scan starts from here and
        // meets an unfinished one again.
        S.hdr.offset = static_cast<int32_t>(next);
        binupdate(S.hdr.count);
        return true;
    }
    void dot() override {
        if (S.opt.mdots) {
            std::putchar('.');
        }
    }
    // Gives up the last record and marks the one before it with F_REST. The mark is stored in the
    // index, which lets read_index set S.overflow again in a later session.
    void limit() {
        std::printf("More than %d messages in file.\r\n", kMaxMessages);
        S.recs.pop_back();
        S.hdr.count--;
        S.recs.back().flags |= F_REST;
        binupdate(S.hdr.count);
        S.overflow = true;
        std::printf("\n\a***********************************************\n");
        std::printf("\aOut of memory - Move or delete existing messages then overwrite\n");
        std::printf("Additional messages will appear after the overwrite!\n");
        std::printf("\a***********************************************\n");
    }
};

// Scans from `from`; in digest mode the new parts go after the current one.
void scan_from(int64_t from, bool digest) {
    struct stat st;
    if (!stat_box(&st))
        cmd_abort("can't stat mailbox\r\n");
    // With a recorded offset of 9000 and a file now 4000 bytes long, for example, the records are
    // dropped and the scan starts again at 0.
    if (!digest && from > st.st_size) {
        // Cut short behind our back: the records no longer describe it.
        S.recs.clear();
        S.hdr.count = S.hdr.current = S.hdr.mark = S.hdr.offset = 0;
        from = 0;
    }
    Mapping map(S.box_fd, static_cast<size_t>(st.st_size));
    ScanOptions opt = scan_options();
    opt.digest = digest;
    LoadEvents ev;
    ev.digest = digest;
    ScanOutcome o = scan_mailbox(map.view(), from, opt, ev);
    // Inserted parts renumber the messages behind them, so the whole index is rewritten instead of
    // single records.
    if (digest) {
        binwrite();
        return;
    }
    if (o.partial && !o.stopped)
        std::printf("(partial message ignored) ");
    // Uses the stat taken before the scan, so mail that arrives while it runs still shows up as a
    // change at the next check.
    note_seen(st);
    total_line();
    // The header follows the records binupdate wrote during the scan, because its count and offset
    // describe them.
    if (!S.readonly && S.idx) {
        binheader();
        std::fflush(S.idx);
    }
}

// Compares the base name only, against the configured name or, when that is null or empty, the
// login name. The directory plays no part.
bool is_main_mailbox(const std::string &path) {
    const char *name = (mmbxname && *mmbxname) ? mmbxname : S.login.c_str();
    return base_of(path) == name;
}

// Reads the index found beside the mailbox; exits on a damaged one.
void read_index(FILE *fp, const struct stat &box_st) {
    if (S.opt.bprint)
        std::printf("Loading binary box %s ", S.index.c_str());
    std::string file;
    if (!read_all(fp, &file))
        corrupt();
    IndexImage img;
    int32_t version = 0;
    IndexError e = index_read(file, box_st.st_size, &img, &version);
    if (e == IndexError::Version)
        version_error(version);
    if (e != IndexError::None)
        corrupt();
    // The recorded offset must stand just past a suffix line.
    const std::string suffix = mmbxsuff;
    // With an offset of 500 and a suffix 5 bytes long, bytes 495 to 499 must equal the suffix. An
    // offset shorter than the suffix, a short read or a mismatch means the index doesn't fit this
    // mailbox. Offset 0 has nothing before it to check.
    if (img.header.offset > 0) {
        std::string line(suffix.size(), '\0');
        off_t at = img.header.offset - static_cast<off_t>(suffix.size());
        if (at < 0 ||
            pread(S.box_fd, &line[0], line.size(), at) != static_cast<ssize_t>(line.size()) ||
            line != suffix)
            corrupt();
    }
    S.hdr = img.header;
    S.recs = img.records;
    if (S.opt.bprint && S.opt.bdots)
        for (size_t i = 0; i < S.recs.size(); i++)
            std::putchar('.');
    if (S.opt.bprint)
        std::printf(" - Done\r\n");
    // The overflow state isn't stored by itself; it is derived from the F_REST flag on the
    // records.
    S.overflow = false;
    for (const Record &r : S.recs)
        if (r.flags & F_REST)
            S.overflow = true;
    // Only sets a flag, since the index isn't locked yet. mbox_load does the rewrite once it holds
    // the lock.
    if (img.old_format) {
        std::printf("Rebuilding binary box\r\n");
        S.hdr.mark = 0;
        S.rebuild = true;
    }
}

// Neither failure here is fatal: without write access or the lock the session goes on in read-only
// mode, where binupdate, binheader and binwrite return at once.
void open_index_locked() {
    if (S.readonly)
        return;
    if (access(S.index.c_str(), W_OK) != 0) {
        std::printf("Can't write %s - READONLY mode\n", S.index.c_str());
        S.readonly = true;
        return;
    }
    S.idx = lk_fopen(S.index.c_str(), "r+", nullptr, nullptr, 0);
    if (!S.idx) {
        std::printf("%s busy - READONLY mode\n", S.index.c_str());
        S.readonly = true;
    }
}

} // namespace

// Messages count from 1, so callers must have current between 1 and the record count; 0 means
// there is no current message. The reference goes stale when records are inserted or cleared.
Record &cur() {
    return S.recs[static_cast<size_t>(S.hdr.current - 1)];
}

ScanOptions scan_options() {
    ScanOptions o;
    o.prefix = mmbxpref;
    o.suffix = mmbxsuff;
    o.login = S.login;
    o.ctrlfil = S.opt.ctrlfil;
    o.now = time(nullptr);
    return o;
}

void release_index() {
    if (S.idx)
        lk_fclose(S.idx, S.index.c_str(), nullptr, nullptr);
    S.idx = nullptr;
}

// True when the path now leads to another inode or device, when size or time differ from what
// note_seen stored, or when the file is shorter than the part already indexed. A path that can't
// be examined counts as unchanged, so the session keeps what it has.
bool mailbox_changed() {
    struct stat st;
    if (stat(S.mailbox.c_str(), &st) != 0)
        return false;
    struct stat open_st;
    bool replaced =
        stat_box(&open_st) && (open_st.st_ino != st.st_ino || open_st.st_dev != st.st_dev);
    return replaced || st.st_size != S.seen_size || st.st_mtim.tv_sec != S.seen_mtime.tv_sec ||
           st.st_mtim.tv_nsec != S.seen_mtime.tv_nsec || st.st_size < S.hdr.offset;
}

// Mode 2 continues after the last indexed message, mode 3 splits the current message as a digest,
// and other values load S.mailbox from the start, discarding the session's records. Problems with
// the mailbox file itself end a full load by throwing Abort.
void mbox_load(int mode) {
    if (mode == 2) {
        // A mailbox replaced behind us is read again from the new file.
        int fd = open(S.mailbox.c_str(), O_RDONLY);
        if (fd >= 0) {
            close(S.box_fd);
            S.box_fd = fd;
        }
        scan_from(S.hdr.offset, false);
        return;
    }
    if (mode == 3) {
        scan_from(cur().start, true);
        return;
    }
    if (S.box_fd >= 0)
        close(S.box_fd);
    S.box_fd = open(S.mailbox.c_str(), O_RDONLY);
    if (S.box_fd < 0) {
        std::printf("can't open '%s'\r\n", S.mailbox.c_str());
        throw Abort();
    }
    release_index();
    // Stays false until the setup below is finished, so mbox_check does nothing if an Abort leaves
    // the load halfway.
    S.loaded = false;
    S.readonly = false;
    S.overflow = false;
    S.hdr = IndexHeader();
    S.recs.clear();
    struct stat st;
    fstat(S.box_fd, &st);
    if (st.st_size == 0 && S.opt.quickexit && S_ISREG(st.st_mode)) {
        std::printf("%s is empty!\n", S.mailbox.c_str());
        cookedmode();
        std::fflush(stdout);
        mbox_exit(0);
    }
    if (!S_ISREG(st.st_mode)) {
        std::printf("File is not a regular file.\r\n");
        throw Abort();
    }
    // The index header keeps its offset in 32 bits, so positions past INT32_MAX could not be
    // stored.
    if (st.st_size > INT32_MAX) {
        std::printf("%s is too large for the index (2 GB at most)\r\n", S.mailbox.c_str());
        throw Abort();
    }
    if (access(S.mailbox.c_str(), W_OK) != 0) {
        std::printf(" Unable to write %s - READONLY mode\r\n", S.mailbox.c_str());
        S.readonly = true;
    }
    if (is_main_mailbox(S.mailbox))
        S.move_flag = true;
    S.index = index_name(S.mailbox);
    int64_t from = 0;
    FILE *fp = std::fopen(S.index.c_str(), "r");
    if (fp) {
        hold_signals(true);
        read_index(fp, st);
        std::fclose(fp);
        hold_signals(false);
        from = S.hdr.offset;
        open_index_locked();
        if (!S.readonly && S.idx && S.rebuild) {
            S.rebuild = false;
            binwrite();
        }
    } else {
        std::printf("Reading %s ", S.mailbox.c_str());
        if (!S.readonly) {
            // Created here because the locked open uses "r+", which needs an existing file. O_EXCL
            // keeps an index made by another process in the meantime from being touched; EEXIST is
            // therefore no error, and the lock decides who may write.
            int fd = open(S.index.c_str(), O_WRONLY | O_CREAT | O_EXCL, mmbxprot);
            if (fd < 0 && errno != EEXIST) {
                std::printf("Unable to create %s - READONLY mode\r\n", S.index.c_str());
                S.readonly = true;
            } else if (fd >= 0) {
                close(fd);
            }
        }
        open_index_locked();
    }
    S.loaded = true;
    scan_from(from, false);
}

void mbox_check() {
    if (!S.loaded || !mailbox_changed())
        return;
    std::printf("Reading new messages ");
    mbox_load(2);
}

// The digest is marked deleted before the load, so the index written at the end of the digest scan
// holds the mark as well. Afterwards the current message is the last part inserted.
void mbox_undigest() {
    cur().flags = (cur().flags | F_DELETED) & ~F_KEEP;
    mbox_load(3);
}

void binupdate(int n) {
    if (S.readonly)
        return;
    if (n < 1 || n > kMaxMessages) {
        std::printf("binupdate(%d): out of range\n", n);
        return;
    }
    if (!S.idx) {
        std::printf("binupdate: opening binary box\n");
        S.idx = lk_fopen(S.index.c_str(), "r+", nullptr, nullptr, 0);
        if (!S.idx) {
            std::printf("binupdate: unable to open binary box");
            return;
        }
    }
    unsigned char rec[kRecordSize];
    encode_record(S.recs[static_cast<size_t>(n - 1)], rec);
    // Record n sits behind the header and n - 1 fixed-size records: message 1 directly after the
    // header, message 3 two record sizes further on.
    if (std::fseek(S.idx, static_cast<long>(kHeaderSize + kRecordSize * (n - 1)), SEEK_SET) != 0) {
        std::printf("binupdate: fseek error\n");
        return;
    }
    std::fwrite(rec, 1, kRecordSize, S.idx);
}

void binheader() {
    if (S.readonly || !S.idx)
        return;
    S.hdr.version = kIndexVersion;
    unsigned char h[kHeaderSize];
    encode_header(S.hdr, h);
    if (std::fseek(S.idx, 0, SEEK_SET) == 0)
        std::fwrite(h, 1, kHeaderSize, S.idx);
}

void binwrite() {
    if (S.readonly)
        return;
    // An empty mailbox keeps no index, so the lock is dropped and the file removed.
    if (S.hdr.count == 0) {
        release_index();
        unlink(S.index.c_str());
        return;
    }
    hold_signals(true);
    // Placed in the index's own directory because rename can't cross file systems.
    std::string tmpl = dir_of(S.index) + "/tobrintmp.XXXXXX";
    int fd = mkstemp(&tmpl[0]);
    if (fd < 0) {
        hold_signals(false);
        cmd_abort("Unable to create temporary file\r\n");
    }
    fchmod(fd, static_cast<mode_t>(mmbxprot));
    // The new index is locked before its name is taken, so no second
    // reader can take it between the rename and our lock.
    FILE *fp = lk_fopen(tmpl.c_str(), "r+", nullptr, nullptr, 0);
    close(fd);
    if (!fp) {
        unlink(tmpl.c_str());
        hold_signals(false);
        cmd_abort("can't fdopen temp file\n");
    }
    if (S.opt.bprint)
        std::printf("Writing binary file:");
    IndexHeader h = S.hdr;
    h.version = kIndexVersion;
    std::string img = index_image(h, S.recs);
    // Data is flushed and synced before the rename, so the index name never passes to a file whose
    // contents failed to reach the disk.
    bool ok = std::fwrite(img.data(), 1, img.size(), fp) == img.size() && std::fflush(fp) == 0 &&
              fsync(fileno(fp)) == 0;
    if (S.opt.bprint && S.opt.bdots)
        for (int i = 0; i < S.hdr.count; i++)
            std::putchar('.');
    if (!ok || rename(tmpl.c_str(), S.index.c_str()) != 0) {
        std::fclose(fp);
        std::printf("can't rename temporary file '%s' to be '%s'.\r\n", tmpl.c_str(),
                    S.index.c_str());
        hold_signals(false);
        cmd_abort("The temporary file still exists.\r\n");
    }
    // The old index is let go only after the new one has its name. S.idx then takes over the
    // locked stream, which later binupdate calls write to.
    release_index();
    S.idx = fp;
    if (S.opt.bprint)
        std::printf(" done\r\n");
    hold_signals(false);
}

// pread takes its own position, so the descriptor's offset doesn't matter. A message of 1200 bytes
// goes out as 512, 512 and 176; fewer bytes than asked for is treated as an error, and signals are
// looked at between blocks.
void text_copy(FILE *fp) {
    const Record &r = cur();
    char buf[512];
    off_t at = r.start;
    int32_t left = r.length;
    while (left > 0) {
        size_t want = std::min<size_t>(sizeof buf, static_cast<size_t>(left));
        ssize_t n = pread(S.box_fd, buf, want, at);
        if (n != static_cast<ssize_t>(want))
            cmd_abort("error reading\r\n");
        if (std::fwrite(buf, 1, want, fp) != want)
            write_failed();
        check_signals();
        at += n;
        left -= static_cast<int32_t>(n);
    }
}

std::string message_text(const Record &r) {
    std::string text(static_cast<size_t>(r.length), '\0');
    ssize_t n = r.length ? pread(S.box_fd, &text[0], text.size(), r.start) : 0;
    if (n != static_cast<ssize_t>(text.size()))
        cmd_abort("error reading\r\n");
    return text;
}

// A leading newline means no headers, so the body starts at 1. Otherwise it starts after the first
// blank line: in "To: a\n\nhi\n" that is found at 5, and copying begins at 7. Without a blank line
// nothing is written.
void body_copy(FILE *fp) {
    std::string text = message_text(cur());
    size_t blank = text.find("\n\n");
    size_t from =
        text.compare(0, 1, "\n") == 0 ? 1 : (blank == std::string::npos ? text.size() : blank + 2);
    if (std::fwrite(text.data() + from, 1, text.size() - from, fp) != text.size() - from)
        write_failed();
}

// Puts the configured prefix and suffix around the text, so the output is framed as a mailbox
// message. F_PUT is set after the last write and changes only the record in memory.
void putmsg(FILE *fp) {
    const std::string p = mmbxpref, s = mmbxsuff;
    if (std::fwrite(p.data(), 1, p.size(), fp) != p.size())
        write_failed();
    text_copy(fp);
    if (std::fwrite(s.data(), 1, s.size(), fp) != s.size())
        write_failed();
    cur().flags |= F_PUT;
}

// Leaves h untouched when the mailbox can't be examined. The mapping lasts only for this call.
void hdr_fetch_current(unsigned want, Headers *h) {
    struct stat st;
    if (!stat_box(&st))
        return;
    Mapping map(S.box_fd, static_cast<size_t>(st.st_size));
    hdr_fetch(map.view(), cur().start, cur().length, want, scan_options(), h);
}

// Closes the index through the lock routine before exit, which the process ending by itself would
// not do.
void mbox_exit(int status) {
    release_index();
    std::fflush(stdout);
    std::exit(status);
}
