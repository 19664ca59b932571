/*
 * Turns the argument vector into Settings, stopping at the first error. parse_options walks the
 * words letter by letter, asks kOptionString whether a letter takes a value, and passes both to
 * apply, which stores modes, numbers, strings and patterns itself and leaves plain flags to
 * flag_of. Numbers go through parse_value with the block size set so far, so the order of options
 * matters. Problems come back as an OptError for the caller to act on; nothing here prints or
 * exits.
 */
#include "options.h"

#include <cstring>

namespace ostrel {

// Adds up terms from left to right: "2b+3" is 2 * 512 + 3 = 1027. `out` is written only on
// success.
bool parse_value(const std::string& text, uint64_t block, uint64_t& out) {
    uint64_t total = 0;
    size_t i = 0;
    if (text.empty()) return false;
    while (i < text.size()) {
        if (text[i] < '0' || text[i] > '9') return false;
        uint64_t v = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++) {
            // Below this bound v * 10 + 9 still fits in 64 bits, so the next digit cannot wrap.
            if (v > (UINT64_MAX - 9) / 10) return false;
            v = v * 10 + (text[i] - '0');
        }
        uint64_t mul = 1;
        if (i < text.size()) {
            char suffix = text[i++];
            switch (suffix) {
            case 'b': mul = 512; break;
            case 'k': mul = 1024; break;
            case 'm': mul = 1048576; break;
            case 'x': mul = block; break;
            case '+': break;
            default: return false;
            }
            // A plus right after a number is itself taken as the suffix; after a letter it is
            // swallowed here, so the next round starts on a digit.
            if (suffix != '+' && i < text.size() && text[i] == '+') i++;  // 2b+3
        }
        // Testing mul first avoids a division by zero when the block size passed in is 0.
        if (mul && v > UINT64_MAX / mul) return false;
        if (total > UINT64_MAX - v * mul) return false;
        total += v * mul;
    }
    out = total;
    return true;
}

std::string usage_text(const std::string& p) {
    const char* q = p.c_str();
    char buf[2048];
    std::snprintf(buf, sizeof buf,
                  "Usage:\t%s -o [ -fghlmuvzq ] [ -(bces) n ] [-F[KZL status_file][R "
                  "format_command]s n]  archive\n\t%s -i [ -djkmnuvxz ] [ -(bcs) n ] [ -y prefix "
                  "] archive\n\t%s -t [ -kuvz ] [ -(bcs) n ] [ -y prefix ] archive\n\t%s -p [ "
                  "-dghjlmnuvxz ] dir [ ... ]\n",
                  q, q, q, q);
    return buf;
}

namespace {

OptError usage() { return {OptError::USAGE, {}, {}}; }

OptError fatal(const std::string& obj, const std::string& text) {
    return {OptError::FATAL, obj, text};
}

bool* flag_of(Settings& s, char c) {
    switch (c) {
    case 'd': return &s.d;
    case 'f': return &s.f;
    case 'g': return &s.g;
    case 'h': return &s.h;
    case 'j': return &s.j;
    case 'k': return &s.k;
    case 'l': return &s.l;
    case 'm': return &s.m;
    case 'n': return &s.n;
    case 'u': return &s.u;
    case 'v': return &s.v;
    case 'z': return &s.z;
    case 'F': return &s.F;
    case 'K': return &s.K;
    case 'Z': return &s.Z;
    case 'q': return &s.q;
    case 'A': return &s.A;
    default: return nullptr;
    }
}

// One option with its value (null when it takes none).
OptError apply(Settings& s, char c, const char* value) {
    uint64_t n = 0;
    // With "-b 2k -s 10x" the volume is 20480 bytes; with the two swapped, x would still mean the
    // default 5120.
    if (std::strchr("bces", c) && !parse_value(value, s.block, n))
        return fatal(value, "Unrecognizable value");
    switch (c) {
    case 'i': case 'o': case 'p': case 't': case 'I': case 'O':
        // A second mode letter is refused, even the same one again.
        if (s.mode) return usage();
        s.mode = c;
        return {};
    case 'V': return {OptError::VERSION, {}, {}};
    case 'C': return usage();
    case 'b':
        if (!n) return fatal(value, "Bad block size");
        s.block = n;
        return {};
    case 'c':
        if (!n) return fatal(value, "Bad buffer count");
        s.count = n;
        return {};
    case 's':
        if (!n) return usage();
        s.volsize = n, s.volsize_given = true;
        return {};
    case 'e': s.unit = n; return {};
    case 'L': s.status_file = value; return {};
    case 'R': s.format_cmd = value; return {};
    case 'x': s.x = true; return {};
    case 'X': s.x = false; return {};
    case 'y': s.patterns.push_back({value, true}); return {};
    case 'Y': s.patterns.push_back({value, false}); return {};
    }
    if (bool* f = flag_of(s, c)) {
        *f = true;
        return {};
    }
    return usage();
}

}  // namespace

OptError parse_options(int argc, char** argv, bool super, Settings& s) {
    // Set before the loop so that -x or -X on the command line overrides it.
    s.x = super;
    int i = 1;
    for (; i < argc; i++) {
        const char* w = argv[i];
        // A lone "-" ends the options and is kept as a word.
        if (w[0] != '-' || w[1] == '\0') break;
        if (std::strcmp(w, "--") == 0) {
            i++;
            break;
        }
        for (const char* p = w + 1; *p; p++) {
            // The colon is only a marker in the option string, so it must not match as a letter.
            const char* spec = *p == ':' ? nullptr : std::strchr(kOptionString, *p);
            if (!spec) return usage();
            const char* value = nullptr;
            // The value is the rest of this word or, failing that, the next one: "-c4" and "-c 4"
            // are the same.
            if (spec[1] == ':') {
                if (p[1]) value = p + 1;
                else if (i + 1 < argc) value = argv[++i];
                else return usage();
            }
            OptError e = apply(s, *p, value);
            if (e.kind != OptError::NONE) return e;
            // A value uses up the word it was found in, so no more letters may be read from it.
            if (value) break;
        }
    }
    for (; i < argc; i++) s.words.push_back(argv[i]);
    return {};
}

}  // namespace ostrel
