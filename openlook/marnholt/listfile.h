// The two list files of the administration client, without X: access
// flags, the line reader and its normalisers, validation, load and save.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace marnholt {

constexpr size_t kLineMax = 1024;  // a line is read 1023 characters at a time
constexpr int kColumn = 14;        // width of the first two display columns

enum class ListKind { Displays, Hosts };

const char* list_path(ListKind kind);

// Each cuts the line at its first "#" or newline first; an empty result
// means the line holds no entry.
std::string normalise_display(const std::string& line);
std::string normalise_host(const std::string& line);
using Normaliser = std::string (*)(const std::string&);
Normaliser normaliser_for(ListKind kind);

// The next non-empty normalised entry, or false at the end of the stream.
// The rest of an over-long line is discarded, not read as a line of its own.
bool GetLine(FILE* stream, Normaliser normalise, std::string* entry);

std::string format_display(const std::string& display, const std::string& host,
                           const std::string& netspec);
// The three words of a display entry (fewer when the entry has fewer).
std::vector<std::string> split_words(const std::string& entry);

// Empty when the value is accepted; otherwise the footer message.
std::string validate_entry(const std::string& value, const char* illegal);
extern const char kDisplayIllegal[];  // ":#"
extern const char kOtherIllegal[];    // "#"

// A failure of a call that must work: the program reports it and exits 2.
struct Fatal {
    bool set = false;
    std::string message;
    int err = 0;
};
// "prog: message (system error)" as the fatal line prints it, no newline.
std::string fatal_line(const std::string& prog, const Fatal& f);

struct Access {
    bool exists = false, readable = false, writable = false;
};
// Against the effective ids; a file that does not exist takes its
// directory's bits.
Access check_access(const std::string& path, Fatal* fatal);

struct LoadResult {
    std::vector<std::string> entries;
    bool writable = false;
    std::string footer;  // empty: nothing to say
};
LoadResult load_list(const std::string& path, ListKind kind, Fatal* fatal);

// Writes every non-empty entry, one a line, replacing the file whole.
// Returns the footer message ("Can't open ... for writing.") or empty.
std::string save_list(const std::string& path, const std::vector<std::string>& entries,
                      Fatal* fatal);

// The flags of one window's file.
struct ListState {
    bool changed = false;
    bool verify = false;    // may the window be dismissed after an Apply
    bool writable = true;
};
// The window's Apply: saves when changed, dropping empty entries from
// *entries first. Returns the footer message, empty for none.
std::string apply_list(ListState* st, const std::string& path, std::vector<std::string>* entries,
                       Fatal* fatal);
// The window's Reset: true when the file is to be loaded again;
// otherwise *footer says why not.
bool reset_list(ListState* st, std::string* footer);

}  // namespace marnholt
