// The user's profile ".tobrinrc".
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "skerry/text.h"
#include "tobrin.h"

namespace {

enum Kind { FLAG_ON, FLAG_OFF, TEXT, NUMBER, STRIP, NOSTRIP };

// Ties an option name to what it sets. The kind decides which pointer must be filled in: flag for
// the two FLAG kinds, text for TEXT, number for NUMBER. The switch in profile() follows that
// pointer without a null check, so kind and pointer must agree in a new row. STRIP and NOSTRIP
// rows carry no pointer and work on S.opt directly.
struct Option {
    const char *name;
    Kind kind;
    bool *flag;
    std::string *text;
    int *number;
};

} // namespace

// Applies options straight to S.opt as they are read, so a later line overrides an earlier one and
// settings that are not named keep their value. Reads fp to its end and leaves it open.
void profile(FILE *fp) {
    Profile &o = S.opt;
    // Looked up in this order: the first name a line begins with takes it.
    const Option kOptions[] = {
        {"strip", STRIP, nullptr, nullptr, nullptr},
        {"numberedlist", FLAG_ON, &o.numberedlist, nullptr, nullptr},
        {"nonumberedlist", FLAG_OFF, &o.numberedlist, nullptr, nullptr},
        {"nostrip", NOSTRIP, nullptr, nullptr, nullptr},
        {"quicknflag", FLAG_ON, &o.quicknflag, nullptr, nullptr},
        {"noquicknflag", FLAG_OFF, &o.quicknflag, nullptr, nullptr},
        {"quickexit", FLAG_ON, &o.quickexit, nullptr, nullptr},
        {"noquickexit", FLAG_OFF, &o.quickexit, nullptr, nullptr},
        {"control-l", FLAG_ON, &o.controll, nullptr, nullptr},
        {"nocontrol-l", FLAG_OFF, &o.controll, nullptr, nullptr},
        {"zbinsave", FLAG_ON, &o.zbinsave, nullptr, nullptr},
        {"nozbinsave", FLAG_OFF, &o.zbinsave, nullptr, nullptr},
        {"twowinfil", TEXT, nullptr, &o.twowinfil, nullptr},
        {"savebox", TEXT, nullptr, &o.savebox, nullptr},
        {"draftdir", TEXT, nullptr, &o.draftdir, nullptr},
        {"draftorig", TEXT, nullptr, &o.draftorig, nullptr},
        {"sendprog", TEXT, nullptr, &o.sendprog, nullptr},
        {"pagesize", NUMBER, nullptr, nullptr, &o.pagesize},
        {"linelength", NUMBER, nullptr, nullptr, &o.linelength},
        {"writemsg", FLAG_ON, &o.writemsg, nullptr, nullptr},
        {"nowritemsg", FLAG_OFF, &o.writemsg, nullptr, nullptr},
        {"ctrlfil", FLAG_ON, &o.ctrlfil, nullptr, nullptr},
        {"noctrlfil", FLAG_OFF, &o.ctrlfil, nullptr, nullptr},
        {"mdots", FLAG_ON, &o.mdots, nullptr, nullptr},
        {"nomdots", FLAG_OFF, &o.mdots, nullptr, nullptr},
        {"bdots", FLAG_ON, &o.bdots, nullptr, nullptr},
        {"nobdots", FLAG_OFF, &o.bdots, nullptr, nullptr},
        {"bprint", FLAG_ON, &o.bprint, nullptr, nullptr},
        {"nobprint", FLAG_OFF, &o.bprint, nullptr, nullptr},
        {"paging", FLAG_ON, &o.paging, nullptr, nullptr},
        {"nopaging", FLAG_OFF, &o.paging, nullptr, nullptr},
        {"verbose", FLAG_ON, &o.verbose, nullptr, nullptr},
        {"noverbose", FLAG_OFF, &o.verbose, nullptr, nullptr},
    };
    char buf[256];
    while (std::fgets(buf, sizeof buf, fp)) {
        size_t len = std::strlen(buf);
        // strlen gives 0 when the line starts with a NUL byte, and buf[len - 1] must not be
        // reached then.
        if (len == 0 || buf[len - 1] != '\n')
            continue; // a line without its newline is not taken
        buf[--len] = 0;
        if (len == 0 || buf[0] == '#')
            continue;
        const Option *hit = nullptr;
        for (const Option &op : kOptions)
            if (ci_prefix(buf, op.name, static_cast<int>(std::strlen(op.name)))) {
                hit = &op;
                break;
            }
        if (!hit) {
            std::printf("Unknown .tobrinrc option: %s\r\n", buf);
            continue;
        }
        // "pagesize 24" leaves " 24" after the name, and skipping the blanks gives "24". The flag
        // kinds ignore whatever follows their name.
        const char *value = buf + std::strlen(hit->name);
        value += std::strspn(value, " \t");
        switch (hit->kind) {
        case FLAG_ON:
            *hit->flag = true;
            break;
        case FLAG_OFF:
            *hit->flag = false;
            break;
        case TEXT:
            // A bare name keeps the text already there instead of emptying it.
            if (*value)
                *hit->text = value;
            break;
        // atoi gives 0 when no number follows, so "pagesize" alone sets 0.
        case NUMBER:
            *hit->number = std::atoi(value);
            break;
        case NOSTRIP:
            o.strip = false;
            break;
        case STRIP: {
            o.strip = true;
            // A bare "strip" only turns stripping on and leaves the list as it is.
            if (!*value)
                break;
            // The first strip line with a value replaces the list already in place, and later ones
            // add to it. Clearing before the size check keeps the replaced entries from counting
            // towards kMaxStrip.
            if (!o.strips_given) {
                o.strips.clear();
                o.strips_given = true;
            }
            if (o.strips.size() >= kMaxStrip) {
                std::printf("Too many strip lines - %s IGNORED\r\n", value);
                break;
            }
            // Entries are stored in lower case; the cast is there because tolower is undefined for
            // negative char values.
            std::string k = value;
            for (char &c : k)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            o.strips.push_back(k);
            break;
        }
        }
    }
}
