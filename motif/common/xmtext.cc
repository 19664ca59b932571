/*
 * Reads text out of compound strings and builds new ones. Both readers share one segment walk and
 * differ only in where it stops.
 */
#include "xmtext.h"

namespace mc {

namespace {

// Walks the segments; stops after the first text one unless `all`.
std::string segments(XmString s, bool all) {
    std::string out;
    XmStringContext ctx;
    if (!s || !XmStringInitContext(&ctx, s)) return out;
    char* text = nullptr;
    XmStringCharSet tag = nullptr;
    XmStringDirection dir;
    Boolean sep;
    while (XmStringGetNextSegment(ctx, &text, &tag, &dir, &sep)) {
        // Noted before the text is freed. A segment without text, such as a separator, leaves it
        // false, so the first-text walk goes on.
        bool got = text != nullptr;
        if (text) out += text;
        // Text and tag are allocated for each segment and belong to this loop; XtFree accepts
        // null.
        XtFree(text);
        XtFree(tag);
        text = nullptr;
        tag = nullptr;
        if (got && !all) break;
    }
    XmStringFreeContext(ctx);
    return out;
}

}  // namespace

std::string xmstring_first(XmString s) { return segments(s, false); }
std::string xmstring_all(XmString s) { return segments(s, true); }

XmString xmstring_make(const std::string& text) {
    return XmStringCreateLtoR(const_cast<char*>(text.c_str()),
                              const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
}

}  // namespace mc
