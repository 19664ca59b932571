/*
 * Recodes a BDF font in one pass over its text, keeping the header lines apart from the glyph
 * blocks, which are indexed by their ENCODING value. The header is then written with the new
 * names, and the bytes 0 to 255 are walked in order, copying for each the glyph its map entry
 * names. The number of glyphs is known only after that walk, so they collect in a second stream
 * that follows the CHARS line.
 */
#include "bdf_recode.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace {

bool starts(const std::string& line, const char* word) { return line.rfind(word, 0) == 0; }

}  // namespace

std::string recode_bdf(const std::string& bdf, const uint32_t map[256], const RecodeNames& names) {
    std::istringstream in(bdf);
    std::string line;
    std::vector<std::string> header;
    std::map<long, std::vector<std::string>> glyphs;  // by Unicode value
    bool seen_start = false, in_char = false;
    std::vector<std::string> cur;
    long enc = -1;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (starts(line, "STARTFONT")) seen_start = true;
        if (in_char) {
            if (starts(line, "ENCODING ")) enc = std::strtol(line.c_str() + 9, nullptr, 10);
            cur.push_back(line);
            if (starts(line, "ENDCHAR")) {
                // A glyph with a negative or missing ENCODING is dropped, since enc restarts at -1
                // for each one. A repeated value replaces the earlier glyph.
                if (enc >= 0) glyphs[enc] = cur;
                in_char = false;
            }
            continue;
        }
        if (starts(line, "STARTCHAR")) {
            in_char = true;
            cur.assign(1, line);
            enc = -1;
            continue;
        }
        if (starts(line, "CHARS ") || starts(line, "ENDFONT")) continue;
        header.push_back(line);
    }
    if (!seen_start || glyphs.empty()) return "";

    std::ostringstream out;
    for (const std::string& h : header) {
        if (starts(h, "FONT ")) out << "FONT " << names.xlfd << "\n";
        else if (starts(h, "CHARSET_REGISTRY ")) out << "CHARSET_REGISTRY \"" << names.registry << "\"\n";
        else if (starts(h, "CHARSET_ENCODING ")) out << "CHARSET_ENCODING \"" << names.encoding << "\"\n";
        else if (starts(h, "DEFAULT_CHAR ")) out << "DEFAULT_CHAR 32\n";
        else out << h << "\n";
    }
    std::ostringstream body;
    int count = 0;
    for (int b = 0; b < 256; b++) {
        auto it = glyphs.find(static_cast<long>(map[b]));
        if (it == glyphs.end()) continue;
        count++;
        body << "STARTCHAR cp" << b << "\n";
        // Element 0 is the old STARTCHAR line, already replaced by the cp name.
        for (size_t i = 1; i < it->second.size(); i++) {
            if (starts(it->second[i], "ENCODING ")) body << "ENCODING " << b << "\n";
            else body << it->second[i] << "\n";
        }
    }
    out << "CHARS " << count << "\n" << body.str() << "ENDFONT\n";
    return out.str();
}
