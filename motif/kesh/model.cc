/*
 * Holds an X resource file as one record per physical line and turns those records into a
 * filtered, sortable list and back into a file. Text enters through read or add, where classify
 * gives each resource line a type from built-in name rules, then loaded rules, then the look of
 * its value. Load the type rules before reading, since records already in the model are not
 * classified again. Two numbers carry the state: line keeps the file order and is what write sorts
 * by, while list_pos follows the shown list and is shifted by add and remove and reassigned by
 * fill_list. Continuation records travel with their first line throughout.
 */
#include "model.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>

#include "re.h"

namespace kesh {

void RegexFree::operator()(classicre::Regex* re) const { classicre::re_free(re); }

namespace {

struct NameRule {
    const char* expr;
    int type;
};
// Tried in this order, first match wins. An expression without "$" matches anywhere in the name,
// so "fg" takes "fgColor", while "font$" needs the name to end there.
const NameRule kBuiltIn[] = {
    {"ground$", COLOR},          {"fg", COLOR},
    {"bg", COLOR},               {"font$", FONT},
    {"fontList$", FONT},         {"traversalOn$", BOOLEAN},
    {"windowManagerName$", FILE_NAME}, {"terminalEmulatorName$", FILE_NAME},
};

const struct {
    const char* word;
    int type;
} kValueWords[] = {
    {"on", BOOLEAN}, {"off", BOOLEAN}, {"true", BOOLEAN}, {"false", BOOLEAN},
    {"red", COLOR},  {"green", COLOR}, {"blue", COLOR},
};

const struct {
    const char* name;
    int code;
} kTypeNames[] = {
    {"DELETED", DELETED}, {"DONT_SHOW", DONT_SHOW}, {"MISC", MISC},
    {"COLOR", COLOR},     {"FONT", FONT},           {"BOOLEAN", BOOLEAN},
    {"FILE", FILE_NAME},  {"TRANSLATION", TRANSLATION}, {"ENUMERATED", ENUMERATED},
};

RegexPtr compile(const std::string& expr) {
    classicre::Regex* re = nullptr;
    classicre::re_compile(expr, &re);
    return RegexPtr(re);
}

// Compiled once; the built-in expressions all compile.
const std::vector<RegexPtr>& built_in() {
    // The vector is never destroyed, so it stays usable until the process ends. Its entries must
    // keep the order of kBuiltIn, because classify uses one index for both.
    static const std::vector<RegexPtr>* rules = [] {
        auto* v = new std::vector<RegexPtr>;
        for (const NameRule& r : kBuiltIn) v->push_back(compile(r.expr));
        return v;
    }();
    return *rules;
}

bool blank(char c) { return c == ' ' || c == '\t'; }
bool white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

void post(const Model& m, const char* name, const std::string& arg) {
    // Calling an empty std::function throws, so a model without a hook drops its messages here.
    if (m.message) m.message(name, arg);
}

}  // namespace

int word_compare(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) {
        // The cast keeps characters above 127 from reaching toupper as negative numbers, for which
        // it is not defined.
        int x = a.empty() ? 0 : toupper(static_cast<unsigned char>(a[0]));
        int y = b.empty() ? 0 : toupper(static_cast<unsigned char>(b[0]));
        return x - y;
    }
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        int x = toupper(static_cast<unsigned char>(a[i]));
        int y = toupper(static_cast<unsigned char>(b[i]));
        if (x != y) return x - y;
    }
    return 0;
}

bool is_resource(const std::string& text) {
    if (text.find(':') == std::string::npos) return false;
    size_t i = 0;
    while (i < text.size() && white(text[i])) ++i;
    // A comment may well contain a ':', so the first character that is not white space decides: "!
    // a: b" is no resource line.
    return i < text.size() && text[i] != '!' && text[i] != '#';
}

