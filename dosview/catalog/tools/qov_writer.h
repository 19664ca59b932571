// Build-time side of the message catalogs: a readable source text and the
// writer of the binary catalog that the qov reader takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QovNode {
    std::string key;  // one component; the top node holds the top domain name
    bool domain = false;
    std::string text;
    std::vector<QovNode> children;
};

// Source text, one item a line ("#" starts a comment line):
//   top NAME            the top domain (dotted, at most 28 characters)
//   domain PATH         following messages go to sub-domain PATH (dotted,
//                       relative to the top; "domain" alone: the top)
//   KEY "text"          a message; C escapes \n \t \\ \" \xHH
bool qov_parse_source(const std::string& src, QovNode* top, std::string* err);

// Lays the tree out as a catalog file; fails with a reason when a key, text
// or directory is too large for the format.
bool qov_write_catalog(const QovNode& top, std::vector<uint8_t>* out, std::string* err);
