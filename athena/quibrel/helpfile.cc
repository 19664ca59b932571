/*
 * Turns the bytes of a help file into a HelpTable and back, and finds such a file on disk.
 * HelpFileFind yields an open stream, read_stream its bytes, and parse_help walks those with a
 * Reader whose position only moves forward. format_help writes the same layout. Ids must be
 * exactly kIdLength bytes, because the title follows them with no separator; the two id makers
 * below keep to that.
 */
#include "helpfile.h"

#include <cctype>
#include <cstring>

namespace quibrel {

namespace {

// Reads bytes off the front of a file image; every read checks the end.
struct Reader {
    std::string_view s;
    size_t pos = 0;

    bool take(size_t n, std::string* out) {
        // pos never passes s.size(), so this subtraction cannot wrap, whereas pos + n could for a
        // huge n.
        if (s.size() - pos < n) return false;
        out->assign(s.substr(pos, n));
        pos += n;
        return true;
    }
    bool skip_one() {
        if (pos >= s.size()) return false;
        ++pos;
        return true;
    }
    // A decimal number as scanf's %d reads it: blanks, a sign, digits.
    // Values beyond any file's size saturate instead of overflowing.
    bool number(long long* v) {
        while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
        bool neg = false;
        if (pos < s.size() && (s[pos] == '-' || s[pos] == '+')) neg = s[pos++] == '-';
        size_t start = pos;
        long long n = 0;
        while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
            // From 2^40 on, further digits are consumed but not added, so n stays below about
            // 1.1e13.
            if (n < (1LL << 40)) n = n * 10 + (s[pos] - '0');
            ++pos;
        }
        if (pos == start) return false;
        *v = neg ? -n : n;
        return true;
    }
    // A line without its newline; false when no newline ends it in time.
    bool line(size_t max, std::string* out) {
        size_t nl = s.find('\n', pos);
        if (nl == std::string_view::npos || nl - pos > max) return false;
        out->assign(s.substr(pos, nl - pos));
        pos = nl + 1;
        return true;
    }
};

}  // namespace

// On failure `out` keeps its old count, but records read before the bad one are already
// overwritten.
bool parse_help(std::string_view bytes, HelpTable* out) {
    Reader r{bytes};
    long long count;
    // skip_one drops just the byte that ends the number line.
    if (!r.number(&count) || count < 0 || count > kMaxTopics || !r.skip_one()) return false;
    for (int i = 0; i < count; ++i) {
        Topic& t = out->topics[i];
        long long len;
        // Dropping a single byte after the length keeps blanks or newlines that begin the text. A
        // length past the end fails in take.
        if (!r.take(kIdLength, &t.id) || !r.line(kMaxTitle, &t.title) || !r.number(&len) ||
            len < 0 || !r.skip_one() || !r.take(static_cast<size_t>(len), &t.text))
            return false;
        t.text_length = static_cast<int>(len);
    }
    out->count = static_cast<int>(count);
    return true;
}

std::string format_help(const HelpTable& t) {
    std::string out = std::to_string(t.count) + "\n";
    for (int i = 0; i < t.count; ++i) {
        const Topic& p = t.topics[i];
        out += p.id;
        out += p.title;
        out += '\n';
        out += std::to_string(p.text.size());
        out += '\n';
        out += p.text;
    }
    return out;
}

int TopicLookup(const HelpTable& t, std::string_view id) {
    for (int i = 0; i < t.count; ++i)
        if (t.topics[i].id == id) return i;
    return -1;
}

std::string NewTopicId(std::time_t when) {
    struct tm tm;
    localtime_r(&when, &tm);
    char buf[32];
    // 26 May 2003, 14:07:09 gives "052603%140709": six digits, '%', six digits, so 13 bytes.
    std::snprintf(buf, sizeof buf, "%02d%02d%02d%%%02d%02d%02d", tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_year % 100, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string NewTopicId() { return NewTopicId(std::time(nullptr)); }

std::string typed_topic_id(std::string_view typed) {
    std::string id(typed.substr(0, kIdLength));
    // "abc" gets ten blanks; a longer entry was already cut by substr.
    id.resize(kIdLength, ' ');
    return id;
}

HelpStream HelpFileFind(const char* search_path, const std::string& name, const std::string& cwd,
                        std::string* dir) {
    std::string file = name.find(".hlp") != std::string::npos ? name : name + ".hlp";
    dir->clear();
    if (HelpStream f{std::fopen(file.c_str(), "r")}) {
        *dir = cwd;
        return f;
    }
    std::string path = search_path ? search_path : ".";
    size_t start = 0;
    for (;;) {
        size_t colon = path.find(':', start);
        // "/a::/b" yields "/a", "" and "/b"; the empty one makes the name "/" + file.
        std::string elem = path.substr(start, colon == std::string::npos ? colon : colon - start);
        std::string full = elem + "/" + file;
        if (HelpStream f{std::fopen(full.c_str(), "r")}) {
            *dir = elem;
            return f;
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return nullptr;
}

std::string read_stream(std::FILE* f) {
    std::string out;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    return out;
}

}  // namespace quibrel
