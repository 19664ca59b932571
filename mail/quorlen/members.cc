/*
 * Edits member lists and reads alias values purely as strings, so the callers do the locking and
 * writing. Membership and removal both split the text with member_lines and compare whole lines
 * with ci_same, and so agree on what counts as a match. The alias functions take one value apart
 * at its commas, slash and "@", and the last two build the text of request messages.
 */
#include "members.h"

#include <vector>

#include "skerry/text.h"

// "a\n\nb" gives "a", "" and "b"; "a\n" gives just "a", because a final line feed starts no
// further line, and an empty text gives none.
std::vector<std::string> member_lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            nl = text.size();
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return lines;
}

bool member_has(const std::string &text, const std::string &address) {
    for (const std::string &line : member_lines(text))
        if (ci_same(line.c_str(), address.c_str()))
            return true;
    return false;
}

std::string member_without(const std::string &text, const std::string &address,
                           std::vector<std::string> *removed) {
    std::string out;
    // The result can outgrow the text by one byte at most: "a@x" without its line feed becomes
    // "a@x\n".
    out.reserve(text.size() + 1);
    for (const std::string &line : member_lines(text)) {
        if (ci_same(line.c_str(), address.c_str())) {
            // The line is recorded as spelled in the file, not as in address; removed may be null.
            if (removed)
                removed->push_back(line);
            continue;
        }
        out += line;
        out += '\n';
    }
    return out;
}

// Returns only the bytes to add, not the whole new text.
std::string member_append(const std::string &text, const std::string &address) {
    std::string out;
    if (!text.empty() && text.back() != '\n')
        out = "\n";
    return out + address + "\n";
}

bool include_path(const std::string &value, std::string *path, std::string *host) {
    path->clear();
    host->clear();
    int at = ci_index(":include:", value.c_str());
    if (at < 0)
        return false;
    // The 9 is the length of ":include:". In "x, :INCLUDE:/lists/staff,bob" the match is at 3, so
    // the search starts at 12, right on the slash.
    size_t slash = value.find('/', static_cast<size_t>(at) + 9);
    if (slash == std::string::npos)
        return true;
    // The comma is cut off before the "@" is looked for, so an address later in the value is not
    // mistaken for the host.
    size_t comma = value.find(',', slash);
    std::string p = value.substr(slash, comma == std::string::npos ? std::string::npos
                                                                   : comma - slash);
    size_t sign = p.find('@');
    if (sign != std::string::npos) {
        *host = p.substr(sign + 1);
        p.resize(sign);
    }
    *path = p;
    return true;
}

// "carol, bob" has the elements "carol" and " bob", so "bob" counts 0. The text after the last
// comma is an element even when empty.
int manager_count(const std::string &request_value, const std::string &mailid) {
    int n = 0;
    size_t at = 0;
    for (;;) {
        size_t comma = request_value.find(',', at);
        std::string element = request_value.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (ci_same(element.c_str(), mailid.c_str()))
            n++;
        if (comma == std::string::npos)
            return n;
        at = comma + 1;
    }
}

std::string collapse(const std::string &line) {
    // The squashed text is never longer than the line, so its size plus the ending NUL is enough.
    std::vector<char> out(line.size() + 1);
    squash_blanks(line.c_str(), out.data());
    return out.data();
}

std::string creation_body(const std::string &name, const std::string &function,
                          const std::string &from, const std::string &maintainers) {
    // No line feed follows the maintainers, whereas change_body ends each name with one.
    return "Name of list\n" + name + "\n\nFunction:\n" + function + "\n\nDistributed from:\n" +
           from + "\n\nMaintainers\n" + maintainers;
}

std::string change_body(const std::string &list, bool confirmation,
                        const std::vector<std::string> &names) {
    std::string body = "Automatic request for addition to list: " + list;
    body += confirmation ? "\n\nConfirmation requested" : "\n\nConfirmation NOT requested";
    body += "\n\nNames:\n\n";
    for (const std::string &n : names)
        body += n + "\n";
    return body;
}