size_t name_start(const std::string& text) {
    size_t colon = text.find(':');
    size_t end = colon == std::string::npos ? text.size() : colon;
    size_t start = 0;
    // Stopping at the colon keeps dots in the value out of it. For "*bar.visualBell: Yes" the last
    // separator is at index 4, so the name starts at 5.
    for (size_t i = 0; i < end; ++i)
        if (text[i] == '.' || text[i] == '*') start = i + 1;
    return start;
}

std::string name_part(const std::string& text) {
    size_t start = name_start(text);
    size_t colon = text.find(':');
    return text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
}

bool value_part(const std::string& text, std::string* value) {
    size_t colon = text.find(':');
    // On this path *value is left as the caller had it.
    if (colon == std::string::npos) return false;
    size_t i = colon + 1;
    while (i < text.size() && white(text[i])) ++i;
    *value = text.substr(i);
    return true;
}

int classify(const Model& m, const std::string& text, int* enumeration) {
    *enumeration = 0;
    if (!is_resource(text)) return DONT_SHOW;
    std::string name = name_part(text);
    // Built-in rules come first, so a type file cannot override them. The expressions are searched
    // without a null check, which relies on all of them compiling.
    const std::vector<RegexPtr>& bi = built_in();
    for (size_t i = 0; i < bi.size(); ++i)
        if (classicre::re_search(bi[i].get(), name.c_str())) return kBuiltIn[i].type;
    for (const TypeRule& r : m.rules) {
        if (!r.re || !classicre::re_search(r.re.get(), name.c_str())) continue;
        if (r.type == ENUMERATED) *enumeration = r.enumeration;
        return r.type;
    }
    std::string value;
    // The result can be ignored: is_resource has already made sure there is a ':'.
    value_part(text, &value);
    while (!value.empty() && white(value.back())) value.pop_back();
    // word_compare looks only at the shorter text's length, so "green4" counts as COLOR and "T" as
    // BOOLEAN. An empty value matches none of the words.
    for (const auto& w : kValueWords)
        if (word_compare(value, w.word) == 0) return w.type;
    size_t dashes = 0;
    for (char c : value) dashes += c == '-';
    // Six or more dashes mark a full X font name, whose fields are separated by them. This must
    // precede the '.' and '/' test, which such a name could also meet.
    if (dashes > 5) return FONT;
    if (value.find_first_of("/.") != std::string::npos) return FILE_NAME;
    if (value.find_first_of("<>") != std::string::npos) return TRANSLATION;
    // The '#' must be followed by hex digits to the very end: "#1a2b" is COLOR, but "#override"
    // stops at the 'o' and falls through to MISC.
    if (!value.empty() && value[0] == '#') {
        size_t i = 1;
        while (i < value.size() && isxdigit(static_cast<unsigned char>(value[i]))) ++i;
        if (i == value.size()) return COLOR;
    }
    return MISC;
}

void read(Model& m, std::istream& in) {
    m.lines.clear();
    m.next_line = 1;
    int shown = 0;
    std::string text;
    while (std::getline(in, text)) {
        while (!text.empty() && (text.back() == '\t' || text.back() == ' '))
            text.pop_back();
        // An empty line becomes a bare comment, and is written back as "!" too.
        if (text.empty()) text = "!";
        size_t first = m.lines.size();
        ResourceLine head;
        head.line = head.head = m.next_line++;
        head.text = text;
        m.lines.push_back(head);
        std::string cur = text;
        int cont = 0;
        // Comments ending in a backslash take in the lines after them as well, since this runs
        // before is_resource is asked. A backslash on the last line of the input simply ends both
        // loops. Continuations keep their trailing blanks, unlike first lines.
        while (!cur.empty() && cur.back() == '\\' && std::getline(in, cur)) {
            ResourceLine c;
            c.line = m.next_line++;
            c.cont = ++cont;
            c.head = head.line;
            c.text = cur;
            m.lines.push_back(c);
        }
        if (!is_resource(text)) continue;
        int e = 0;
        int type = classify(m, text, &e);
        ++shown;
        // The whole logical line shares the type and list position found from its first physical
        // line, so remove can later find all its records by position.
        for (size_t i = first; i < m.lines.size(); ++i) {
            m.lines[i].type = type;
            m.lines[i].enumeration = e;
            m.lines[i].list_pos = shown;
        }
    }
}

