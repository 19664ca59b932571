/*
 * Turns typed and stored text into values the rest of the program acts on, and writes the model to
 * disk. The text functions return new values and keep nothing between calls; FontMask::set changes
 * its mask and save_file the disk. A typed line goes through split, upper and word_compare into a
 * Command, whose sort numbers agree with those of sort_order. slider_component and
 * component_slider undo each other on the 0 to 100 scale, and component_text spells a component in
 * hex for slider_colour_text.
 */
#include "logic.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <sstream>

namespace kesh {

std::string format_message(const std::string& literal, const std::vector<MsgArg>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < literal.size() && out.size() < kMaxMessage; ++i) {
        char c = literal[i];
        if (c == '%' && i + 1 < literal.size()) {
            char d = literal[i + 1];
            if (d == '%') {
                out += '%';
                ++i;
                continue;
            }
            // A directive takes the next argument only if its kind fits; otherwise both stay, the
            // directive as text and the argument for a later one. The literal "%d %s" with the
            // single text a gives "%d a".
            if ((d == 's' || d == 'd') && next < args.size() && args[next].is_int == (d == 'd')) {
                const MsgArg& a = args[next++];
                out += a.is_int ? std::to_string(a.n) : a.s;
                ++i;
                continue;
            }
        }
        out += c;
    }
    if (out.size() > kMaxMessage) out.resize(kMaxMessage);
    return out;
}

std::string boolean_partner(const std::string& value) {
    static const char* const pairs[][2] = {
        {"TRUE", "FALSE"}, {"YES", "NO"}, {"ON", "OFF"},   {"True", "False"}, {"Yes", "No"},
        {"On", "Off"},     {"true", "false"}, {"yes", "no"}, {"on", "off"},
    };
    for (const auto& p : pairs) {
        if (value == p[0]) return p[1];
        if (value == p[1]) return p[0];
    }
    return value;
}

namespace {

std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> words;
    std::string w;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n') {
            if (!w.empty()) words.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty()) words.push_back(w);
    return words;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The word comparison over the first n characters of the keyword.
bool key_is(const std::string& word, const std::string& key, size_t n) {
    // Just the first n characters count, so SPECIFIC passes for SPEC; the length test turns down a
    // word shorter than n.
    return word_compare(word.substr(0, n), key.substr(0, n)) == 0 && word.size() >= n;
}

}  // namespace

Command parse_command(const std::string& typed) {
    Command c;
    std::vector<std::string> raw = split(typed);
    std::vector<std::string> w;
    // Both lists share their indexes: w is matched in capitals and raw keeps the file name as
    // typed.
    for (const std::string& r : raw) w.push_back(upper(r));
    if (w.empty()) {
        c.kind = Command::UNRECOGNIZED;
        return c;
    }
    if (word_compare(w[0], "SORT") == 0) {
        size_t k = 1;
        if (k < w.size() && word_compare(w[k], "BY") == 0) ++k;
        if (k >= w.size()) {
            c.kind = Command::ERROR;
            return c;
        }
        int base;
        if (key_is(w[k], "SPEC", 4)) base = 1;
        else if (key_is(w[k], "VAL", 3)) base = 2;
        else if (key_is(w[k], "RES", 3)) base = 3;
        else {
            c.kind = Command::ERROR;
            return c;
        }
        // Orders 1 to 3 ascend and 4 to 6 descend, and descending is the default: SORT BY VAL A
        // gives 2, SORT BY VAL gives 2 + 3 = 5. A word after the key that starts with neither A
        // nor D leaves the command at NONE.
        bool ascending = false;
        if (k + 1 < w.size()) {
            if (w[k + 1][0] == 'A') ascending = true;
            else if (w[k + 1][0] != 'D') return c;  // NONE
        }
        c.kind = Command::SORT;
        c.order = ascending ? base : base + 3;
        return c;
    }
    if (word_compare(w[0], "EXIT") == 0) {
        c.kind = Command::EXIT;
    } else if (word_compare(w[0], "SAVE") == 0) {
        if (w.size() == 1) c.kind = Command::SAVE;
        else if (word_compare(w[1], "AS") == 0 && w.size() >= 3) {
            c.kind = Command::SAVE_AS;
            c.text = raw[2];
        }
    } else if (word_compare(w[0], "HELP") == 0) {
        c.kind = Command::HELP;
        c.text = w.size() > 1 ? w[1] : "Main";
    } else {
        c.kind = Command::UNRECOGNIZED;
    }
    return c;
}

int sort_order(const std::string& tag) {
    static const struct {
        const char* tag;
        int order;
    } orders[] = {{"S1", 1}, {"S0", 4}, {"V1", 2}, {"V0", 5}, {"R1", 3}, {"R0", 6}};
    for (const auto& o : orders)
        if (tag == o.tag) return o.order;
    return 0;
}

