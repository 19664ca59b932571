/*
 * Finds a "file:entry" key in the help files and then hands out the entry's text line by line.
 * help_lookup_arg opens the file, or reuses the open one, and leaves the read position just after
 * the entry's heading; help_lookup_text goes on from there, so it must follow a successful lookup.
 * The extern "C" functions do the same over one process-wide lookup and return pointers into two
 * static strings.
 */
#include "helpfile.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

extern int _xv_use_locale;  // the toolkit layer's flag

HelpLookup::~HelpLookup() {
    if (file) fclose(file);
}

namespace {

constexpr size_t kKeyMax = 63;    // of a help key, the rest is ignored
constexpr size_t kPieceMax = 127;  // a line is read this much at a time
constexpr size_t kMoreMax = 127;

// One line whole, whatever its length; false at the end of the file.
bool read_line(FILE* f, std::string* line) {
    line->clear();
    int c;
    while ((c = getc(f)) != EOF) {
        line->push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !line->empty();
}

}  // namespace

FILE* help_lookup_find(const HelpLookup& h, const std::string& name) {
    const char* env = getenv("HELPPATH");
    std::string path = env ? env : "/usr/lib/help";
    size_t at = 0;
    for (;;) {
        size_t colon = path.find(':', at);
        std::string dir = path.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        if (h.use_locale) {
            const char* loc = setlocale(LC_MESSAGES, nullptr);
            std::string p = dir + "/" + (loc ? loc : "C") + "/help/" + name;
            if (FILE* f = fopen(p.c_str(), "r")) return f;
        }
        if (FILE* f = fopen((dir + "/" + name).c_str(), "r")) return f;
        if (colon == std::string::npos) return nullptr;
        at = colon + 1;
    }
}

int help_lookup_arg(HelpLookup* h, const std::string& whole_key) {
    // The cut comes before the split, so a colon beyond the 63rd character is not seen and the key
    // is refused.
    std::string key = whole_key.substr(0, kKeyMax);
    // The first colon splits the key. "f:x:y" asks for entry "x:y", which no heading can match
    // because a heading's name stops at its own colon.
    size_t colon = key.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == key.size()) return 1;
    std::string file = key.substr(0, colon), entry = key.substr(colon + 1);
    // A file part is a name, never a path: no other folder's texts or commands.
    if (file.find('/') != std::string::npos) return 1;
    // The open file is kept while keys name the same one. A failed open leaves no file and an
    // empty name, so the next key searches the path again.
    if (file != h->file_name || !h->file) {
        if (h->file) fclose(h->file);
        h->file = help_lookup_find(*h, file + ".info");
        h->file_name = h->file ? file : "";
        if (!h->file) return 1;
    }
    // Each search starts at the top, so keys may come in any order and the first of two equal
    // headings wins.
    rewind(h->file);
    std::string line;
    while (read_line(h->file, &line)) {
        // What a line holds past its first piece never starts an entry.
        std::string head = line.substr(0, kPieceMax);
        if (head[0] != ':') continue;
        // The search starts past the leading colon: ":open:xterm" gives end = 5 and the name
        // "open".
        size_t end = head.find_first_of(":\n", 1);
        std::string name = head.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        if (name != entry) continue;
        h->more.clear();
        if (end != std::string::npos && head[end] == ':') {
            // The argument is taken from the whole line, not the 127-character piece, and then has
            // its own limit.
            std::string rest = line.substr(end + 1);
            if (!rest.empty() && rest.back() == '\n') rest.pop_back();
            h->more = rest.substr(0, kMoreMax);
        }
        return 0;
    }
    return 1;
}

bool help_lookup_text(HelpLookup* h, std::string* line) {
    if (!h->file || !read_line(h->file, line)) return false;
    // The line that ends the entry is already consumed here, so callers stop at the first false.
    if ((*line)[0] == ':' || (*line)[0] == '#') return false;
    return true;
}

namespace {
HelpLookup& process_lookup() {
    static HelpLookup h;
    // The flag is copied on every call, so a change of it takes effect at the next file search.
    h.use_locale = _xv_use_locale != 0;
    return h;
}
std::string g_more, g_text;
}  // namespace

extern "C" FILE* help_find_file(const char* name) {
    return name ? help_lookup_find(process_lookup(), name) : nullptr;
}

extern "C" int help_get_arg(const char* key, char** more) {
    if (!key) return 1;
    HelpLookup& h = process_lookup();
    int r = help_lookup_arg(&h, key);
    // The caller gets a pointer into g_more, good until the next help_get_arg. On a miss h.more
    // may still hold an earlier entry's argument, hence the test of r.
    g_more = h.more;
    if (more) *more = r == 0 && !g_more.empty() ? &g_more[0] : nullptr;
    return r;
}

extern "C" char* help_get_text(void) {
    return help_lookup_text(&process_lookup(), &g_text) ? &g_text[0] : nullptr;
}
