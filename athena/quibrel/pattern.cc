/*
 * Turns a shell-style pattern into a directory filter: PatternToRegex rewrites it, PatternFilter
 * compiles the result, and pattern_keeps applies it to each entry name it is given. The compiled
 * expression travels as the filter's void* data and is released by pattern_free.
 */
#include "pattern.h"

#include <cstdio>
#include <cstdlib>

#include "ed.h"

namespace quibrel {

namespace {

bool pattern_keeps(const DirectoryEntry* e, void* data) {
    return classicre::ed_advance(e->name.c_str(), static_cast<classicre::EdRegex*>(data));
}

void pattern_free(void* data) { classicre::ed_free(static_cast<classicre::EdRegex*>(data)); }

}  // namespace

std::string PatternToRegex(const std::string& pattern) {
    std::string out;
    bool in_bracket = false;
    for (char c : pattern) {
        if (in_bracket) {
            out += c;
            // The first ']' ends the copying, so "[*.?]a" becomes "[*.?]a$" with the bracket
            // untouched.
            if (c == ']') in_bracket = false;
            continue;
        }
        switch (c) {
            case '*': out += ".*"; break;
            case '.': out += "\\."; break;
            case '?': out += '.'; break;
            case '[': out += c; in_bracket = true; break;
            default: out += c; break;
        }
    }
    out += '$';
    return out;
}

void PatternFilter(const std::string& pattern, DirectoryFilter* filter, void** data,
                   DirectoryFreeData* free_data) {
    classicre::EdRegex* re;
    int err = classicre::ed_compile(PatternToRegex(pattern), &re);
    // The outputs are set only after this check; since a failure ends the process, callers get no
    // error to test.
    if (err != 0) {
        std::fprintf(stderr, "Regular Expression Error %d\n", err);
        std::exit(255);
    }
    *filter = pattern_keeps;
    *data = re;
    *free_data = pattern_free;
}

}  // namespace quibrel