bool save_file(Model& m, const std::string& path) {
    if (path.empty()) return false;
    std::string target = path;
    char real[PATH_MAX];
    // realpath fails for a file that does not exist yet, and the path is then used as given.
    // Without this step the rename would replace a symlink by a plain file.
    if (realpath(path.c_str(), real)) target = real;  // through a symlink
    mode_t mode = 0;
    struct stat st;
    bool existed = stat(target.c_str(), &st) == 0;
    if (existed) mode = st.st_mode & 07777;
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : target.substr(0, slash);
    // The temporary file must share the target's directory, since rename does not work across file
    // systems.
    std::string tmpl = dir + "/.kesh.XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return false;
    std::ostringstream out;
    bool ok = write(m, out);
    std::string data = out.str();
    for (size_t done = 0; ok && done < data.size();) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    if (existed) ok = ok && fchmod(fd, mode) == 0;
    else {
        // umask can be read only by setting it, so it is put back at once. mkstemp makes the file
        // private to its owner; with a mask of 022 a new file ends up as 0644.
        mode_t mask = umask(0);
        umask(mask);
        ok = ok && fchmod(fd, 0666 & ~mask) == 0;
    }
    // Some write errors show up at close, so it comes before the rename.
    if (close(fd) != 0) ok = false;
    if (ok && rename(name.data(), target.c_str()) != 0) ok = false;
    if (!ok) unlink(name.data());
    return ok;
}

namespace {
bool rgb_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
}  // namespace

std::vector<std::string> rgb_names(const std::string& text) {
    std::vector<std::string> names;
    size_t pos = 0;
    while (pos < text.size() && names.size() < kMaxRgbNames) {
        // A line as a fixed buffer reads it: up to its newline, cut at kRgbLine.
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        // The rest of a cut line is read as a line of its own: it loses three words again, but a
        // "!" at its start is no comment, which line_start tells.
        if (end - pos > kRgbLine) end = pos + kRgbLine;
        bool line_start = pos == 0 || text[pos - 1] == '\n';
        std::string line = text.substr(pos, end - pos);
        pos = end;
        // The database's own heading is a comment.
        if (line_start && line[0] == '!') continue;
        size_t i = 0;
        for (int word = 0; word < 3; ++word) {
            while (i < line.size() && rgb_blank(line[i])) ++i;
            while (i < line.size() && !rgb_blank(line[i])) ++i;
        }
        while (i < line.size() && rgb_blank(line[i])) ++i;
        size_t stop = line.find_first_of("\t\n", i);
        std::string name = line.substr(i, stop == std::string::npos ? std::string::npos : stop - i);
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

unsigned slider_component(int value) {
    if (value < 0) value = 0;
    if (value > 100) value = 100;
    return static_cast<unsigned>(value) * 655u;
}

// Division rounds down, and 65535 / 655 still gives 100, so a full component fits the slider.
int component_slider(unsigned component) { return static_cast<int>((component & 0xffffu) / 655u); }

std::string component_text(unsigned component) {
    static const char digits[] = "0123456789abcdef";
    std::string t(4, '0');
    // Filled from the right, four bits a digit: 32750, the slider at 50, becomes 7fee.
    for (int i = 3; i >= 0; --i, component >>= 4) t[i] = digits[component & 0xfu];
    return t;
}

std::string slider_colour_text(unsigned red, unsigned green, unsigned blue) {
    return "#" + component_text(red) + component_text(green) + component_text(blue);
}

std::string colour_text(const std::string& given) { return given.substr(0, kMaxColourText); }

void FontMask::set(size_t n, const std::string& value) {
    if (n >= kFields) return;
    field[n] = value.substr(0, kMaxField);
    // The text is rebuilt from the fields each time; setting field 3 to Bold first gives
    // *-*-Times-Bold-*-*-*-12-*-*.
    text.clear();
    for (const std::string& f : field) text += f + "-";
    text += "*";
    if (text.size() > kMaxText) text.resize(kMaxText);
}

std::vector<std::pair<size_t, std::string>> font_name_fields(const std::string& name) {
    std::vector<std::pair<size_t, std::string>> out;
    if (name.empty() || name[0] != '-') return out;
    // "-x-times-bold-r-normal--12-120" gives r, bold, times and 12; the empty field between the
    // two dashes counts.
    for (size_t n : {4, 3, 2, 7}) {
        size_t at = 0;
        size_t count = 0;
        bool found = false;
        for (size_t i = 0; i < name.size(); ++i) {
            if (name[i] == '-' && ++count == n) {
                at = i + 1;
                found = true;
                break;
            }
        }
        if (!found) continue;
        size_t stop = name.find('-', at);
        out.emplace_back(n, name.substr(at, stop == std::string::npos ? std::string::npos : stop - at));
    }
    return out;
}

}  // namespace kesh
