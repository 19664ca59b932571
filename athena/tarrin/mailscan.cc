/*
 * Reads a mail spool through a Source and turns it into summary lines or the text of one message,
 * and judges from the spool's status what a rescan should do. scan and read_message go forward
 * only, from the source's current position, so each pass needs a source set at the start. Both
 * read headers up to an empty line and use Content-Length to get past the body. A "From " line met
 * while looking for the end of a body is already consumed, so what it holds is carried into the
 * next message.
 */
#include "mailscan.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace tarrin {

// ---- sources ----

bool MemorySource::line(std::string* out) {
    out->clear();
    if (pos_ >= size_) return false;
    const void* nl = std::memchr(data_ + pos_, '\n', size_ - pos_);
    // The newline counts as part of the line; a last line without one runs to the end of the data.
    size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - data_) + 1 : size_;
    out->assign(data_ + pos_, end - pos_);
    pos_ = end;
    return true;
}

bool MemorySource::bytes(size_t n, std::string* out) {
    if (pos_ >= size_) return false;
    size_t k = std::min(n, size_ - pos_);
    out->append(data_ + pos_, k);
    pos_ += k;
    return true;
}

// Comparing n with what is left, instead of adding first, keeps a huge n from wrapping the sum.
// pos_ never passes size_, so the subtraction cannot wrap either.
void MemorySource::skip(size_t n) { pos_ = n > size_ - pos_ ? size_ : pos_ + n; }

void MemorySource::skip_newline() {
    if (pos_ < size_ && data_[pos_] == '\n') ++pos_;
}

void FileSource::skip_newline() {
    int c = std::fgetc(f_);
    if (c != '\n' && c != EOF) std::ungetc(c, f_);
}

bool FileSource::line(std::string* out) {
    out->clear();
    char buf[4096];
    // fgets returns at most 4095 characters at a time, so a longer line is joined from pieces
    // until its newline or the end of the file.
    while (std::fgets(buf, sizeof buf, f_)) {
        out->append(buf);
        if (!out->empty() && out->back() == '\n') break;
    }
    return !out->empty();
}

bool FileSource::bytes(size_t n, std::string* out) {
    char buf[8192];
    bool any = false;
    while (n > 0) {
        size_t got = std::fread(buf, 1, std::min(n, sizeof buf), f_);
        if (got == 0) break;
        out->append(buf, got);
        n -= got;
        any = true;
    }
    return any;
}

void FileSource::skip(size_t n) {
    // Seek in steps a long fits; a length past the end just reaches it.
    while (n > 0) {
        long step = n > static_cast<size_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(n);
        if (std::fseek(f_, step, SEEK_CUR) != 0) break;
        n -= static_cast<size_t>(step);
    }
}

// ---- header fields ----

