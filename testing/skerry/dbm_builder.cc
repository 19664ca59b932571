/*
 * Turns "key table [value]" text into entries and writes them to an ndbm database. Entries are
 * first merged in memory by lower-cased key, and only then is each merged record stored, because
 * DBM_REPLACE would let a later entry of a key overwrite an earlier one. A separate list of keys
 * keeps the order of first appearance, which the sorted map would lose.
 */
#include "dbm_builder.h"

#include <fcntl.h>
extern "C" {
#include <ndbm.h>
}

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>

bool dbm_build(const std::string &path, const std::vector<DbmEntry> &entries, std::string *why) {
    std::vector<std::string> order;
    std::map<std::string, std::string> records;
    for (const DbmEntry &e : entries) {
        std::string key = e.key;
        for (char &c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string one = e.table + (e.value.empty() ? "" : " " + e.value);
        auto it = records.find(key);
        if (it == records.end()) {
            order.push_back(key);
            records[key] = one;
        } else {
            // Octal 034 is the byte 0x1C: entries "A t1 x" and "a t2" become one record "a"
            // holding "t1 x", that byte, then "t2".
            it->second += '\034' + one;
        }
    }
    DBM *db = dbm_open(const_cast<char *>(path.c_str()), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (!db) {
        *why = path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = true;
    for (const std::string &key : order) {
        const std::string &v = records[key];
        // c_str() ends in a NUL, so size() + 1 may be read: key "ab" is stored with length 3,
        // while the value goes without a NUL.
        datum k{const_cast<char *>(key.c_str()), static_cast<int>(key.size() + 1)};
        datum d{const_cast<char *>(v.data()), static_cast<int>(v.size())};
        if (dbm_store(db, k, d, DBM_REPLACE) != 0) {
            *why = "cannot store " + key;
            ok = false;
            break;
        }
    }
    dbm_close(db);
    return ok;
}

std::vector<DbmEntry> dbm_parse_lines(const std::string &text) {
    std::vector<DbmEntry> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        DbmEntry e;
        if (!(words >> e.key) || e.key[0] == '#' || !(words >> e.table))
            continue;
        // Skips the blanks before the value but keeps those inside it; with nothing left, the read
        // fails and the value stays empty.
        std::getline(words >> std::ws, e.value);
        out.push_back(e);
    }
    return out;
}