namespace {

// A stable merge sort by `less`, which need not be a strict weak order:
// every read stays inside the two runs being merged.
template <class T, class Less>
void merge_sort(std::vector<T>& v, Less less) {
    std::vector<T> tmp(v.size());
    for (size_t width = 1; width < v.size(); width *= 2) {
        for (size_t lo = 0; lo < v.size(); lo += 2 * width) {
            // The bounds are clipped for a short tail: with 5 elements and width 2, the pass at lo
            // 4 gets mid and hi both 5 and just moves the last element across.
            size_t mid = std::min(lo + width, v.size()), hi = std::min(lo + 2 * width, v.size());
            // On a tie the element of the left run goes first, which makes the sort stable. The
            // comparisons used here can be intransitive: "A" ties with both "AB" and "AC", yet
            // those two differ.
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) tmp[k++] = less(v[j], v[i]) ? std::move(v[j++]) : std::move(v[i++]);
            while (i < mid) tmp[k++] = std::move(v[i++]);
            while (j < hi) tmp[k++] = std::move(v[j++]);
        }
        v.swap(tmp);
    }
}

void sort_by_line(Model& m) {
    merge_sort(m.lines, [](const ResourceLine& a, const ResourceLine& b) { return a.line < b.line; });
}

}  // namespace

bool write(Model& m, std::ostream& out) {
    // Line numbers never change after read or add, so this restores file order after any sorting
    // of the list. It reorders m.lines itself but leaves list_pos alone.
    sort_by_line(m);
    for (const ResourceLine& r : m.lines)
        if (r.type != DELETED) out << r.text << '\n';
    // Flushing first lets a fault in the buffered output show in the stream state that is
    // returned.
    out.flush();
    return static_cast<bool>(out);
}

bool visible(int type, unsigned mask) {
    static const unsigned bit[] = {kShowMisc, kShowColor, kShowFont, kShowBoolean,
                                   kShowFile, kShowTranslation, kShowMisc};
    // The range test comes before the table lookup, so the negative types DELETED and DONT_SHOW
    // are hidden under any mask and never index the table.
    return type >= 0 && type <= ENUMERATED && (mask & bit[type]);
}

std::vector<std::string> fill_list(Model& m, unsigned mask) {
    std::vector<std::string> items;
    int pos = 0, head_pos = 0;
    for (ResourceLine& r : m.lines) {
        // A continuation yields no item of its own but takes its first line's position, or 0 when
        // that line is hidden. This needs each first line to stand directly before its
        // continuations.
        if (r.cont != 0) {
            if (r.type >= 0) r.list_pos = head_pos;
            continue;
        }
        head_pos = 0;
        if (r.type < 0) continue;
        if (!visible(r.type, mask)) {
            r.list_pos = 0;
            continue;
        }
        r.list_pos = head_pos = ++pos;
        std::string item = r.text;
        // A line that continues is shown with an ellipsis in place of the backslash: "value \"
        // becomes "value ...".
        if (!item.empty() && item.back() == '\\') {
            item.back() = '.';
            item += "..";
        } else {
            for (char& c : item)
                if (c == '\t') c = ' ';
        }
        items.push_back(item);
    }
    return items;
}

namespace {

struct Unit {
    std::vector<ResourceLine> lines;  // a first line and its continuations
};

int compare_order(int order, const std::string& a, const std::string& b) {
    switch (order) {
        case 2:
        case 5: {
            std::string va, vb;
            bool ha = value_part(a, &va), hb = value_part(b, &vb);
            // Lines without a ':' rank after those with one; a descending order turns this round.
            if (ha != hb) return ha ? -1 : 1;
            return word_compare(va, vb);
        }
        case 3:
        // The compared text runs from the name to the end of the line, so lines with equal names
        // are ordered by their values.
        case 6: return word_compare(a.substr(name_start(a)), b.substr(name_start(b)));
        default: return word_compare(a, b);
    }
}

}  // namespace