namespace {

bool starts(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

bool empty_line(const std::string& s) { return s.empty() || s == "\n"; }

std::string chomp(std::string s) {
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// The word at pos up to a blank, tab or newline, at most max characters.
std::string word_at(const std::string& s, size_t pos, size_t max) {
    size_t end = pos;
    while (end < s.size() && !blank(s[end]) && s[end] != '\n' && end - pos < max) ++end;
    return s.substr(pos, end - pos);
}

// The subject text of `s` from pos: leading blanks, tabs and newlines
// dropped, at most kSubject characters, without its newline.
std::string subject_at(const std::string& s, size_t pos) {
    while (pos < s.size() && (blank(s[pos]) || s[pos] == '\n')) ++pos;
    std::string out = chomp(s.substr(pos, kSubject));
    return out;
}

}  // namespace

std::string sender_of_from_line(const std::string& line) {
    // The line must be at least as long as "From ", since word_at throws on a start past the end
    // of the string.
    size_t p = 5;
    while (p < line.size() && blank(line[p])) ++p;
    return word_at(line, p, kSenderFrom);
}

std::string sender_of_colon_line(const std::string& line) {
    // An address in angle brackets wins over the other text: "From: Desk <ops>" gives "ops".
    size_t lt = line.find('<');
    if (lt != std::string::npos) {
        size_t end = lt + 1;
        while (end < line.size() && line[end] != '>' && line[end] != '\n' &&
               end - (lt + 1) < kSenderColon)
            ++end;
        return line.substr(lt + 1, end - (lt + 1));
    }
    size_t p = 5;
    while (p < line.size() && blank(line[p])) ++p;
    if (p < line.size() && line[p] == '(') {
        if (p + 1 < line.size() && line[p + 1] == ')') return "";
        // A leading parenthesised comment is skipped with its nesting counted. In "From: (a (b) c)
        // ops" the depth goes 1, 2, 1, 0 and the word after it, "ops", is the sender. An unclosed
        // comment runs to the end and gives an empty sender.
        int depth = 0;
        for (; p < line.size(); ++p) {
            if (line[p] == '(') ++depth;
            if (line[p] == ')' && --depth == 0) break;
        }
        if (p < line.size()) ++p;
        while (p < line.size() && blank(line[p])) ++p;
    }
    return word_at(line, p, kSenderColon);
}

long long content_length(const std::string& line) {
    const char* p = line.c_str() + std::strlen("Content-Length:");
    while (blank(*p)) ++p;
    if (!*p) return -1;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(p, &end, 10);
    // No digits or a negative value gives -1, while text after the number is ignored, so "12x"
    // counts as 12.
    if (end == p || v < 0) return -1;
    if (errno == ERANGE) return LLONG_MAX;  // longer than any file: runs to the end
    return v;
}

// ---- the summary list ----

std::vector<std::string> scan(Source& src) {
    std::vector<std::string> out;
    std::string line, carried;
    bool eof = false;
    while (!eof && out.size() < kMaxMessages) {
        // The "From " line of this message may have been read at the end of the previous body, so
        // its sender is the starting value. Sender lines found below replace it, the last one
        // winning.
        std::string sender = carried, subject;
        long long length = -1;
        bool any = false;
        for (;;) {
            if (!src.line(&line)) {
                eof = true;
                break;
            }
            any = true;
            // A line starting with a tab continues the header above it and is not matched against
            // the names.
            if (line[0] == '\t') continue;
            if (empty_line(line)) break;
            if (starts(line, "From "))
                sender = sender_of_from_line(line);
            else if (starts(line, "From:"))
                sender = sender_of_colon_line(line);
            else if (starts(line, "Subject:"))
                subject = subject_at(line, 8);
            else if (starts(line, "Content-Length:"))
                length = content_length(line);
        }
        carried.clear();
        // Without a length the body is not passed over here. The next rounds read its paragraphs
        // as if they were headers, and a block is listed only if it yields a sender.
        if (length >= 0 && !eof) {
            while (src.line(&line)) {
                // While counted bytes remain, a "From " line is body text. With length 10, "From
                // me\n" leaves 2 and "ok\n" leaves -1, and only from then on does a "From " line
                // start a new message.
                if (length > 0) {
                    length -= static_cast<long long>(line.size());
                } else if (starts(line, "From ")) {
                    carried = sender_of_from_line(line);
                    break;
                }
                // Without a Subject header, the first body line that is not blank stands in for
                // it.
                if (subject.empty()) subject = subject_at(line, 0);
            }
        }
        // A block cut short by the end of the file still names its message.
        if (!sender.empty() && any) out.push_back(sender + " << " + subject);
    }
    return out;
}

// ---- the header filter ----

HeaderFilter make_filter(const char* leave, const char* strip) {
    HeaderFilter f;
    // A non-null leave list decides the mode even when it is empty, and then no header is kept.
    // With both lists null, the empty strip list keeps every header.
    f.keep = leave != nullptr;
    const char* src = leave ? leave : strip;
    if (!src) return f;
    std::string word;
    for (const char* p = src;; ++p) {
        // The terminator counts as a separator too, so the last word is stored before the loop
        // ends. "From, Subject" gives "from" and "subject"; the empty word between comma and blank
        // is dropped.
        if (*p == '\0' || *p == ' ' || *p == ',' || *p == '\t' || *p == '\n') {
            if (!word.empty()) f.words.push_back(word);
            word.clear();
            if (*p == '\0') break;
        } else {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        }
    }
    return f;
}

bool header_wanted(const HeaderFilter& f, const std::string& line) {
    bool match = false;
    for (const std::string& w : f.words) {
        // The colon must follow the word directly, so "to" matches "To:" but not "Topic:". A "From
        // " line matches no word, so a keep list drops it and a strip list leaves it in. The size
        // test comes first to keep the index in range.
        if (line.size() <= w.size() || line[w.size()] != ':') continue;
        size_t i = 0;
        while (i < w.size() &&
               std::tolower(static_cast<unsigned char>(line[i])) == static_cast<unsigned char>(w[i]))
            ++i;
        if (i == w.size()) {
            match = true;
            break;
        }
    }
    return f.keep ? match : !match;
}

// ---- one message for the view ----

namespace {

// The view's text; once a piece does not fit, "..." ends it for good.
struct ViewText {
    std::string text;
    bool full = false;
    void add(const std::string& piece) {
        if (full) return;
        if (text.size() + piece.size() + 3 >= kViewMax) {
            // Accepted text never exceeds 32763 characters, which leaves room for the dots and a
            // terminator. With 32000 held and a piece of 1000, 763 characters are added and then
            // the dots, 32766 in all.
            text += piece.substr(0, kViewMax - 1 - 3 - text.size());
            text += "...";
            full = true;
            return;
        }
        text += piece;
    }
};

}  // namespace

MessageText read_message(Source& src, const HeaderFilter& f, int index, int listed) {
    MessageText m;
    std::string line, carried;
    // Each round consumes one whole message; those before index are walked with the same rules but
    // not copied.
    for (int k = 0;; ++k) {
        bool copying = k == index;
        ViewText view;
        // A carried "From " line counts as read, so a message made of that line alone is still
        // found.
        bool any = !carried.empty();
        if (copying && any && header_wanted(f, carried)) view.add(carried);
        long long length = -1;
        while (src.line(&line)) {
            any = true;
            if (empty_line(line)) {
                if (copying) view.add(line);
                break;
            }
            if (starts(line, "Content-Length:")) {
                long long v = content_length(line);
                // A header without a valid number counts as length 0, which leaves -1 to mean that
                // there was no such header.
                length = v < 0 ? 0 : v;
            }
            if (copying && header_wanted(f, line)) view.add(line);
        }
        // Nothing was read, so the source is at its end: in the first round the spool is empty,
        // later it holds too few messages.
        if (!any) {
            m.title = "Error";
            char buf[64];
            std::snprintf(buf, sizeof buf, "Could not find message %d", index + 1);
            m.text = k == 0 ? "No messages" : buf;
            return m;
        }
        // Cleared before the body is read, or the same "From " line would be put in front of the
        // next message too.
        carried.clear();
        if (length >= 0) {
            if (copying) {
                std::string body;
                // Never more than the view holds, whatever the header claims.
                size_t n = length < static_cast<long long>(kViewMax) ? static_cast<size_t>(length)
                                                                      : kViewMax;
                // A body cut to kViewMax bytes is still too long for the view, so add ends it with
                // the dots.
                src.bytes(n, &body);
                view.add(body);
            } else {
                // The body and the blank line that parts it from the next
                // "From " line, which must not lose its first byte.
                src.skip(static_cast<size_t>(length));
                src.skip_newline();
            }
        } else {
            while (src.line(&line)) {
                if (starts(line, "From ")) {
                    carried = line;
                    break;
                }
                if (copying) view.add(line);
            }
        }
        if (copying) {
            m.found = true;
            m.text = view.text;
            char buf[64];
            std::snprintf(buf, sizeof buf, "Message %d (of %d)", index + 1, listed);
            m.title = buf;
            return m;
        }
    }
}

// ---- rescans ----

RescanDecision decide(Watch* w, const StatusSeen& st) {
    RescanDecision d;
    if (!st.ok) {
        // An mtime of 0 means no status is on record. The first failure after a good status
        // reports Empty, and further failures report Skip.
        if (w->mtime == 0) return d;
        w->mtime = 0;
        d.what = Rescan::Empty;
        return d;
    }
    // This affects only new_mail; a spool with content is read either way. Going from mtime 100
    // and size 500 to 120 and 700 is new mail, while going to 120 and 300 is a read without it.
    bool changed = st.mtime != w->mtime || st.atime < w->mtime;
    if (st.size != 0) {
        d.new_mail = changed && st.size > w->size;
        d.what = Rescan::Read;
    } else {
        d.what = Rescan::Empty;
    }
    // Recorded last, because the tests above compare against the previous values.
    w->mtime = st.mtime;
    w->size = st.size;
    return d;
}

std::string icon_label(const std::string& label, int count) {
    std::string out;
    for (size_t i = 0; i < label.size(); ++i) {
        // Only the exact pair "%d" is replaced: "%d new" with 3 gives "3 new", and any other
        // percent sign is copied as it is.
        if (label[i] == '%' && i + 1 < label.size() && label[i + 1] == 'd') {
            out += std::to_string(count);
            ++i;
        } else {
            out += label[i];
        }
    }
    return out;
}

}  // namespace tarrin
