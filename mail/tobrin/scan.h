// The mailbox scanner: finds the messages between delimiter lines and builds
// their index records. Works on the mailbox's bytes; no terminal, no files.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "index_file.h"

constexpr size_t kPiece = 255;    // lines are read in pieces of at most this
constexpr size_t kFieldMax = 510; // collected header text
constexpr const char *kDigestCut = "--------------------";

struct ScanOptions {
    std::string prefix = "\001\001\001\001\n";
    std::string suffix = "\001\001\001\001\n";
    std::string login; // the user's login name
    bool ctrlfil = true;
    bool digest = false; // split one message into its parts
    time_t now = 0;
};

class ScanEvents {
  public:
    virtual ~ScanEvents() = default;
    // A message ended by a delimiter line; next is the offset after that
    // line (in digest mode, after the part's last line). false stops the scan.
    virtual bool message(const Record &r, int64_t next) = 0;
    virtual void dot() {}
};

struct ScanOutcome {
    int64_t offset; // past the last message found
    bool partial;   // text at the end that no delimiter closed
    bool stopped;   // message() asked to stop
};

ScanOutcome scan_mailbox(std::string_view box, int64_t from, const ScanOptions &opt,
                         ScanEvents &events);

// The next line piece of box at pos: up to and including a newline, at most
// kPiece bytes. Empty at the end.
std::string_view next_piece(std::string_view box, int64_t pos);

// Collected header fields, as the scanner and the answer commands read them.
struct Headers {
    std::string date, from, sender, reply_to, to, cc, subject;
    bool has_date = false, has_from = false, has_to = false, has_subject = false;
    bool has_reply_to = false, has_cc = false;
};
enum HeaderWant : unsigned {
    H_DATE = 1,
    H_FROM = 2,
    H_SENDER = 4,
    H_REPLY_TO = 8,
    H_TO = 16,
    H_CC = 32,
    H_SUBJECT = 64
};
// Collects the wanted fields of the message that starts at start, up to its
// first blank line, a delimiter line, its end or the end of box.
void hdr_fetch(std::string_view box, int64_t start, int64_t length, unsigned want,
               const ScanOptions &opt, Headers *h);

// The first address of text: its phrase, its route and local part, its domain.
// All empty on a syntax error or when there is none.
void fromname(const std::string &text, std::string *name, std::string *address,
              std::string *domain);

// A control character as "^" and the character plus 0x40.
std::string ctrl_filter(std::string_view text);
