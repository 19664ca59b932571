// The ".hlp" help file: a topic count line, then per topic a 13-character
// id, a title line, a text-length line and exactly that many text bytes.
// Pure data in and out; no X, no program state.
#pragma once

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

namespace quibrel {

constexpr int kMaxTopics = 50;
constexpr size_t kIdLength = 13;
constexpr size_t kMaxTitle = 81;
// The id of no particular topic, and of a fresh one.
constexpr const char* kNoTopicId = "000000%000000";

struct Topic {
    std::string title;  // no newline, at most kMaxTitle bytes
    int text_length = 0;  // as last stored; the writer uses text.size()
    std::string text;
    std::string id;  // exactly kIdLength bytes
};

// The fixed table of the file's topics in file order. A load replaces the
// records from index 0; those past `count` keep old contents, never shown.
struct HelpTable {
    Topic topics[kMaxTopics];
    int count = 0;
};

// Parses a whole file into `out` (a fresh table). False when the bytes are
// not a help file: a count outside 0..50, a negative text length or one
// running past the end, a title over 81 bytes, or an early end.
bool parse_help(std::string_view bytes, HelpTable* out);

// The file's bytes for the first `count` topics.
std::string format_help(const HelpTable& t);

// TopicLookup: the index of the first topic whose id is `id`, or -1.
int TopicLookup(const HelpTable& t, std::string_view id);

// NewTopicId: "MMDDYY%HHMMSS" of `when` in local time.
std::string NewTopicId(std::time_t when);
std::string NewTopicId();

// An id typed by the user: its first 13 bytes, padded with blanks.
std::string typed_topic_id(std::string_view typed);

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using HelpStream = std::unique_ptr<std::FILE, FileCloser>;

// HelpFileFind: opens `name` (".hlp" appended unless it holds ".hlp"
// anywhere) as it stands, else under each element of `search_path` split at
// ':' (an empty element is the root). `dir` gets `cwd` for a name found as
// it stands, the element as written for one found on the path, "" when none.
HelpStream HelpFileFind(const char* search_path, const std::string& name, const std::string& cwd,
                        std::string* dir);

// Every byte of an open stream.
std::string read_stream(std::FILE* f);

}  // namespace quibrel
