// Shell-style patterns ("*.hlp", "x[ab]*", "?") as directory filters,
// through ed-style expressions that must cover the whole name.
#pragma once

#include <string>

#include "dirmgr.h"

namespace quibrel {

// "*" becomes ".*", "." becomes "\.", "?" becomes "."; bracket expressions
// are copied as they stand; a "$" is appended.
std::string PatternToRegex(const std::string& pattern);

// The filter and its compiled expression for `pattern`, to be owned by a
// manager (free it with *free_data). A pattern that does not compile
// prints "Regular Expression Error %d\n" and ends the program with 255.
void PatternFilter(const std::string& pattern, DirectoryFilter* filter, void** data,
                   DirectoryFreeData* free_data);

}  // namespace quibrel
