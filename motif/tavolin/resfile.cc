/*
 * Turns rows of widget resources into text and reads one of the forms back. The outputs are a
 * tab-separated description, a column listing, a C routine and a UIL module, each built in memory
 * as one string from the rows and a label. Reading back takes two steps: parse_description splits
 * the text into lines of plain strings, then merge_description converts each value through
 * convert_field and stores it in the row of that name. The writer and the reader share conventions
 * such as "Null_String" and underscores for blanks, so a change to one side needs the same change
 * on the other. No state is kept between calls.
 */
#include "resfile.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tv {

namespace {

// The attribute lets the compiler check the arguments against the format string. It stands on a
// separate declaration because GCC does not accept it in this place on a definition.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats twice: the first pass only measures, the second writes into a string of that length. An
// empty result or a formatting error gives an empty string.
std::string format(const char* fmt, ...) {
    va_list ap, ap2;
    va_start(ap, fmt);
    // The first vsnprintf uses up `ap`, so the second pass needs its own copy, taken before that
    // call.
    va_copy(ap2, ap);
    int n = vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) vsnprintf(&out[0], size_t(n) + 1, fmt, ap2);
    va_end(ap2);
    return out;
}

// Longest name and type, in bytes, that parse_description accepts; a name of exactly 50 still
// passes.
constexpr size_t kMaxNameField = 50, kMaxTypeField = 48;

// Decimal text to a long; false when it is not a number as a whole.
bool decimal(const std::string& s, long* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    long v = strtol(s.c_str(), &end, 10);
    // `*end` is nonzero when text is left over, so "12x" and "abc" both fail. Leading blanks and a
    // sign are accepted by strtol.
    if (errno || *end) return false;
    *out = v;
    return true;
}

}  // namespace

std::string blanks_to_underscores(std::string s) {
    for (char& c : s)
        if (c == ' ') c = '_';
    return s;
}

// Callbacks and other groups without a case of their own are written as their plain number.
std::string description_text(const std::string& label, const std::vector<ResRow>& rows) {
    std::string out = "WIDGET NAME: " + blanks_to_underscores(label) + "\n";
    for (const ResRow& r : rows) {
        if (!r.editable) continue;
        std::string v;
        switch (r.group) {
            case kCompound:
            case kString: v = r.has_value ? r.text : "Null_String"; break;
            // A pixel without a colour name is written as its number; convert_field tries the
            // field as a name first and then as a decimal.
            case kPixel: v = r.text.empty() || r.text == kNoColourName ? std::to_string(r.value) : r.text; break;
            case kBoolean: v = std::to_string(r.value ? 1 : 0); break;
            default: v = std::to_string(r.value);
        }
        out += r.name + "\t" + r.type + "\t" + v + "\n";
    }
    return out;
}

std::string listing_text(const std::string& label, const std::vector<ResRow>& rows) {
    std::string out = "WIDGET NAME: " + blanks_to_underscores(label) + "\n";
    for (const ResRow& r : rows) {
        // These groups carry text worth showing beside the number. The widths are minimums: a
        // longer name is not cut but shifts the columns after it.
        if (r.group == kCompound || r.group == kString || r.group == kPixel)
            out += format("%-20s%-20s%-20s%-5ld [%s]\n", r.defining_class.c_str(), r.name.c_str(), r.type.c_str(),
                          r.value, r.text.c_str());
        else
            out += format("%-20s%-20s%-20s%-5ld\n", r.defining_class.c_str(), r.name.c_str(), r.type.c_str(),
                          r.value);
    }
    return out;
}

