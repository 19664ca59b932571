// Member files and list aliases as text: pure functions, no files.
#pragma once

#include <string>
#include <vector>

// The lines of a member file without their line feeds; a last line without
// one is a line all the same.
std::vector<std::string> member_lines(const std::string &text);
// A line equal to address, letter case ignored.
bool member_has(const std::string &text, const std::string &address);
// The file without the lines equal to address (case ignored), every kept
// line ended by a line feed; the dropped lines go to *removed.
std::string member_without(const std::string &text, const std::string &address,
                           std::vector<std::string> *removed);
// What to write to append address: a line feed first when the file's last
// line has none.
std::string member_append(const std::string &text, const std::string &address);

// The member file named by an alias value: from the first "/" after
// ":include:" up to the first "," or the end, cut before an "@" whose rest
// is the host. false when the value has no ":include:"; *path is empty when
// no "/" follows it.
bool include_path(const std::string &value, std::string *path, std::string *host);
// How many comma-separated elements of a request alias equal the mail id
// (case ignored; blanks are part of the elements).
int manager_count(const std::string &request_value, const std::string &mailid);
// Runs of white space become one blank; none at either end.
std::string collapse(const std::string &line);

// The bodies of the two requests.
std::string creation_body(const std::string &name, const std::string &function,
                          const std::string &from, const std::string &maintainers);
std::string change_body(const std::string &list, bool confirmation,
                        const std::vector<std::string> &names);
