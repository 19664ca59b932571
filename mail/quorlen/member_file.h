// The member files on disk. Changes are made under the file's lock; a
// removal writes a complete new copy beside the file and renames it over
// the old one, so readers see the old list or the new one, never a part.
// Each prints its own messages.
#pragma once

#include <string>

// The whole file; false (after "Can't open file '%s'") when it cannot be read.
bool member_read(const std::string &path, std::string *text);
// Copies the file to the standard output; false when it cannot be read.
bool member_print(const std::string &path);
bool member_add(const std::string &path, const std::string &address);
// Drops every line equal to address; mode is the list's mode.
bool member_remove(const std::string &path, const std::string &address, int mode);