std::vector<std::string> sort(Model& m, int order, unsigned mask) {
    std::vector<Unit> units;
    for (ResourceLine& r : m.lines) {
        // The second test keeps units.back() valid should the records begin with a continuation.
        if (r.cont == 0 || units.empty()) units.emplace_back();
        units.back().lines.push_back(std::move(r));
    }
    bool descending = order >= 4;
    merge_sort(units, [order, descending](const Unit& a, const Unit& b) {
        int c = compare_order(order, a.lines[0].text, b.lines[0].text);
        // Turning the comparison round, rather than reversing the result, keeps tied units in
        // their earlier order in descending sorts too.
        return descending ? c > 0 : c < 0;
    });
    // The records were moved out into units above, so what remains here is empty shells to be
    // replaced.
    m.lines.clear();
    int pos = 0;
    for (Unit& u : units) {
        bool shown = u.lines[0].list_pos != 0;
        if (shown) ++pos;
        for (ResourceLine& r : u.lines) {
            if (shown) r.list_pos = pos;
            m.lines.push_back(std::move(r));
        }
    }
    return fill_list(m, mask);
}

void add(Model& m, const std::string& text, int position) {
    for (ResourceLine& r : m.lines)
        if (r.list_pos >= position && r.list_pos > 0) ++r.list_pos;
    ResourceLine r;
    r.line = r.head = m.next_line++;
    r.text = text.empty() ? "!" : text;
    r.type = classify(m, r.text, &r.enumeration);
    r.list_pos = position;
    m.lines.push_back(r);
}

void remove(Model& m, int position) {
    // Hidden lines all hold position 0, so without this test a call with 0 would delete every one
    // of them.
    if (position <= 0) return;
    for (ResourceLine& r : m.lines) {
        if (r.list_pos == position) {
            // The record stays in m.lines, where write skips it and dump still prints it.
            // Continuations share the position and are marked along with their first line.
            r.type = DELETED;
            r.list_pos = 0;
        } else if (r.list_pos > position) {
            --r.list_pos;
        }
    }
}

bool replace_value(Model& m, int line, const std::string& value) {
    for (ResourceLine& r : m.lines) {
        if (r.line != line || r.cont != 0) continue;
        size_t colon = r.text.find(':');
        if (colon == std::string::npos) return false;
        size_t v = colon + 1;
        while (v < r.text.size() && white(r.text[v])) ++v;
        std::string comment;
        for (size_t i = v; i < r.text.size(); ++i) {
            // A '!' starts a trailing comment only after a blank and past the value's first
            // character. With "*a: red  ! note" and the value "blue", the comment is kept with its
            // two leading blanks, giving "*a: blue  ! note".
            if (r.text[i] == '!' && i > v && blank(r.text[i - 1])) {
                size_t s = i;
                while (s > v && blank(r.text[s - 1])) --s;
                comment = r.text.substr(s);
                break;
            }
        }
        r.text = r.text.substr(0, v) + value + comment;
        return true;
    }
    return false;
}

int position_of(const Model& m, int line) {
    for (const ResourceLine& r : m.lines)
        if (r.line == line) return r.list_pos;
    return 0;
}

int line_at(const Model& m, int position) {
    if (position <= 0) return 0;
    // Continuations share the position, so only the first line may answer; position_of accepts
    // either kind.
    for (const ResourceLine& r : m.lines)
        if (r.list_pos == position && r.cont == 0) return r.line;
    return 0;
}

