// Builds table databases (.dir/.pag) in the format the mail library reads:
// key in lower case with its NUL counted; the value holds one entry per
// table, "table value", entries separated by the byte 0x1C.
#pragma once

#include <string>
#include <vector>

struct DbmEntry {
    std::string key;
    std::string table;
    std::string value; // empty: the entry has no value
};

// Entries of the same key are joined in the order given. False (reason in
// *why) when the database cannot be written.
bool dbm_build(const std::string &path, const std::vector<DbmEntry> &entries, std::string *why);
// Reads "key table [value]" lines (blank lines and "#" lines skipped).
std::vector<DbmEntry> dbm_parse_lines(const std::string &text);
