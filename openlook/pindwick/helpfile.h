// Help texts in ".info" files: entries ":name[:more]" followed by their
// lines, up to the next entry, a "#" comment or the end of the file.
#pragma once

#include <cstdio>
#include <string>

struct HelpLookup {
    FILE* file = nullptr;
    std::string file_name;  // the key's part before ":" that `file` is
    std::string more;       // the last entry's "more" argument ("" for none)
    bool use_locale = false;
    ~HelpLookup();
};

// The first "name" in $HELPPATH's directories (else /usr/lib/help) that
// opens for reading; with the locale flag, "<dir>/<locale>/help/<name>"
// first in each.
FILE* help_lookup_find(const HelpLookup& h, const std::string& name);
// 0 when the key's entry is found (the next lines are its text), else 1.
int help_lookup_arg(HelpLookup* h, const std::string& key);
// The entry's next line with its newline; false at its end.
bool help_lookup_text(HelpLookup* h, std::string* line);

// The names the toolkit's own help code calls, over one lookup of the
// process. help_get_arg's `more` gets the "more" argument (NULL for none).
extern "C" {
FILE* help_find_file(const char* name);
int help_get_arg(const char* key, char** more);
char* help_get_text(void);
}
