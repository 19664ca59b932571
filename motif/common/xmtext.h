// Text out of a Motif compound string whatever charset tag its segments
// carry: a UID compound_string's tag defeats the default-tag lookup, so the
// segments are walked instead.
#pragma once

#include <Xm/Xm.h>

#include <string>

namespace mc {

// The text of the first text segment ("" for a null or empty string).
std::string xmstring_first(XmString s);
// The texts of all segments joined in order.
std::string xmstring_all(XmString s);
// A compound string of `text` with the default charset; the caller frees it.
XmString xmstring_make(const std::string& text);

}  // namespace mc
