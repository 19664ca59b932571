/*
 * Saves and loads resource descriptions, writes listings and generates C or UIL source for the
 * active widget, working from rows that rows_of copies out of g.list. When a description or source
 * file already exists, ask_overwrite parks the request in pending; question_ok then removes the
 * file and calls the same writer again, which appends to a new one. Loading runs the other way:
 * the old widget is torn down, a new one is made from the label, and the parsed lines are merged
 * into its rows and put into the editors. The two mode variables tell the file dialogs' OK
 * handlers which route to take.
 */
#include "files.h"

#include <X11/IntrinsicP.h>
#include <Xm/Xm.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "children.h"
#include "colours.h"
#include "kinds.h"
#include "resedit.h"
#include "resfile.h"
#include "registry.h"
#include "tavolin.h"
#include "xmtext.h"

namespace tv {

ResMode res_mode = ResMode::kOpen;
PrintMode print_mode = PrintMode::kListing;

namespace {

// The format must hold exactly one %s. The result is cut at 599 characters.
std::string format_path(const char* fmt, const std::string& path) {
    char buf[600];
    snprintf(buf, sizeof buf, fmt, path.c_str());
    return buf;
}

void message(const char* fmt, const std::string& path) { show_message(format_path(fmt, path).c_str()); }

// True means that the path could be opened for reading and writing, not merely that something is
// there.
bool exists(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// Reads the file whole; false after showing why.
bool read_whole(const std::string& path, std::string* text) {
    FILE* f = fopen(path.c_str(), "r");
    if (!f) {
        message("Cannot open file %s\n", path);
        return false;
    }
    text->clear();
    char buf[8192];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
    // The error flag has to be read before fclose ends the stream.
    bool bad = ferror(f);
    fclose(f);
    // An empty file counts as an error too, so callers that get true have at least one byte.
    if (bad || text->empty()) {
        message("Error reading file %s\n", path);
        return false;
    }
    return true;
}

// Appends `text` to the file, creating it; every write and the close are
// checked, and a fault is shown.
bool append_file(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (fd < 0) {
        message("error creating or opening %s\n", path);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        ssize_t w = write(fd, text.data() + done, text.size() - done);
        // An interrupted write wrote nothing, so it is simply tried again.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        // A write may take less than it was given: if 60 of 100 bytes go out, the next round
        // starts at 60 and offers 40.
        done += size_t(w);
    }
    bool ok = done == text.size();
    // Some file systems report a failed write only at close, so its result counts as well.
    if (close(fd) != 0) ok = false;
    if (!ok) message("error writing %s\n", path);
    return ok;
}

// Removes the file by argument vector; false after showing why.
bool remove_file(const std::string& path) {
    // The path is an argument of its own, so no shell splits it, and "--" keeps a name such as
    // "-x" from being read as an option.
    mc::ChildResult r = mc::start_child({"rm", "--", path}, true);
    if (r.started && r.status == 0) return true;
    message("Cannot remove %s\n", path);
    return false;
}

std::vector<ResRow> rows_of(const ResourceList* l) {
    std::vector<ResRow> rows;
    for (const ResourceEntry& e : l->e) {
        ResRow r;
        r.name = e.name;
        r.type = e.type;
        r.defining_class = e.defining_class;
        r.group = e.group;
        r.editable = e.editable;
        r.changed = e.value.v != e.saved.v;
        r.value = static_cast<long>(e.value.v);
        r.has_value = e.value.v != 0;
        // Callback and string values are pointers, which mean nothing outside this process, so the
        // row carries 1 for set and 0 for null.
        if (e.group == kCallback) r.value = e.value.v ? 1 : 0;
        if (e.group == kCompound) r.value = e.value_text.number;
        if (e.group == kString) r.value = e.value.v ? 1 : 0;
        // Pixel 0 is a real colour, so a pixel keeps its name even when has_value is false; the
        // other two groups get an empty text then.
        if (e.has_value_text && (e.group == kCompound || e.group == kString || e.group == kPixel))
            r.text = r.has_value || e.group == kPixel ? e.value_text.text : "";
        rows.push_back(r);
    }
    return rows;
}

// The lookup handed to merge_description. The match is exact, case included, and *p is left alone
// when it fails.
bool pixel_by_name(const std::string& name, long* p) {
    for (const ColourEntry& c : colour_list) {
        if (c.name == name) {
            *p = static_cast<long>(c.pixel);
            return true;
        }
    }
    return false;
}

// Paths waiting on the question's OK, and what it does.
struct Pending {
    // For a description kind and tmpl stay empty; path is the file to be replaced.
    std::string kind, tmpl, path;
    bool description = false;
} pending;

void question_ok(Widget w, XtPointer, XtPointer) {
    if (pending.description)
        printf("in question ok, str = %s\n", pending.path.c_str());
    else
        printf("in question ok, type = %s, name = %s, file = %s\n", pending.kind.c_str(), pending.tmpl.c_str(),
               pending.path.c_str());
    fflush(stdout);
    XtUnmanageChild(w);
    // The writers take references and can end in ask_overwrite, which assigns pending, so they
    // work from a copy.
    Pending p = pending;
    if (!remove_file(p.path)) return;
    if (p.description) write_description(p.path);
    else generate_source(p.kind, p.tmpl, p.path);
}

void ask_overwrite(const Pending& p) {
    pending = p;
    // Without this a second question would add question_ok again, and one OK would run it twice.
    XtRemoveAllCallbacks(g.question_dialog, XmNokCallback);
    XtAddCallback(g.question_dialog, XmNokCallback, question_ok, nullptr);
    ask_question(format_path("File %s exists.\nOverwrite ?", p.path).c_str());
}

void format_error(const std::string& path) {
    message("Error in file format [%s]...Unable to load\n", path);
    tear_down(true);
}

}  // namespace

void write_description(const std::string& path) {
    if (!g.active || !g.list) return show_message("no active widget selected.");
    if (exists(path)) return ask_overwrite({"", "", path, true});
    // The dialog closes only after a complete write, so a failure leaves it up for another name.
    if (append_file(path, description_text(g.active_label, rows_of(g.list)))) XtUnmanageChild(g.res_file_dialog);
}

void load_description(const std::string& path) {
    XtUnmanageChild(g.res_file_dialog);
    std::string text;
    // Reading comes before the teardown, so an unreadable file returns without touching the
    // current widget.
    if (!read_whole(path, &text)) return;
    tear_down(true);
    std::string label;
    std::vector<DescLine> lines;
    bool parsed = parse_description(text, &label, &lines);
    Widget w = parsed ? create_from_label(label.c_str()) : nullptr;
    if (!w) {
        char buf[700];
        snprintf(buf, sizeof buf, "File %s recovered an unrecognizeable widget name [%s]\n", path.c_str(),
                 label.c_str());
        show_message(buf);
        return format_error(path);
    }
    // The globals are set before the merge so that format_error, through tear_down, can destroy
    // the new widget and its list.
    g.active = w;
    g.active_label = label;
    g.list = build_list(w);
    std::vector<ResRow> rows = rows_of(g.list);
    if (!merge_description(lines, rows, pixel_by_name)) {
        printf("resource type in ConvertNameAndValue not found\n");
        fflush(stdout);
        return format_error(path);
    }
    ResourceList* l = g.list;
    // rows was made from this list in order, so row i belongs to entry i.
    for (size_t i = 0; i < rows.size() && i < l->e.size(); ++i) {
        ResourceEntry& e = l->e[i];
        const ResRow& r = rows[i];
        if (!e.editable) continue;
        // An entry the description did not load goes back to its saved value.
        if (!r.loaded) {
            set_editor(l, i, e.saved);
            continue;
        }
        Value v;
        switch (e.group) {
            case kCompound: {
                if (!r.has_value) {
                    set_editor(l, i, v);
                    break;
                }
                printf("got a compound string - %s\n", r.text.c_str());
                XmString s = mc::xmstring_make(r.text);
                // A string table is passed as an array of strings, so the single string is wrapped
                // in one. The array lives only inside this case.
                XmString table[1] = {s};
                v.v = e.type == "XmStringTable" ? reinterpret_cast<XtArgVal>(table) : reinterpret_cast<XtArgVal>(s);
                v.count = 1;
                set_editor(l, i, v);
                XmStringFree(s);
                break;
            }
            case kString:
                if (r.has_value) printf("got a string - %s\n", r.text.c_str());
                // Points into the row's own text, which lasts until rows goes at the end of the
                // function.
                v.v = r.has_value ? reinterpret_cast<XtArgVal>(r.text.c_str()) : 0;
                set_editor(l, i, v);
                break;
            case kCallback:
                printf("in ConvertNameAndValue callback = %ld\n", r.value);
                // A description can tell only that a callback was set, so a nonzero value becomes
                // registry_callback.
                v.v = r.value ? reinterpret_cast<XtArgVal>(registry_callback) : 0;
                set_editor(l, i, v);
                break;
            case kPixel:
                v.v = static_cast<XtArgVal>(r.value);
                set_editor(l, i, v);
                set_pixel(l, i, static_cast<Pixel>(r.value), colour_name(static_cast<Pixel>(r.value)));
                // With both equal, rows_of reports the loaded pixel as unchanged.
                e.saved = e.value;
                break;
            default:
                v.v = static_cast<XtArgVal>(r.value);
                set_editor(l, i, v);
        }
    }
    fflush(stdout);
    // Runs the handler of the Apply button directly, with nulls for the callback arguments.
    apply_changes(nullptr, nullptr, nullptr);
}

void write_listing(const std::string& path) {
    if (!g.active || !g.list) return show_message("no active widget selected.");
    // Unlike the other writers, a listing does not offer to overwrite.
    if (exists(path)) return show_message("File Exists.");
    if (append_file(path, listing_text(g.active_label, rows_of(g.list)))) XtUnmanageChild(g.print_dialog);
}

void generate_source(const std::string& kind, const std::string& tmpl_path, const std::string& path) {
    if (!g.active || !g.list) return show_message("no active widget selected.");
    std::string tmpl;
    if (!read_whole(tmpl_path, &tmpl)) return show_message("Cannot find template.");
    XtUnmanageChild(g.print_dialog);
    // After an OK the function runs again from its top and reads the template anew, so nothing is
    // generated before the question.
    if (exists(path)) return ask_overwrite({kind, tmpl_path, path, false});
    const WidgetKind& k = kWidgetKinds[g.active_kind];
    std::vector<ResRow> rows = rows_of(g.list);
    std::string out;
    if (kind == "c_code") {
        out = generate_c(tmpl, g.active_label, k.create_name, rows);
    } else {
        // "NULL" here is text in the table, not a null pointer. The name then comes from the
        // widget's class record, XmPushButton for a push button.
        std::string cls = strcmp(k.uil_class, "NULL") == 0 ? XtClass(g.active)->core_class.class_name : k.uil_class;
        std::string text;
        bool with_text = kind == "uil_code_with_text";
        // If this template cannot be read, read_whole shows a message and generation goes on with
        // a null in its place.
        bool have_text = with_text && read_whole("template/text_templ.uil", &text);
        out = generate_uil(tmpl, g.active_label, cls, rows, with_text ? &g.message_text : nullptr,
                           have_text ? &text : nullptr);
    }
    append_file(path, out);
}

void on_res_file_ok(const std::string& path) {
    if (path.empty()) return;
    if (res_mode == ResMode::kOpen) load_description(path);
    else write_description(path);
}

void on_print_file_ok(const std::string& path) {
    if (path.empty()) return;
    // Each source route pairs a kind with its template. The paths are relative, so they depend on
    // the working directory.
    switch (print_mode) {
        case PrintMode::kListing: return write_listing(path);
        case PrintMode::kC: return generate_source("c_code", "template/template.c", path);
        case PrintMode::kUil: return generate_source("uil_code", "template/template.uil", path);
        case PrintMode::kUilWithText: return generate_source("uil_code_with_text", "template/mess_tmpl.uil", path);
    }
}

}  // namespace tv
