/*
 * Splits mailbox bytes into messages at delimiter lines and reduces each message's header to an
 * index record. scan_mailbox walks the box piece by piece, feeds header lines to a Collector that
 * fills a Headers, and has summarise turn that into the Record handed to the caller's ScanEvents.
 * hdr_fetch runs the same Collector over one known message but returns the raw fields. Offsets
 * count bytes of the box, so anything that alters a piece before it is measured would shift the
 * records.
 */
#include "scan.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "date.h"
#include "skerry/ap.h"
#include "skerry/text.h"

namespace {

struct HeaderName {
    const char *name;
    unsigned bit;
};
constexpr HeaderName kHeaderNames[] = {
    {"date:", H_DATE}, {"from:", H_FROM}, {"sender:", H_SENDER},  {"reply-to:", H_REPLY_TO},
    {"to:", H_TO},     {"cc:", H_CC},     {"subject:", H_SUBJECT}};

// The line is cut to the length of word and copied because ci_prefix takes C strings and a
// string_view has no terminator. A line shorter than word does not match.
bool starts_ci(std::string_view line, const char *word) {
    size_t n = std::strlen(word);
    return line.size() >= n && ci_prefix(std::string(line.substr(0, n)).c_str(), word, 0);
}

// Turns each run of blanks and line ends into one space and drops those at both ends: " a \t b\n"
// becomes "a b". A blank is written only once another character follows it, which is what removes
// the trailing ones.
std::string squash(std::string_view s) {
    std::string out;
    bool blank = false;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Marks the field as present even if its text turns out empty. Sender has no such mark. Takes a
// single bit, and one without its own case falls to the subject.
std::string *field_of(Headers *h, unsigned bit) {
    switch (bit) {
    case H_DATE:
        h->has_date = true;
        return &h->date;
    case H_FROM:
        h->has_from = true;
        return &h->from;
    case H_SENDER:
        return &h->sender;
    case H_REPLY_TO:
        h->has_reply_to = true;
        return &h->reply_to;
    case H_TO:
        h->has_to = true;
        return &h->to;
    case H_CC:
        h->has_cc = true;
        return &h->cc;
    default:
        h->has_subject = true;
        return &h->subject;
    }
}

// Pieces are joined by a newline that counts towards kFieldMax. One that does not fit is dropped
// whole: at 500 bytes a piece of 9 still fits (510), while one of 10 is left out.
void add_piece(std::string *field, const std::string &piece) {
    size_t grow = piece.size() + (field->empty() ? 0 : 1);
    if (field->size() + grow > kFieldMax)
        return;
    if (!field->empty())
        *field += '\n';
    *field += piece;
}

// Header collection shared by the scanner and hdr_fetch.
class Collector {
  public:
    Collector(unsigned want, Headers *h) : want_(want), h_(h) {}
    void line(std::string_view l) {
        // Continuation lines go to the header that cur_ points at, and are dropped after a header
        // that was not wanted. The line must not be empty, as l[0] is read unchecked.
        if (l[0] == ' ' || l[0] == '\t') {
            if (cur_)
                add_piece(cur_, cur_bit_ == H_DATE ? std::string(l) : squash(l));
            return;
        }
        cur_ = nullptr;
        for (const HeaderName &n : kHeaderNames) {
            if (!(want_ & n.bit) || !starts_ci(l, n.name))
                continue;
            // cur_ is still null here, so the continuation lines of a repeated From are dropped
            // with it. Other repeated headers are appended to their field.
            if (n.bit == H_FROM && h_->has_from)
                break; // from only when not yet set
            cur_bit_ = n.bit;
            cur_ = field_of(h_, n.bit);
            std::string_view rest = l.substr(std::strlen(n.name));
            std::string piece(rest);
            if (n.bit == H_DATE) {
                while (!piece.empty() && piece.back() == '\n')
                    piece.pop_back();
            } else {
                piece = squash(rest);
            }
            add_piece(cur_, piece);
            break;
        }
    }

  private:
    unsigned want_;
    Headers *h_;
    std::string *cur_ = nullptr;
    unsigned cur_bit_ = 0;
};

// Zeroes the whole field and copies at most width - 1 bytes, so the result is terminated and no
// old bytes remain behind it. width must be at least 1.
void copy_text(char *out, size_t width, std::string_view text) {
    size_t n = std::min(width - 1, text.size());
    std::memset(out, 0, width);
    std::memcpy(out, text.data(), n);
}

std::string after_last_bang(const std::string &s) {
    size_t b = s.rfind('!');
    return b == std::string::npos ? s : s.substr(b + 1);
}

void summarise(const Headers &h, const ScanOptions &opt, Record *r) {
    if (h.has_date) {
        int64_t t = parsedate(h.date.c_str(), opt.now);
        // A date that cannot be parsed is stored as -1, and datestr is then left untouched.
        r->date = static_cast<int32_t>(t);
        if (t != -1)
            datetext(static_cast<time_t>(t), r->datestr);
    }
    if (h.has_to)
        copy_text(r->to, sizeof r->to, h.to);
    if (h.has_from) {
        std::string name, address;
        fromname(h.from, &name, &address, nullptr);
        std::string shown = name.empty() ? address : name;
        // fromname leaves the domain out of address, so it can be compared with the bare login
        // name. On a match the message is the user's own, and the recipient is shown instead of
        // the sender.
        if (!address.empty() && h.has_to && address.size() <= opt.login.size() &&
            ci_prefix(address.c_str(), opt.login.c_str(), static_cast<int>(address.size()))) {
            std::string tname, taddr;
            fromname(h.to, &tname, &taddr, nullptr);
            shown = "To: " + (tname.empty() ? taddr : tname);
        }
        copy_text(r->from, sizeof r->from, after_last_bang(shown));
        r->flags |= F_NEW;
    }
    if (h.has_subject) {
        // Only the first line of a folded subject is shown. Control characters are expanded before
        // the text is cut to the field's width.
        std::string first = h.subject.substr(0, h.subject.find('\n'));
        copy_text(r->subject, sizeof r->subject, opt.ctrlfil ? ctrl_filter(first) : first);
    }
}

// One piece with NUL read as "@".
std::string clean(std::string_view piece) {
    // The replacement keeps the length, so offsets still hold, and a NUL can no longer cut the
    // text short where it is passed on as a C string.
    std::string s(piece);
    std::replace(s.begin(), s.end(), '\0', '@');
    return s;
}

} // namespace

// A 300-byte line comes back as 255 bytes without a newline and then 45 with it. Callers advance
// by the size returned.
std::string_view next_piece(std::string_view box, int64_t pos) {
    if (pos < 0 || static_cast<size_t>(pos) >= box.size())
        return {};
    std::string_view rest = box.substr(static_cast<size_t>(pos));
    size_t n = std::min(rest.size(), kPiece);
    const void *nl = std::memchr(rest.data(), '\n', n);
    if (nl)
        n = static_cast<size_t>(static_cast<const char *>(nl) - rest.data()) + 1;
    return rest.substr(0, n);
}

std::string ctrl_filter(std::string_view text) {
    std::string out;
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            out += '^';
            out += static_cast<char>(u + 0x40);
        } else {
            out += c;
        }
    }
    return out;
}