// `lines` is emptied first, but on a false return it may hold the lines read before the bad one,
// and `label` may already be set.
bool parse_description(const std::string& text, std::string* label, std::vector<DescLine>* lines) {
    lines->clear();
    size_t at = text.find("WIDGET NAME:");
    if (at == std::string::npos) return false;
    size_t p = at + strlen("WIDGET NAME:");
    while (p < text.size() && (text[p] == ' ' || text[p] == '\n')) ++p;
    // The label ends at the first blank or newline, which is why the writer turns its blanks into
    // underscores: "Push_Button" comes back as "Push Button".
    size_t e = p;
    while (e < text.size() && text[e] != ' ' && text[e] != '\n') ++e;
    if (e == p) return false;
    *label = text.substr(p, e - p);
    for (char& c : *label)
        if (c == '_') c = ' ';
    size_t nl = text.find('\n', at);
    // A label with no newline after it is a valid description without resources.
    if (nl == std::string::npos) return true;
    // Only lines ended by a newline count.
    for (size_t start = nl + 1, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = text.substr(start, end - start);
        size_t t1 = line.find('\t');
        // With no first tab t2 is npos as well, so the one test below rejects lines with no tab or
        // just one, empty lines included.
        size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string::npos) return false;
        DescLine d{line.substr(0, t1), line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1)};
        // Anything from a third tab on is dropped: a value part of "5<TAB>x" is kept as "5".
        size_t t3 = d.value.find('\t');
        if (t3 != std::string::npos) d.value.resize(t3);
        if (d.name.empty() || d.name.size() > kMaxNameField || d.type.size() > kMaxTypeField) return false;
        lines->push_back(d);
    }
    return true;
}

Converted convert_field(const std::string& type, const std::string& field,
                        const std::function<bool(const std::string&, long*)>& pixel_by_name) {
    Converted c;
    switch (type_group(type)) {
        case kBoolean:
            c.ok = true;
            // Any text other than "False" and "0" counts as true, an empty field included.
            c.number = field == "False" || field == "0" ? 0 : 1;
            break;
        case kCompound:
        case kString:
            // The writer's "Null_String" is no value for both groups.
            c.ok = true;
            // "0" means no value only for compound strings; for a plain string it is the text "0".
            c.has_value = !(field == "Null_String" || (type_group(type) == kCompound && field == "0"));
            if (c.has_value) c.text = field;
            break;
        case kCallback:
            c.ok = true;
            c.number = field == "OFF" || field == "0" ? 0 : 1;
            break;
        case kPixel: {
            long p = 0;
            // The name lookup goes first and may be absent. When only the decimal reading
            // succeeds, `text` stays empty, so description_text writes the number again.
            if (pixel_by_name && pixel_by_name(field, &p)) {
                c.ok = true;
                c.number = p;
                c.text = field;
            } else if (decimal(field, &p)) {
                c.ok = true;
                c.number = p;
            }
            break;
        }
        case kNumeric: {
            long v = 0;
            // `number` is filled in even when `ok` is false, so callers must test `ok` before
            // using it.
            c.ok = decimal(field, &v) && v != -1;
            c.number = v;
            break;
        }
        default: break;
    }
    return c;
}

// Rows merged before a failing line keep their new values. A line whose name matches no row is
// passed over without an error, and a repeated name overwrites the earlier value.
bool merge_description(const std::vector<DescLine>& lines, std::vector<ResRow>& rows,
                       const std::function<bool(const std::string&, long*)>& pixel_by_name) {
    for (const DescLine& d : lines) {
        for (ResRow& r : rows) {
            if (r.name != d.name) continue;
            if (!r.editable) break;
            // The conversion goes by the type written in the line, not by the row's own type.
            Converted c = convert_field(d.type, d.value, pixel_by_name);
            if (!c.ok) return false;
            r.value = c.number;
            r.has_value = c.has_value;
            r.text = c.text;
            r.loaded = true;
            break;
        }
    }
    return true;
}

std::string c_escape(const std::string& s) {
    std::string out;
    // Unsigned, so that bytes from 0x80 up are not negative and mistaken for control characters;
    // they pass through unchanged.
    for (unsigned char ch : s) {
        if (ch == '\\' || ch == '"') {
            out += '\\';
            out += char(ch);
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch < 0x20 || ch == 0x7f || ch == '?') {
            // Octal of three digits cannot run into what follows; '?' would
            // start a trigraph.
            out += format("\\%03o", ch);
        } else {
            out += char(ch);
        }
    }
    return out;
}