std::string enumeration_values(const Model& m, int line) {
    for (const ResourceLine& r : m.lines) {
        if (r.line != line) continue;
        // The index was stored when the line was classified, and load_types may since have put a
        // shorter list in m.enums.
        if (r.type != ENUMERATED || r.enumeration < 0 || size_t(r.enumeration) >= m.enums.size()) return "";
        return m.enums[r.enumeration].values;
    }
    return "";
}

void clear(Model& m) {
    // Rules and enumerations are kept for the next file.
    m.lines.clear();
    m.next_line = 1;
}

void dump(Model& m, std::ostream& out) {
    sort_by_line(m);
    for (const ResourceLine& r : m.lines)
        out << "LINE " << r.line << " TYPE " << r.type << " ENUM " << r.enumeration << " LISTBOX " << r.list_pos
            << " CONT " << r.cont << " TEXT " << r.text << '\n';
    out.flush();
}

namespace {

// The rest of `line` after the one separator that follows position `end`.
std::string rest_after(const std::string& line, size_t end) {
    return end + 1 <= line.size() ? line.substr(std::min(end + 1, line.size())) : "";
}

void add_rule(Model& m, int type, int e, const std::string& expr) {
    if (m.rules.size() >= kMaxRules) return;
    TypeRule r;
    r.type = type;
    r.enumeration = e;
    r.expr = expr;
    classicre::Regex* re = nullptr;
    int rc = classicre::re_compile(expr, &re);
    if (rc != 0) post(m, "fail_bad_expression", expr + ": " + classicre::re_error_text(rc));
    r.re.reset(re);
    // A rule whose expression failed is still stored: classify passes over its null pointer, but
    // it counts towards kMaxRules.
    m.rules.push_back(std::move(r));
}

}  // namespace

void load_types(Model& m, std::istream& in) {
    m.rules.clear();
    m.enums.clear();
    std::string line;
    while (std::getline(in, line)) {
        size_t end = 0;
        while (end < line.size() && !white(line[end])) ++end;
        std::string word = line.substr(0, end);
        // Loading ends at the first line that is empty or starts with white space; nothing after
        // it is read.
        if (word.empty()) break;
        if (word_compare(word, "DEFINE") == 0) {
            size_t s = end;
            while (s < line.size() && blank(line[s])) ++s;
            size_t e = s;
            while (e < line.size() && !white(line[e])) ++e;
            if (s == e) {
                post(m, "fail_resource_string", line);
                continue;
            }
            // One separator after the name is dropped and the rest is kept as it stands: "DEFINE
            // shadow a;b" stores the name "shadow" with the values "a;b".
            if (m.enums.size() < kMaxEnumerations) m.enums.push_back({line.substr(s, e - s), rest_after(line, e)});
            continue;
        }
        std::string expr = rest_after(line, end);
        bool known = false;
        for (const auto& t : kTypeNames)
            if (word_compare(word, t.name) == 0) known = true;
        // Only enumerations defined so far are known, so a DEFINE must come before the rules that
        // use its name.
        for (const Enumeration& en : m.enums)
            if (word_compare(word, en.name) == 0) known = true;
        if (known && expr.empty()) {
            post(m, "fail_resource_string", line);
            continue;
        }
        // An abbreviated word adds a rule for each name it matches: "F" gives a FONT rule and then
        // a FILE one, and classify uses the earlier. A word that matches nothing is passed over
        // without a message.
        for (const auto& t : kTypeNames)
            if (word_compare(word, t.name) == 0) add_rule(m, t.code, 0, expr);
        for (size_t i = 0; i < m.enums.size(); ++i)
            if (word_compare(word, m.enums[i].name) == 0) add_rule(m, ENUMERATED, int(i), expr);
    }
}

void load_type_file(Model& m, const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        // Rules from an earlier type file must not outlive a failed load; the built-in ones still
        // apply.
        m.rules.clear();
        m.enums.clear();
        post(m, "fail_cant_read", path);
        return;
    }
    load_types(m, in);
}

}  // namespace kesh