// With 5-byte delimiters, a box of prefix, "From: x\n", "\n", "body\n" and suffix gives a record
// with start 5 and length 14, and next is 24. offset moves only past delimiters and finished
// messages; when message() returns false it stays before the refused one.
ScanOutcome scan_mailbox(std::string_view box, int64_t from, const ScanOptions &opt,
                         ScanEvents &events) {
    ScanOutcome out{from, false, false};
    int64_t pos = from;
    bool open = false, in_header = false;
    Record r;
    Headers h;
    Collector *col = nullptr;
    Collector collector(H_DATE | H_FROM | H_SENDER | H_TO | H_SUBJECT, &h);
    // Clearing in_header makes this run once per message: at the blank line after the header, or
    // from close when there was none.
    auto finish_header = [&] {
        if (in_header)
            summarise(h, opt, &r);
        in_header = false;
    };
    auto close = [&](int64_t next) {
        finish_header();
        open = false;
        if (!events.message(r, next)) {
            out.stopped = true;
            return false;
        }
        return true;
    };
    for (;;) {
        std::string_view raw = next_piece(box, pos);
        if (raw.empty())
            break;
        std::string line = clean(raw);
        int64_t next = pos + static_cast<int64_t>(raw.size());
        if (line == opt.prefix || line == opt.suffix) {
            // In digest mode a delimiter belongs to the enclosing message, so the scan ends in
            // front of it.
            if (opt.digest) {
                if (open && !close(pos))
                    return out;
                out.offset = pos;
                return out;
            }
            if (open && !close(next))
                return out;
            out.offset = next;
            pos = next;
            continue;
        }
        if (opt.digest && line.compare(0, std::strlen(kDigestCut), kDigestCut) == 0) {
            if (open && !close(pos))
                return out;
            out.offset = next;
            pos = next;
            continue;
        }
        if (!open) {
            // Blank lines between messages neither start a message nor count as partial text at
            // the end.
            if (line == "\n") {
                pos = next;
                continue;
            }
            events.dot();
            open = in_header = true;
            r = Record();
            // Reset in place, because the collector keeps the address of h.
            h = Headers();
            col = &collector;
            r.start = static_cast<int32_t>(pos);
            if (opt.digest)
                r.flags = F_NEW;
        }
        r.length += static_cast<int32_t>(raw.size());
        if (in_header) {
            if (line == "\n")
                finish_header();
            else
                col->line(line);
        }
        pos = next;
    }
    // Unclosed text is not reported outside digest mode. offset stays at its start, so a later
    // scan from there can read it again once it is complete.
    if (open) {
        if (opt.digest) {
            close(pos);
            out.offset = pos;
        } else {
            out.partial = true;
        }
    }
    return out;
}