std::string uil_escape(const std::string& s) {
    std::string out;
    for (unsigned char ch : s) {
        if (ch == '\\' || ch == '"') {
            out += '\\';
            out += char(ch);
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch < 0x20 || ch == 0x7f) {
            out += format("\\%d\\", ch);
        } else {
            out += char(ch);
        }
    }
    return out;
}

namespace {

// A C comment's text that cannot end the comment.
std::string comment_safe(std::string s) {
    for (size_t i; (i = s.find("*/")) != std::string::npos;) s.replace(i, 2, "* /");
    return s;
}

}  // namespace

// The generated code uses MAX_ARGS and GenericCallback without defining them, so `tmpl` has to
// provide them.
std::string generate_c(const std::string& tmpl, const std::string& label, const std::string& create_fn,
                       const std::vector<ResRow>& rows) {
    size_t compounds = 0;
    // This condition must select the same rows as the branch below that fills tcs; otherwise the
    // generated array has the wrong size.
    for (const ResRow& r : rows)
        if (r.editable && r.changed && r.group == kCompound && r.has_value && r.type != "XmStringTable") ++compounds;
    std::string o = tmpl;
    o += "/*****************************************************/\n";
    o += "Widget GenericRoutine (parent)\n";
    o += "Widget parent;\n{\n";
    o += "    Cardinal n, i, cpd_str = 0;\n    Arg  args[MAX_ARGS];\n";
    o += "    Widget widget;\n\n";
    // At least one element, since standard C has no arrays of length zero.
    o += format("    XmString tcs [%zu];\n\n", compounds ? compounds : 1);
    o += "    \n\n\n/**************** create the widget ************/\n";
    o += "    n = 0;\n";
    o += format("    widget = %s(parent, \"%s\", args, n);\n", create_fn.c_str(), c_escape(label).c_str());
    o += "\n\n\n";
    o += "    /*set up the resources for the widget*/\n";
    int k = 0;
    for (const ResRow& r : rows) {
        if (!r.changed || !r.editable) continue;
        const char* n = r.name.c_str();
        if (r.group == kCallback) {
            o += format("    XtSetArg (args [n], XmN%s, NULL); n++;\n", n);
        } else if (r.group == kCompound) {
            if (!r.has_value) {
                o += format("    XtSetArg (args [n], XmN%s, (XmString) NULL); n++;\n", n);
            } else if (r.type == "XmStringTable") {
                // A string table leaves only a comment in the C code and takes no tcs slot, hence
                // its exclusion from the count above.
                o += format("/* list = %s */\n", comment_safe(r.text).c_str());
            } else {
                o += format("    tcs [%d] = XmStringLtoRCreate (\"%s\", XmSTRING_DEFAULT_CHARSET);\n", k,
                            c_escape(r.text).c_str());
                o += format("    XtSetArg (args [n], XmN%s, tcs [%d]); n++;\n", n, k);
                // cpd_str counts in the generated program what `k` counts here, and it bounds the
                // freeing loop.
                o += "    cpd_str++;\n";
                ++k;
            }
        } else if (r.group == kString) {
            if (!r.has_value)
                o += format("    XtSetArg (args [n], XmN%s, (char *) NULL); n++;\n", n);
            else
                o += format("    XtSetArg (args [n], XmN%s, \"%s\"); n++;\n", n, c_escape(r.text).c_str());
        } else {
            o += format("    XtSetArg (args [n], XmN%s, %ld); n++;\n", n, r.value);
            if (r.group == kPixel)
                o += format("    /* color = %s, pixel = %ld */\n", comment_safe(r.text).c_str(), r.value);
        }
    }
    o += "    /* End the resource loading */\n";
    o += "\n    /* Now set the values */\n";
    o += "    XtSetValues (widget, args, n);\n\n";
    // The strings are freed after XtSetValues, which still has to read them through args.
    if (k > 0) {
        o += "    for (i = 0; i < cpd_str; i++)\n";
        o += "        XmStringFree (tcs [i]);\n";
    }
    // Callbacks are added after XtSetValues, because the NULL set above for a changed callback
    // would clear a list filled earlier. Here a nonzero value alone decides, whether or not the
    // row changed.
    for (const ResRow& r : rows) {
        if (r.group != kCallback || !r.value) continue;
        o += "    /********here is a callback being resgistered*******/\n";
        o += format("    XtAddCallback(widget, XmN%s, \n                  GenericCallback, \"%s\");\n", r.name.c_str(),
                    r.name.c_str());
    }
    o += "    return (widget);\n";
    o += "}\n";
    return o;
}

