/*
 * Turns the line-based source into a tree of QovNode, and that tree into a flat byte image. The
 * parser finds or creates the current domain's node for each message; the writer walks the tree
 * depth first, so texts and sub-directories precede the directory that points at them. The header
 * is reserved first and filled last, once the root directory's place is known. A failure returns
 * false with the reason in err and may leave the output half built.
 */
#include "qov_writer.h"

#include <cstring>
#include <sstream>

#include "le_bytes.h"
#include "qov.h"

namespace {

bool fail(std::string* err, const std::string& why) {
    *err = why;
    return false;
}

// Children's data go first, so each directory is written once with every
// offset already known.
bool write_dir(const QovNode& node, std::vector<uint8_t>& out, uint32_t* offset, int* size,
               std::string* err) {
    struct Placed {
        uint32_t offset;
        int size;
    };
    // Runs parallel to node.children: entry i of the second loop takes its offset and size from
    // placed[i].
    std::vector<Placed> placed;
    for (const QovNode& c : node.children) {
        // The parser accepts any word as a key, so a dotted one such as K.L is caught only here.
        // Dots separate the components of a path.
        if (c.key.empty() || c.key.find('.') != std::string::npos)
            return fail(err, "bad key '" + c.key + "'");
        // The whole entry, head and terminating NUL included, must fit a length that is stored in
        // one byte.
        if (c.key.size() + 1 + kQovEntryHead > static_cast<size_t>(kQovMaxEntry))
            return fail(err, "key '" + c.key + "' too large for this format");
        Placed p{};
        if (c.domain) {
            // Appends the whole subtree of c. What comes back is the place of c's own directory,
            // with its size in bytes rather than in entries.
            if (!write_dir(c, out, &p.offset, &p.size, err)) return false;
        } else {
            if (c.text.size() > static_cast<size_t>(kQovMaxData))
                return fail(err, "text of '" + c.key + "' too large for this format");
            // The cast cannot leave a truncated offset in a finished catalog: out only grows, and
            // the size check at the end of the root directory would fail.
            p.offset = static_cast<uint32_t>(out.size());
            p.size = static_cast<int>(c.text.size());
            out.insert(out.end(), c.text.begin(), c.text.end());
        }
        placed.push_back(p);
    }
    size_t start = out.size();
    for (size_t i = 0; i < node.children.size(); i++) {
        const QovNode& c = node.children[i];
        size_t at = out.size();
        size_t len = kQovEntryHead + c.key.size() + 1;
        // The zero fill supplies the NUL after the key, which the memcpy below does not copy.
        // Growing first also keeps the pointers into out valid for the writes that follow.
        out.resize(at + len, 0);
        out[at] = static_cast<uint8_t>(len);
        out[at + 1] = c.domain ? 1 : 0;
        put_le16(&out[at + 2], static_cast<unsigned>(placed[i].size));
        put_le32(&out[at + 4], placed[i].offset);
        std::memcpy(&out[at + kQovEntryHead], c.key.c_str(), c.key.size());
    }
    // A directory's size goes into a 16-bit field of its parent's entry or of the header, so it is
    // bounded just as a text is.
    if (out.size() - start > static_cast<size_t>(kQovMaxData))
        return fail(err, "directory '" + node.key + "' too large for this format");
    if (out.size() > UINT32_MAX) return fail(err, "catalog too large for this format");
    *offset = static_cast<uint32_t>(start);
    *size = static_cast<int>(out.size() - start);
    return true;
}

// Appends to out, so the caller passes an empty string. A backslash at the end, an unknown letter
// or an incomplete \x makes it return false.
bool unescape(const std::string& in, std::string* out) {
    for (size_t i = 0; i < in.size(); i++) {
        if (in[i] != '\\') {
            *out += in[i];
            continue;
        }
        if (++i == in.size()) return false;
        switch (in[i]) {
        case 'n': *out += '\n'; break;
        case 't': *out += '\t'; break;
        case '\\': *out += '\\'; break;
        case '"': *out += '"'; break;
        case 'x': {
            std::string hex = in.substr(i + 1, 2);
            // Checked before the conversion because stoi would accept a sign or a blank and throw
            // when it finds no digit. For \x41 the two digits give 65, the letter A.
            if (hex.size() != 2 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return false;
            *out += static_cast<char>(std::stoi(hex, nullptr, 16));
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

// The pointer leads into node->children and dies when that vector next grows.
QovNode* find_child(QovNode* node, const std::string& key) {
    for (QovNode& c : node->children)
        if (c.key == key) return &c;
    return nullptr;
}

// The sub-domain PATH under the top, made on first mention.
QovNode* domain_node(QovNode* top, const std::string& path, std::string* err) {
    QovNode* node = top;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '.')) {
        // A leading or doubled dot gives an empty part: A..B yields A, an empty part, then B.
        if (part.empty()) {
            *err = "empty domain component in '" + path + "'";
            return nullptr;
        }
        QovNode* c = find_child(node, part);
        if (c && !c->domain) {
            *err = "'" + part + "' is a message, not a domain";
            return nullptr;
        }
        if (!c) {
            // Growing this vector moves the siblings but not node itself, which lives in its
            // parent's vector. Hence c is taken only after the push.
            node->children.push_back(QovNode{part, true, "", {}});
            c = &node->children.back();
        }
        node = c;
    }
    return node;
}

}  // namespace

bool qov_parse_source(const std::string& src, QovNode* top, std::string* err) {
    *top = QovNode{};
    top->domain = true;
    // Kept as text and resolved again for each message, because a node pointer could dangle once a
    // sibling is added.
    std::string current;  // domain path relative to the top
    bool have_top = false;
    std::stringstream lines(src);
    std::string line;
    for (int lineno = 1; std::getline(lines, line); lineno++) {
        auto where = [&](const std::string& why) {
            return fail(err, "line " + std::to_string(lineno) + ": " + why);
        };
        size_t b = line.find_first_not_of(" \t\r");
        if (b == std::string::npos || line[b] == '#') continue;
        size_t e = line.find_first_of(" \t", b);
        std::string word = line.substr(b, e == std::string::npos ? std::string::npos : e - b);
        size_t r = e == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", e);
        std::string rest = r == std::string::npos ? "" : line.substr(r);
        // Dropping a trailing carriage return lets a message line with CRLF ending still finish on
        // its closing quote.
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
            rest.pop_back();
        if (word == "top") {
            if (rest.empty() || rest.size() >= kQovNameField) return where("bad top domain name");
            top->key = rest;
            have_top = true;
        } else if (word == "domain") {
            // The path is not checked here; a bad one is reported at the first message that uses
            // it, and a domain without messages creates no node.
            current = rest;
        } else {
            if (!have_top) return where("message before the top line");
            // The length test stops a lone quote from serving as both ends. If the closing quote
            // is itself escaped, a bare backslash is left at the end and unescape refuses it.
            if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"')
                return where("text must be in double quotes");
            std::string text;
            if (!unescape(rest.substr(1, rest.size() - 2), &text)) return where("bad escape");
            QovNode* node = current.empty() ? top : domain_node(top, current, err);
            if (!node) return where(*err);
            // Sub-domains count too, so a message cannot take the name of an existing domain.
            if (find_child(node, word)) return where("duplicate key " + word);
            node->children.push_back(QovNode{word, false, text, {}});
        }
    }
    if (!have_top) return fail(err, "no top line");
    return true;
}

bool qov_write_catalog(const QovNode& top, std::vector<uint8_t>* out, std::string* err) {
    // Repeated here for trees that did not come from the parser. The name starts at byte 4, so 28
    // characters end at byte 31 and byte 32 stays zero as the terminator.
    if (top.key.empty() || top.key.size() >= kQovNameField)
        return fail(err, "top domain name too large for this format");
    // Reserving the header now makes the offsets taken from out.size() count from the start of the
    // file.
    out->assign(kQovHeaderSize, 0);
    uint32_t offset;
    int size;
    if (!write_dir(top, *out, &offset, &size, err)) return false;
    std::memcpy(out->data(), "QOV", 4);
    std::memcpy(out->data() + 4, top.key.c_str(), top.key.size());
    (*out)[33] = 1;
    put_le16(&(*out)[34], static_cast<unsigned>(size));
    put_le32(&(*out)[36], offset);
    return true;
}
