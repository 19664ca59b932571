/*
 * Reads the text line by line into a table of named colours. Each line goes through parse_line,
 * which takes three components and then the rest as the name; read_color_db keeps a parsed line
 * only if its triple is new.
 */
#include "colordb.h"

#include <unordered_set>

namespace tintrel {

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t';
}

void skip_blanks(std::string_view line, size_t *i) {
    while (*i < line.size() && blank(line[*i]))
        ++*i;
}

// A decimal of 0-255 at *i, after any blanks.
bool component(std::string_view line, size_t *i, unsigned char *out) {
    skip_blanks(line, i);
    size_t start = *i;
    unsigned v = 0;
    // At most four digits are taken, so v cannot overflow. "0255" passes as 255, while "00255"
    // stops before its last digit and is refused below.
    while (*i < line.size() && line[*i] >= '0' && line[*i] <= '9' && *i - start < 4)
        v = v * 10 + unsigned(line[(*i)++] - '0');
    if (*i == start || v > 255)
        return false;
    if (*i < line.size() && !blank(line[*i]))
        return false;
    *out = static_cast<unsigned char>(v);
    return true;
}

bool parse_line(std::string_view line, ColorEntry *e) {
    size_t i = 0;
    if (!component(line, &i, &e->red) || !component(line, &i, &e->green) ||
        !component(line, &i, &e->blue))
        return false;
    skip_blanks(line, &i);
    if (i == line.size())
        return false; // a triple with no name
    e->name.assign(line.substr(i, kMaxNameLength));
    return true;
}

} // namespace

std::vector<ColorEntry> read_color_db(std::string_view text) {
    std::vector<ColorEntry> table;
    std::unordered_set<unsigned> seen;
    size_t pos = 0;
    while (pos < text.size() && table.size() < kMaxColors) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        ColorEntry e;
        if (parse_line(text.substr(pos, end - pos), &e)) {
            // The triple packs into 24 bits: 255 0 128 gives 0xff0080. The first name for a colour
            // wins and later synonyms are dropped.
            unsigned key = unsigned(e.red) << 16 | unsigned(e.green) << 8 | e.blue;
            if (seen.insert(key).second)
                table.push_back(std::move(e));
        }
        // When the last line has no newline this goes one past the size, which ends the loop.
        pos = end + 1;
    }
    return table;
}

} // namespace tintrel