void hdr_fetch(std::string_view box, int64_t start, int64_t length, unsigned want,
               const ScanOptions &opt, Headers *h) {
    Collector col(want, h);
    // A length reaching past the box is cut to its end. The limit is tested only where a piece
    // begins, so the last piece may run beyond it.
    int64_t end = std::min<int64_t>(start + length, static_cast<int64_t>(box.size()));
    for (int64_t pos = start; pos < end;) {
        std::string_view raw = next_piece(box, pos);
        if (raw.empty())
            break;
        std::string line = clean(raw);
        if (line == "\n" || line == opt.prefix || line == opt.suffix)
            break;
        col.line(line);
        pos += static_cast<int64_t>(raw.size());
    }
}

void fromname(const std::string &text, std::string *name, std::string *address,
              std::string *domain) {
    if (name)
        name->clear();
    if (address)
        address->clear();
    if (domain)
        domain->clear();
    ap_outtype = AP_822;
    // Collected fields hold one line per piece, and only the first is parsed.
    std::string one = text.substr(0, text.find('\n'));
    ApNode tree = nullptr, g = nullptr, n = nullptr, l = nullptr, d = nullptr, ro = nullptr;
    if (ap_str2parts(one.c_str(), nullptr, &tree, &g, &n, &l, &d, &ro) != 0) {
        ap_freetree(tree);
        return;
    }
    if (name && n) {
        // Joins the words of the phrase with single spaces, passes over comments and stops at the
        // first node of another kind.
        for (ApNode p = n; p && (p->ap_obtype == APV_PHRASE_START || p->ap_obtype == APV_PHRASE ||
                                 p->ap_obtype == APV_COMMENT);
             p = p->ap_next) {
            if (p->ap_obtype == APV_COMMENT || !p->ap_obvalue)
                continue;
            if (!name->empty())
                *name += ' ';
            *name += p->ap_obvalue;
        }
    }
    if (address && l && l->ap_obvalue) {
        // Domains found before the local part form the route: a and b with local part user give
        // "@a,@b:user".
        std::string route;
        for (ApNode p = ro; p && p != l; p = p->ap_next)
            if ((p->ap_obtype == APV_DOMAIN || p->ap_obtype == APV_DLIT) && p->ap_obvalue)
                route += (route.empty() ? "@" : ",@") + std::string(p->ap_obvalue);
        *address = route.empty() ? l->ap_obvalue : route + ":" + l->ap_obvalue;
    }
    if (domain && d && d->ap_obvalue)
        *domain = d->ap_obvalue;
    // The tree can go only now, after the values have been copied out of its nodes.
    ap_freetree(tree);
}
