// Any bytes as a help file, looked up under a few keys.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "helpfile.h"

int _xv_use_locale = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One directory serves the whole process, and each input overwrites f.info in it.
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/helpfile-fuzz.XXXXXX";
        if (!mkdtemp(tmpl)) return 0;
        dir = tmpl;
        setenv("HELPPATH", dir.c_str(), 1);
        atexit([] { system(("rm -rf " + dir).c_str()); });
    }
    FILE* f = fopen((dir + "/f.info").c_str(), "w");
    if (!f) return 0;
    if (size) fwrite(data, 1, size, f);
    fclose(f);
    // A new lookup for each input opens the file afresh, and its destructor closes it.
    HelpLookup h;
    std::string line;
    // "f:" is refused before any file is opened, and "f:x:y" reads every line without a match.
    for (const char* key : {"f:a", "f:open", "f:", "f:x:y"})
        if (help_lookup_arg(&h, key) == 0)
            while (help_lookup_text(&h, &line)) {
            }
    return 0;
}