std::string uil_quote_message(const std::string& message) {
    std::string o = "\"";
    for (size_t i = 0; i < message.size(); ++i) {
        // The position counts message characters before escaping: 80 characters stay in one
        // literal, 81 make two. Escaping one character at a time keeps an escape from being split
        // across the break.
        if (i > 0 && i % 80 == 0) o += "\" &\n\"";
        o += uil_escape(std::string(1, message[i]));
    }
    return o + "\";";
}

// With a message the module header is written here and `tmpl` must end inside an open controls
// block; without one, `tmpl` must open the module and the controls block is opened here.
std::string generate_uil(const std::string& tmpl, const std::string& label, const std::string& uil_class,
                         const std::vector<ResRow>& rows, const std::string* message,
                         const std::string* text_tmpl) {
    std::string name = blanks_to_underscores(label);
    std::vector<std::string> declared;
    std::string o;
    if (message) {
        o += "module Test\n";
        o += "        version = 'v1.0'\n";
        o += "        names = case_sensitive\n\n";
        o += " value\n";
        o += "        message : " + uil_quote_message(*message) + "\n\n";
        // These two count as declared already, so rows using them add no colour line below.
        declared = {"navy", "wheat"};
    }
    o += tmpl;
    if (!message) o += "    controls {\n";
    o += format("                  %s    %s;\n", uil_class.c_str(), name.c_str());
    o += "    };\n   callbacks {\n    };\n  };\n\n\n\n  value\n";
    for (const ResRow& r : rows) {
        // Unchanged and read-only rows are declared too; only the arguments further down are
        // limited to changed rows.
        if (r.group != kPixel || r.text.empty() || r.text == kNoColourName) continue;
        bool seen = false;
        for (const std::string& d : declared) seen = seen || d == r.text;
        if (seen) continue;
        // The identifier gets underscores while the quoted colour name keeps its blanks:
        // light_blue: color ('light blue').
        o += format("        %s: color ('%s');\n", blanks_to_underscores(r.text).c_str(), uil_escape(r.text).c_str());
        declared.push_back(r.text);
    }
    o += "\n";
    o += "  object\n";
    o += format("        %s :  %s {\n", name.c_str(), uil_class.c_str());
    o += "            arguments {\n";
    for (const ResRow& r : rows) {
        if (!r.editable || !r.changed || r.group == kCallback) continue;
        const char* n = r.name.c_str();
        if (r.group == kBoolean) {
            o += format("                XmN%s =  %s;\n", n, r.value ? "true" : "false");
        } else if (r.group == kCompound) {
            // A null value produces no argument at all here, whereas generate_c sets an explicit
            // NULL.
            if (!r.has_value) continue;
            if (r.type == "XmStringTable") {
                std::vector<std::string> items = split_compound_text(r.text);
                // Each item is escaped before joining, so whatever join_for_uil adds around the
                // items is left unescaped.
                for (std::string& it : items) it = uil_escape(it);
                o += format("                XmN%s =  string_table (%s);\n", n, join_for_uil(items).c_str());
            } else {
                o += format("                XmN%s =  compound_string (\"%s\");\n", n, uil_escape(r.text).c_str());
            }
        } else if (r.group == kString) {
            if (r.has_value) o += format("                XmN%s =  (\"%s\");\n", n, uil_escape(r.text).c_str());
        } else if (r.group == kPixel) {
            o += format("                XmN%s =  %s;\n", n, blanks_to_underscores(r.text).c_str());
        } else {
            o += format("                XmN%s =  %ld;\n", n, r.value);
        }
    }
    o += "            };\n        callbacks {\n            };\n        };\n\n\n";
    if (message && text_tmpl) o += *text_tmpl;
    o += "end module;\n";
    return o;
}

}  // namespace tv
