// The mail spool as tarrin reads it, free of X: the one-line summaries of
// its messages, one message read for the view with its headers filtered,
// and the decision a rescan takes from the spool's status.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace tarrin {

// Lines and bytes of a spool. Lines come whole (any length) with their
// newline when they have one.
class Source {
  public:
    virtual ~Source() = default;
    virtual bool line(std::string* out) = 0;
    // Appends up to n bytes to out (n counted by the caller); false at end.
    virtual bool bytes(size_t n, std::string* out) = 0;
    virtual void skip(size_t n) = 0;
    // Skips the next byte when it is a newline.
    virtual void skip_newline() = 0;
};

class MemorySource : public Source {
  public:
    MemorySource(const char* data, size_t size) : data_(data), size_(size) {}
    explicit MemorySource(const std::string& s) : MemorySource(s.data(), s.size()) {}
    bool line(std::string* out) override;
    bool bytes(size_t n, std::string* out) override;
    void skip(size_t n) override;
    void skip_newline() override;

  private:
    const char* data_;
    size_t size_, pos_ = 0;
};

// Reads an open file; the caller owns and closes it.
class FileSource : public Source {
  public:
    explicit FileSource(FILE* f) : f_(f) {}
    bool line(std::string* out) override;
    bool bytes(size_t n, std::string* out) override;
    void skip(size_t n) override;
    void skip_newline() override;

  private:
    FILE* f_;
};

const size_t kMaxMessages = 50000;
const size_t kSenderFrom = 29;   // from a "From " line
const size_t kSenderColon = 28;  // from a "From:" line
const size_t kSubject = 79;
const size_t kViewMax = 32767;  // the message view, its terminator included

// "sender << subject" of each message in file order, at most kMaxMessages.
std::vector<std::string> scan(Source& src);

// The sender of a "From " line (the line itself) and of a "From:" line.
std::string sender_of_from_line(const std::string& line);
std::string sender_of_colon_line(const std::string& line);
// A Content-Length header's value; -1 when negative, missing or no number.
long long content_length(const std::string& line);

// Which header lines the view keeps.
struct HeaderFilter {
    bool keep = false;               // a keep list; else a strip list
    std::vector<std::string> words;  // lower case
};
// From leaveHeaders (wins when set) or stripHeaders.
HeaderFilter make_filter(const char* leave, const char* strip);
bool header_wanted(const HeaderFilter& f, const std::string& line);

struct MessageText {
    bool found = false;
    std::string text, title;
};
// Message `index` (0-based) of a spool whose list holds `listed` entries.
MessageText read_message(Source& src, const HeaderFilter& f, int index, int listed);

// One rescan's view of the spool's status.
struct Watch {
    long long mtime = 0, size = 0;
};
struct StatusSeen {
    bool ok = false;  // the status could be taken
    long long mtime = 0, atime = 0, size = 0;
};
enum class Rescan { Skip, Empty, Read };
struct RescanDecision {
    Rescan what = Rescan::Skip;
    bool new_mail = false;
};
RescanDecision decide(Watch* w, const StatusSeen& st);

// An icon label with "%d" replaced by the count.
std::string icon_label(const std::string& label, int count);

}  // namespace tarrin
