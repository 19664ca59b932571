// kesh: the resource-file editor. Its windows come from kesh.uid and
// kesh_menu.uid; this file supplies the procedures they name.
#include <Mrm/MrmPublic.h>
#include <Xm/CutPaste.h>
#include <Xm/Command.h>
#include <Xm/FileSB.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>
#include <Xm/Xm.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app.h"
#include "children.h"
#include "exit_signals.h"
#include "logic.h"
#include "model.h"
#include "uil.h"
#include "xmtext.h"

namespace {

// XtGetApplicationResources fills this through the offsets in resource_table, so a field's type
// must agree with the size given there. The strings come from Xt and are not freed here.
struct Resources {
    String font_text;
    String rgb_file;
    String type_file;
    Boolean print_hierarchy;
    Boolean merge_on_save;
    Boolean internal_pixmaps;
};

const char kDefaultRgbFile[] = "/usr/lib/X11/rgb.txt";

#define RES_OFF(f) XtOffsetOf(Resources, f)
// The defaults are given as strings, the Booleans' too, and Xt converts them to each entry's own
// type. A new field needs an entry here, or it keeps its initial value.
XtResource resource_table[] = {
    {const_cast<char*>("fontText"), const_cast<char*>("FontText"), XmRString, sizeof(String),
     RES_OFF(font_text), XmRString, const_cast<char*>("This is a sample.")},
    {const_cast<char*>("rgbTextFile"), const_cast<char*>("RgbTextFile"), XmRString,
     sizeof(String), RES_OFF(rgb_file), XmRString, const_cast<char*>(kDefaultRgbFile)},
    {const_cast<char*>("keshTypeFile"), const_cast<char*>("KeshTypeFile"), XmRString,
     sizeof(String), RES_OFF(type_file), XmRString, const_cast<char*>("/usr/lib/X11/kesh_types")},
    {const_cast<char*>("printHierarchy"), const_cast<char*>("PrintHierarchy"), XmRBoolean,
     sizeof(Boolean), RES_OFF(print_hierarchy), XmRString, const_cast<char*>("false")},
    {const_cast<char*>("mergeOnSave"), const_cast<char*>("MergeOnSave"), XmRBoolean,
     sizeof(Boolean), RES_OFF(merge_on_save), XmRString, const_cast<char*>("false")},
    {const_cast<char*>("internalPixmaps"), const_cast<char*>("InternalPixmaps"), XmRBoolean,
     sizeof(Boolean), RES_OFF(internal_pixmaps), XmRString, const_cast<char*>("false")},
};

// The program's state: one of each.
struct State {
    XtAppContext app = nullptr;
    Display* dpy = nullptr;
    Widget shell = nullptr;
    MrmHierarchy hierarchy = nullptr;
    Resources res{};
    kesh::Model model;
    std::string file;  // the current file name; empty when none
    bool modified = false;
    // The list's own numbering: the first item is 1 and 0 means none. List and model are both
    // addressed with it, so it must be set again after a change to the list.
    int selected = 0;
    // Bit i belongs to kToggleNames[i]; filter changes the mask and hands it to fill_list, and the
    // sorts pass it on too.
    unsigned mask = 0;
    // main_sb stays null until prepare_main_selection_box runs, and main_list and main_text answer
    // null as long.
    Widget main_window = nullptr, main_sb = nullptr;
    Widget error_box = nullptr, info_box = nullptr, warning_box = nullptr;
    // Once set it stays set: later colour lines go straight to the generic dialog, and the message
    // about it comes up once.
    bool colour_alloc_failed = false;
};
State g;

std::string tag_text(XtPointer tag) { return tag ? static_cast<const char*>(tag) : ""; }

Widget fetch(const char* name);

// The name chooses both the literal and the box: a name starting with fail goes to the error box,
// one with info to the information box, and anything else to the warning box. If the literal
// cannot be fetched, the name itself is shown.
void post_message(const char* name, const std::vector<kesh::MsgArg>& args = {}) {
    std::string text = name;
    char* value = nullptr;
    MrmCode type = 0;
    if (g.hierarchy &&
        MrmFetchLiteral(g.hierarchy, const_cast<char*>(name), g.dpy,
                        reinterpret_cast<XtPointer*>(&value), &type) == MrmSUCCESS &&
        value && type == MrmRtypeChar8) {
        text = kesh::format_message(value, args);
        XtFree(value);
    } else {
        fputs("Cannot fetch error message.", stdout);
        fflush(stdout);
    }
    Widget* box = &g.warning_box;
    const char* box_name = "warning_print";
    if (strncmp(name, "fail", 4) == 0) box = &g.error_box, box_name = "error_print";
    else if (strncmp(name, "info", 4) == 0) box = &g.info_box, box_name = "info_print";
    if (!*box) {
        MrmType cls;
        // Fetched directly and not through fetch, which reports a failure by calling this
        // function: a missing box would have the two call each other without end.
        if (MrmFetchWidget(g.hierarchy, const_cast<char*>(box_name), g.shell, box, &cls) !=
            MrmSUCCESS) {
            *box = nullptr;
            return;
        }
        XtUnmanageChild(XmMessageBoxGetChild(*box, XmDIALOG_CANCEL_BUTTON));
        XtUnmanageChild(XmMessageBoxGetChild(*box, XmDIALOG_HELP_BUTTON));
    }
    XmString s = mc::xmstring_make(text);
    XtVaSetValues(*box, XmNmessageString, s, nullptr);
    XmStringFree(s);
    XtManageChild(*box);
    // A box already up may lie under a newer window: the new text must show.
    if (XtIsRealized(XtParent(*box))) XRaiseWindow(g.dpy, XtWindow(XtParent(*box)));
}

// Each call builds a new instance under the shell, and the caller manages it. A failure is
// reported here, so callers need no message of their own and just test for null.
Widget fetch(const char* name) {
    Widget w = nullptr;
    MrmType cls;
    if (MrmFetchWidget(g.hierarchy, const_cast<char*>(name), g.shell, &w, &cls) != MrmSUCCESS) {
        post_message("fail_cant_fetch", {name});
        return nullptr;
    }
    return w;
}

Widget main_list() { return g.main_sb ? XmSelectionBoxGetChild(g.main_sb, XmDIALOG_LIST) : nullptr; }
Widget main_text() { return g.main_sb ? XmSelectionBoxGetChild(g.main_sb, XmDIALOG_TEXT) : nullptr; }

// Motif hands out a copy of the text, which is freed once it is in the string. A null widget reads
// as empty, so the result of XtNameToWidget can be passed unchecked.
std::string text_of(Widget w) {
    if (!w) return "";
    char* t = XmIsTextField(w) ? XmTextFieldGetString(w) : XmTextGetString(w);
    std::string s = t ? t : "";
    XtFree(t);
    return s;
}
void set_text(Widget w, const std::string& s) {
    if (!w) return;
    if (XmIsTextField(w)) XmTextFieldSetString(w, const_cast<char*>(s.c_str()));
    else XmTextSetString(w, const_cast<char*>(s.c_str()));
}

// Position 0 appends, so the items keep their order. Old positions mean nothing in the new list,
// hence the cleared selection.
void show_items(const std::vector<std::string>& items) {
    Widget list = main_list();
    if (!list) return;
    XmListDeleteAllItems(list);
    for (const std::string& it : items) {
        XmString s = mc::xmstring_make(it);
        XmListAddItemUnselected(list, s, 0);
        XmStringFree(s);
    }
    g.selected = 0;
}

Widget view_toggle(const char* name) {
    if (!g.main_window) return nullptr;
    Widget view = XtNameToWidget(g.main_window, "main_menu_bar.popup_file.view");
    return view ? XtNameToWidget(view, name) : nullptr;
}

// The order is tied to the mask and to the letters in filter: an entry's index is its bit number,
// so view_fonts at index 1 has the bit value 2.
const char* const kToggleNames[] = {"view_colors", "view_fonts",        "view_booleans",
                                    "view_files",  "view_translations", "view_misc"};

// Takes three forms: t and a letter flips one kind, A sets the mask afresh and switches the
// toggles on, and a letter alone shows just that kind. The list is refilled in every case, an
// unknown form included, and the selection is lost with it.
void filter(const std::string& how) {
    static const char codes[] = "CFBITO";
    if (how.size() == 2 && how[0] == 't') {
        // strchr also finds the terminating zero, so *p is tested too. For F the index is 1 and
        // the flipped bit 1 << 1 = 2.
        const char* p = strchr(codes, how[1]);
        if (p && *p) g.mask ^= 1u << (p - codes);
    } else if (how == "A") {
        g.mask = 47;
        for (const char* n : kToggleNames)
            if (Widget t = view_toggle(n)) XmToggleButtonSetState(t, True, False);
    } else if (how.size() == 1) {
        static const char only[] = "CFBIT0";
        const char* p = strchr(only, how[0]);
        if (p && *p) {
            // The last False sets a toggle without calling its callbacks, so the mask is changed
            // by the assignment below and not by the toggles.
            for (const char* n : kToggleNames)
                if (Widget t = view_toggle(n)) XmToggleButtonSetState(t, False, False);
            g.mask = 1u << (p - only);
            if (Widget t = view_toggle(kToggleNames[p - only])) XmToggleButtonSetState(t, True, False);
        }
    }
    show_items(kesh::fill_list(g.model, g.mask));
}

// An empty name stands for .Xdefaults in the home directory, but g.file stays empty, so a later
// save asks for a name. The model is not cleared here; open_the_file does that before it calls.
void read_file(const std::string& name) {
    std::string path = name;
    if (path.empty()) {
        const char* home = getenv("HOME");
        if (!home) {
            fputs("Couldn't find home directory.", stdout);
            fflush(stdout);
            return;
        }
        path = std::string(home) + "/.Xdefaults";
    }
    std::ifstream in(path);
    if (!in) {
        post_message("fail_cant_open", {path});
        return;
    }
    kesh::read(g.model, in);
}

// The item at `pos` becomes `text` and stays selected.
void replace_item(int pos, const std::string& text) {
    // The item is taken out and a new one put in at the same position. Selecting it with False
    // calls no callback, so g.selected is set by hand.
    Widget list = main_list();
    if (!list || pos <= 0) return;
    XmListDeletePos(list, pos);
    XmString s = mc::xmstring_make(text);
    XmListAddItemUnselected(list, s, pos);
    XmStringFree(s);
    XmListSelectPos(list, pos, False);
    g.selected = pos;
}

// The answer points into g.model.lines, so it is good until the lines change; look it up again
// after an edit, as set_value and edit_resource do.
const kesh::ResourceLine* record(int line) {
    for (const kesh::ResourceLine& r : g.model.lines)
        if (r.line == line && r.cont == 0) return &r;
    return nullptr;
}

// The dialogs' results end here. The model changes first, then the record is read again for its
// new text, and the list item is replaced if the line has a position in the list. A refused
// replacement leaves the modified flag alone.
void set_value(int line, const std::string& value) {
    if (!kesh::replace_value(g.model, line, value)) return;
    const kesh::ResourceLine* r = record(line);
    int pos = kesh::position_of(g.model, line);
    if (r && pos > 0) replace_item(pos, r->text);
    g.modified = true;
}

void add_line(const std::string& text) {
    if (!kesh::is_resource(text)) return;
    // With nothing selected the line goes in at the top. Model and list take the same position,
    // which keeps the two in step, and the new line becomes the selected one.
    int pos = g.selected > 0 ? g.selected : 1;
    kesh::add(g.model, text, pos);
    Widget list = main_list();
    XmString s = mc::xmstring_make(text);
    XmListAddItemUnselected(list, s, pos);
    XmStringFree(s);
    XmListSelectPos(list, pos, False);
    g.selected = pos;
    g.modified = true;
}

// g.selected is needed for both the list and the model, so it is cleared after them. Without a
// selection nothing happens.
void delete_selected() {
    if (g.selected <= 0) return;
    XmListDeletePos(main_list(), g.selected);
    XmListDeselectAllItems(main_list());
    set_text(main_text(), "");
    kesh::remove(g.model, g.selected);
    g.selected = 0;
    g.modified = true;
}

// Writes text to a command started by popen and waits for it. A command
// that ends without reading (a missing one, say) must not take kesh with
// it: the write then fails instead of raising SIGPIPE. The child, forked
// already, keeps the default action.
int feed_and_close(FILE* p, const std::string& text) {
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    fputs(text.c_str(), p);
    // fputs may leave text in the buffer that pclose then writes, so SIGPIPE stays ignored until
    // pclose is done.
    int status = pclose(p);
    sigaction(SIGPIPE, &old, nullptr);
    return status;
}

bool write_file(const std::string& name) {
    if (!kesh::save_file(g.model, name)) {
        post_message("fail_cant_output", {name});
        return false;
    }
    // The merge feeds the model's text to xrdb. The file is already saved by then, so a failure
    // here does not change the answer.
    if (g.res.merge_on_save) {
        FILE* p = popen("xrdb -merge", "w");
        if (!p) {
            post_message("fail_cant_xrdb");
        } else {
            std::ostringstream out;
            kesh::write(g.model, out);
            feed_and_close(p, out.str());
        }
    }
    return true;
}

void save_as(const std::string& name) {
    if (write_file(name)) {
        g.modified = false;
        post_message("info_saving_file", {name});
    }
}

void help(const std::string& topic) {
    // parse_command raises a typed topic to capitals, hence the second spelling.
    if (topic == "Version" || topic == "VERSION") {
        std::string text = kesh::format_message(
            "%s\nX Protocol Version %d rev %d.\nX Server Vendor %s release %d.\nCurrent font paths:\n ",
            {"KESH Demo (August 15, 1989)", ProtocolVersion(g.dpy), ProtocolRevision(g.dpy),
             ServerVendor(g.dpy), VendorRelease(g.dpy)});
        int n = 0;
        char** paths = XGetFontPath(g.dpy, &n);
        for (int i = 0; i < n; ++i) {
            std::string add = std::string(paths[i]) + "\n ";
            if (text.size() + add.size() > kesh::kMaxMessage) break;
            text += add;
        }
        if (paths) XFreeFontPath(paths);
        post_message("info_pass_string", {text});
        return;
    }
    Widget h = fetch("help_shell");
    if (!h) return;
    std::string text = "Help on...\n" + topic;
    if (text.size() > 79) text.resize(79);
    set_text(XtNameToWidget(h, "help_stextSW.help_stext"), text);
    XtManageChild(h);
}

void confirm_exit_now() {
    if (!g.modified) exit(0);
    if (Widget d = fetch("exit_dialog")) XtManageChild(d);
}

// Runs `command` through the shell with `text` on its input.
void pipe_to(const std::string& command, const std::string& text) {
    FILE* p = popen(command.c_str(), "w");
    if (!p) {
        post_message("fail_cant_open", {command});
        return;
    }
    // popen succeeds once the shell has started, whether or not the command exists. A shell that
    // cannot find the command exits with 127, which the wait status holds in its second byte: 127
    // << 8.
    if (feed_and_close(p, text) == 127 << 8) post_message("fail_cant_open", {command});
}

std::string list_item_text(XmString s) { return mc::xmstring_all(s); }

// ---- the callbacks, in the order they are registered

// One open colour form: its line, its text and its own four cells (patch
// background = the edited colour, foreground, top and bottom shadow).
struct ColourFormRecord {
    int line = 0;
    // The value ok_button_pressed writes into the line: a colour text as given or the sliders' "#"
    // text. It is empty until the first set_colour_text is through, which marks a new form.
    std::string text;
    XColor colour{};
    unsigned long cells[4] = {};
};

// Climbs from any widget of the form to the one named color_form, whose user data holds the
// record. Callers must expect null, for a widget outside such a form or a form whose record is
// gone.
ColourFormRecord* colour_record(Widget w) {
    for (; w; w = XtParent(w)) {
        if (strcmp(XtName(w), "color_form") != 0) continue;
        XtPointer data = nullptr;
        XtVaGetValues(w, XmNuserData, &data, nullptr);
        return static_cast<ColourFormRecord*>(data);
    }
    return nullptr;
}

Widget colour_form_of(Widget w) {
    while (w && strcmp(XtName(w), "color_form") != 0) w = XtParent(w);
    return w;
}

void show_colour_text(Widget form, ColourFormRecord* r) {
    if (Widget l = XtNameToWidget(form, "color_patch_label")) {
        XmString s = mc::xmstring_make(r->text);
        XtVaSetValues(l, XmNlabelString, s, nullptr);
        XmStringFree(s);
    }
}

// cells[0] is a writable cell of this form, so storing into it recolours whatever is drawn with
// that pixel at once, without a redraw.
void store_colour(Widget form, ColourFormRecord* r) {
    r->colour.pixel = r->cells[0];
    r->colour.flags = DoRed | DoGreen | DoBlue;
    Colormap cm = DefaultColormapOfScreen(XtScreen(form));
    XStoreColor(XtDisplay(form), cm, &r->colour);
}

// A "#" text is a numeric colour, anything else a name; the sliders follow
// what the server made of it.
void set_colour_text(Widget form, ColourFormRecord* r, const std::string& text) {
    Display* d = XtDisplay(form);
    Colormap cm = DefaultColormapOfScreen(XtScreen(form));
    XColor c{};
    if (XParseColor(d, cm, text.c_str(), &c)) {
        r->colour.red = c.red;
        r->colour.green = c.green;
        r->colour.blue = c.blue;
        store_colour(form, r);
    } else {
        post_message("fail_unknown_colour", {text});
        // An open form keeps its colour; a new one shows the line's value.
        if (!r->text.empty()) return;
    }
    // The server may round a colour to what the hardware can show, so it is read back before the
    // sliders are set.
    r->colour.pixel = r->cells[0];
    XQueryColor(d, cm, &r->colour);
    const char* scales[] = {"slider_box.scale1", "slider_box.scale2", "slider_box.scale3"};
    unsigned short parts[] = {r->colour.red, r->colour.green, r->colour.blue};
    // XmScaleSetValue calls no value-changed callback, so a name typed is not turned into a "#"
    // text by scale_value_changed.
    for (int i = 0; i < 3; ++i)
        if (Widget sc = XtNameToWidget(form, scales[i])) XmScaleSetValue(sc, kesh::component_slider(parts[i]));
    r->text = kesh::colour_text(text);
    show_colour_text(form, r);
    set_text(XtNameToWidget(form, "color_sb.sb_text"), r->text);
}

// The box's Apply and Return in its text.
void color_selection_made(Widget w, XtPointer, XtPointer) {
    Widget form = colour_form_of(w);
    ColourFormRecord* r = colour_record(form);
    if (!r) return;
    set_colour_text(form, r, text_of(XtNameToWidget(form, "color_sb.sb_text")));
}

void colour_name_picked(Widget w, XtPointer, XtPointer call) {
    Widget form = colour_form_of(w);
    ColourFormRecord* r = colour_record(form);
    if (!r) return;
    set_colour_text(form, r, mc::xmstring_all(static_cast<XmListCallbackStruct*>(call)->item));
}

void destroy_colorform(Widget w, XtPointer, XtPointer) {
    // The cells are not given back: a pixel another form shares must not
    // be freed under it, and the program's life is short.
    delete colour_record(w);
    // A callback that still arrives from inside the form now finds no record and returns, instead
    // of using the deleted one.
    XtVaSetValues(w, XmNuserData, nullptr, nullptr);
}

Widget colour_text_field(Widget form) { return form ? XtNameToWidget(form, "color_sb.sb_text") : nullptr; }

// The widget the popup menu was last opened on; forgotten when destroyed.
Widget popup_widget = nullptr;

void forget_popup_widget(Widget w, XtPointer, XtPointer) {
    if (w == popup_widget) popup_widget = nullptr;
}

void setbg_button_pressed(Widget w, XtPointer, XtPointer) {
    Widget field = colour_text_field(colour_form_of(w));
    if (!field) field = colour_text_field(colour_form_of(popup_widget));
    std::string text = field ? text_of(field) : "black";
    mc::start_child({"xsetroot", "-solid", text}, false);
}

// The popup's widget takes the edited colour in its foreground or one of
// its shadows, but only where that is a cell of the form's own: any other
// pixel may be shared and read-only.
void setcolor_button_pressed(Widget, XtPointer tag, XtPointer) {
    std::string which = tag_text(tag);
    const char* resource = which == "F"   ? XmNforeground
                           : which == "S" ? XmNbottomShadowColor
                           : which == "T" ? XmNtopShadowColor
                                          : nullptr;
    if (!resource || !popup_widget) return;
    Widget form = colour_form_of(popup_widget);
    ColourFormRecord* r = colour_record(form);
    if (!r) return;
    Pixel pixel = 0;
    XtVaGetValues(popup_widget, resource, &pixel, nullptr);
    if (std::find(std::begin(r->cells), std::end(r->cells), pixel) == std::end(r->cells)) return;
    // A copy is changed: the record's own pixel must stay cells[0], the cell being edited.
    XColor c = r->colour;
    c.pixel = pixel;
    c.flags = DoRed | DoGreen | DoBlue;
    XStoreColor(XtDisplay(form), DefaultColormapOfScreen(XtScreen(form)), &c);
}

void open_colour_form(const std::string& text, const std::string& value, int line);

// The colour form for the selected line.
void create_colorform(Widget, XtPointer, XtPointer) {
    int line = kesh::line_at(g.model, g.selected);
    const kesh::ResourceLine* r = record(line);
    if (!r) return;
    std::string value;
    kesh::value_part(r->text, &value);
    open_colour_form(r->text, value, line);
}

void destroy_parent(Widget w, XtPointer, XtPointer) {
    if (XtParent(w)) XtDestroyWidget(XtParent(w));
}
void destroy_self(Widget w, XtPointer, XtPointer) { XtDestroyWidget(w); }

// Reads the line number that open_generic and the other dialog openers store in the user data,
// carried in the pointer itself. A widget without user data gives 0.
int user_line(Widget w) {
    XtPointer data = nullptr;
    XtVaGetValues(w, XmNuserData, &data, nullptr);
    return static_cast<int>(reinterpret_cast<intptr_t>(data));
}

void set_file_resource(Widget w, XtPointer, XtPointer call) {
    auto* cb = static_cast<XmFileSelectionBoxCallbackStruct*>(call);
    int line = user_line(w);
    // The line may have gone while the dialog was open, for example through file_new_confirmed;
    // the dialog then stays up and the model is untouched.
    if (line <= 0 || !record(line)) {
        printf("Item to adjust, %d, is invalid.\n", line);
        return;
    }
    set_value(line, mc::xmstring_all(cb->value));
    XtDestroyWidget(w);
}
void set_generic_resource(Widget w, XtPointer, XtPointer call) {
    auto* cb = static_cast<XmSelectionBoxCallbackStruct*>(call);
    set_value(user_line(w), mc::xmstring_all(cb->value));
    XtDestroyWidget(w);
}
void view_sort(Widget, XtPointer tag, XtPointer) {
    if (!g.main_sb) {
        post_message("fail_missing_main");
        return;
    }
    show_items(kesh::sort(g.model, kesh::sort_order(tag_text(tag)), g.mask));
}

void list_selected(Widget, XtPointer, XtPointer call) {
    g.selected = static_cast<XmListCallbackStruct*>(call)->item_position;
}

// Order counts here: main_sb goes first because filter finds the list through it, and the file is
// read before filter fills the list from the model.
void prepare_main_selection_box(Widget w, XtPointer, XtPointer) {
    g.main_sb = w;
    XtManageChild(XmSelectionBoxGetChild(w, XmDIALOG_APPLY_BUTTON));
    read_file(g.file);
    filter("A");
    Widget list = main_list();
    XtAddCallback(list, XmNbrowseSelectionCallback, list_selected, nullptr);
    XtAddCallback(list, XmNdefaultActionCallback, list_selected, nullptr);
}
void main_restriction(Widget, XtPointer tag, XtPointer) { filter(tag_text(tag)); }
void cancel_button_pressed(Widget w, XtPointer tag, XtPointer) {
    std::string which = tag_text(tag);
    if (which.compare(0, 1, "F") == 0) return kesh_ui::font_cancel(w);
    if (which.compare(0, 1, "C") == 0)
        if (Widget form = colour_form_of(w)) XtDestroyWidget(XtParent(form));
}
// The tag's first letter tells a font form from a colour form. The value is written before the
// destroy, since destroy_colorform deletes the record r points to.
void ok_button_pressed(Widget w, XtPointer tag, XtPointer) {
    std::string which = tag_text(tag);
    if (which.compare(0, 1, "F") == 0) return kesh_ui::font_ok(w);
    if (which.compare(0, 1, "C") != 0) return;
    Widget form = colour_form_of(w);
    ColourFormRecord* r = colour_record(form);
    if (!r) return;
    set_value(r->line, r->text);
    XtDestroyWidget(XtParent(form));
}

void command_toggle_proc(Widget w, XtPointer, XtPointer) {
    Widget cmd = XtNameToWidget(g.main_window, "*main_command");
    if (!cmd) return;
    if (XmToggleButtonGetState(w)) XtManageChild(cmd);
    else XtUnmanageChild(cmd);
}

void command_error(Widget w, const char* text) {
    XmString s = mc::xmstring_make(text);
    XmCommandError(w, s);
    XmStringFree(s);
}

void command_issue_proc(Widget w, XtPointer, XtPointer call) {
    std::string typed = mc::xmstring_all(static_cast<XmCommandCallbackStruct*>(call)->value);
    kesh::Command c = kesh::parse_command(typed);
    switch (c.kind) {
    case kesh::Command::SORT: show_items(kesh::sort(g.model, c.order, g.mask)); break;
    case kesh::Command::EXIT: confirm_exit_now(); break;
    case kesh::Command::SAVE:
        if (g.file.empty()) {
            if (Widget b = fetch("file_save_as_shell")) XtManageChild(b);
        } else {
            // The notice goes up before the write, so that a failure's error box comes after it.
            // The changed mark is taken off only on success.
            post_message("info_saving_file", {g.file});
            if (write_file(g.file)) g.modified = false;
        }
        break;
    case kesh::Command::SAVE_AS: save_as(c.text); break;
    case kesh::Command::HELP: help(c.text); break;
    case kesh::Command::ERROR: command_error(w, "Error!"); break;
    case kesh::Command::UNRECOGNIZED: command_error(w, "Unrecognized command!"); break;
    // A command understood in part, such as SAVE AS without a name, ends here and nothing happens.
    case kesh::Command::NONE: break;
    }
}

void enumeration_chosen(Widget w, XtPointer, XtPointer call) {
    // In a radio box the button that pops out reports as well; the one going in carries the value.
    if (!static_cast<XmToggleButtonCallbackStruct*>(call)->set) return;
    Widget dialog = w;
    Widget text = nullptr;
    while (dialog && !(text = XtNameToWidget(dialog, "ed_text"))) dialog = XtParent(dialog);
    XmString label = nullptr;
    XtVaGetValues(w, XmNlabelString, &label, nullptr);
    set_text(text, mc::xmstring_all(label));
    XmStringFree(label);
}

Widget enclosing(Widget w, const char* child) {
    while (w && !XtNameToWidget(w, child)) w = XtParent(w);
    return w;
}

void set_enum_resource(Widget w, XtPointer, XtPointer) {
    Widget d = enclosing(w, "ed_text");
    if (!d) return;
    set_value(user_line(d), text_of(XtNameToWidget(d, "ed_text")));
    XtDestroyWidget(d);
}

void scale_to_text(Widget w, XtPointer, XtPointer call) {
    Widget d = enclosing(w, "ed_text");
    if (d) set_text(XtNameToWidget(d, "ed_text"),
                    std::to_string(static_cast<XmScaleCallbackStruct*>(call)->value));
}

// Clipboard steps are retried for a bounded time: another client may hold
// the clipboard lock.
template <typename F>
bool clip_retry(F step) {
    // At most 100 tries 20 ms apart, about two seconds, during which no events are handled. Any
    // status but success counts as a reason to try again.
    for (int i = 0; i < 100; ++i) {
        if (step() == ClipboardSuccess) return true;
        usleep(20000);
    }
    post_message("fail_clipboard");
    return false;
}

// Copies the selected line in three clipboard steps, each retried on its own; a step that fails
// ends the copy. A nonzero tag makes it a cut, and the line is deleted only after the clipboard
// has it.
void edit_copy_proc(Widget w, XtPointer tag, XtPointer) {
    Widget list = main_list();
    if (!list) return;
    XmStringTable items = nullptr;
    int count = 0;
    XtVaGetValues(list, XmNselectedItems, &items, XmNselectedItemCount, &count, nullptr);
    if (count <= 0) return;
    std::string text = list_item_text(items[0]);
    Window win = XtWindow(g.shell);
    Time t = XtLastTimestampProcessed(g.dpy);
    long id = 0;
    XmString label = mc::xmstring_make("KESH");
    bool ok = clip_retry([&] { return XmClipboardStartCopy(g.dpy, win, label, t, w, nullptr, &id); });
    XmStringFree(label);
    if (!ok) return;
    // The terminating zero is sent along with the text, and edit_paste_proc accordingly stops at
    // the first zero it finds.
    if (!clip_retry([&] {
            return XmClipboardCopy(g.dpy, win, id, const_cast<char*>("STRING"),
                                   const_cast<char*>(text.c_str()), text.size() + 1, 0, nullptr);
        }))
        return;
    if (!clip_retry([&] { return XmClipboardEndCopy(g.dpy, win, id); })) return;
    if (mc::uil_int_tag(tag) != 0) {
        // delete_selected clears the selection, so the position is kept to select the line that
        // moves up into the place.
        int pos = g.selected;
        delete_selected();
        if (pos > 0) XmListSelectPos(list, pos, False), g.selected = pos;
    }
}

void edit_paste_proc(Widget, XtPointer, XtPointer) {
    Window win = XtWindow(g.shell);
    unsigned long len = 0;
    int st = 0;
    if (!clip_retry([&] {
            return st = XmClipboardInquireLength(g.dpy, win, const_cast<char*>("STRING"), &len);
        }))
        return;
    if (len == 0) return;
    std::vector<char> buf(len + 1, '\0');
    unsigned long got = 0;
    long priv = 0;
    if (!clip_retry([&] {
            return XmClipboardRetrieve(g.dpy, win, const_cast<char*>("STRING"), buf.data(), len,
                                       &got, &priv);
        }))
        return;
    // got may count a terminating zero, so the text ends at the first zero within got bytes, or at
    // got if there is none.
    std::string text(buf.data(), strnlen(buf.data(), got));
    set_text(main_text(), text);
    // Text that is no resource line is ignored by add_line but stays in the text field, where it
    // can be corrected.
    add_line(text);
}

void save_the_file(Widget w, XtPointer, XtPointer call) {
    std::string name = mc::xmstring_all(static_cast<XmFileSelectionBoxCallbackStruct*>(call)->value);
    save_as(name);
    XtUnmanageChild(w);
}

std::string all_items() {
    std::string text;
    XmStringTable items = nullptr;
    int count = 0;
    // The list is asked and not the model, so a command gets the lines the current filter shows,
    // in the order shown.
    XtVaGetValues(main_list(), XmNitems, &items, XmNitemCount, &count, nullptr);
    for (int i = 0; i < count; ++i) text += list_item_text(items[i]) + "\n";
    return text;
}

void write_listbox_to_process(Widget, XtPointer tag, XtPointer) {
    if (main_list()) pipe_to(tag_text(tag), all_items());
}
void write_selection_to_process(Widget, XtPointer tag, XtPointer) {
    pipe_to(tag_text(tag), text_of(main_text()) + "\n");
}
void file_save_proc(Widget, XtPointer, XtPointer) {
    if (g.file.empty()) {
        if (Widget b = fetch("file_save_as_shell")) XtManageChild(b);
        return;
    }
    post_message("info_saving_file", {g.file});
    if (write_file(g.file)) g.modified = false;
}
void file_save_as_proc(Widget, XtPointer, XtPointer) {
    Widget b = fetch("file_save_as_shell");
    if (!b) return;
    if (!g.file.empty()) {
        XmString s = mc::xmstring_make(g.file);
        XtVaSetValues(b, XmNdirMask, s, nullptr);
        XmStringFree(s);
    }
    XtManageChild(b);
}
// Called directly by file_new_proc when nothing is unsaved, and registered as a callback for the
// confirmed case. List, model, name and selection are emptied together so that no position
// outlives its line.
void file_new_confirmed(Widget, XtPointer, XtPointer) {
    if (Widget list = main_list()) XmListDeleteAllItems(list);
    kesh::clear(g.model);
    g.file.clear();
    g.selected = 0;
    g.modified = false;
}
void file_new_proc(Widget w, XtPointer, XtPointer) {
    if (!g.modified) return file_new_confirmed(w, nullptr, nullptr);
    if (Widget d = fetch("new_dialog")) XtManageChild(d);
}
void file_open_confirmed(Widget, XtPointer, XtPointer) {
    if (Widget b = fetch("file_open_shell")) XtManageChild(b);
}
void file_open_proc(Widget w, XtPointer, XtPointer) {
    if (!g.modified) return file_open_confirmed(w, nullptr, nullptr);
    if (Widget d = fetch("open_dialog")) XtManageChild(d);
}
void open_the_file(Widget w, XtPointer, XtPointer call) {
    // The name is copied out first, since the call data belongs to the dialog that is destroyed at
    // the end. The old records must go before the read, and filter then shows the new ones and
    // clears the selection.
    std::string name = mc::xmstring_all(static_cast<XmFileSelectionBoxCallbackStruct*>(call)->value);
    kesh::clear(g.model);
    g.file = name;
    read_file(name);
    filter("A");
    g.modified = false;
    XtDestroyWidget(w);
}

// Gives `d` the line number and shows the name part in its label.
void open_generic(const std::string& text, const std::string& value, int line) {
    // The line number travels in the user data to set_generic_resource. The label is the text
    // before the colon, or the whole text if there is none.
    Widget d = fetch("generic_dialog");
    if (!d) return;
    XtVaSetValues(d, XmNuserData, reinterpret_cast<XtPointer>(static_cast<intptr_t>(line)), nullptr);
    XmString label = mc::xmstring_make(text.substr(0, text.find(':')));
    XmString val = mc::xmstring_make(value);
    XtVaSetValues(d, XmNselectionLabelString, label, XmNtextString, val, nullptr);
    XmStringFree(label);
    XmStringFree(val);
    XtManageChild(d);
}

void open_colour_form(const std::string& text, const std::string& value, int line) {
    if (g.colour_alloc_failed) return open_generic(text, value, line);
    Display* d = XtDisplay(g.shell);
    Colormap cm = DefaultColormapOfScreen(XtScreen(g.shell));
    auto* r = new ColourFormRecord;
    r->line = line;
    // The patch is recoloured by storing into cells, so they must be private and writable. A
    // colormap without four such cells refuses, and the value is edited as plain text instead.
    if (!XAllocColorCells(d, cm, False, nullptr, 0, r->cells, 4)) {
        delete r;
        post_message("fail_alloc_colors");
        g.colour_alloc_failed = true;
        return open_generic(text, value, line);
    }
    // The positions are registered as names that Mrm looks up while it builds the widget, so this
    // must come before the fetch.
    kesh_ui::next_stagger();
    Widget form = fetch("color_form");
    if (!form) {
        delete r;
        return;
    }
    // From here on the form owns the record, and destroy_colorform deletes it.
    XtVaSetValues(form, XmNuserData, static_cast<XtPointer>(r), nullptr);
    // Shown first, so that a message about the value comes up over it.
    XtManageChild(form);
    set_colour_text(form, r, value);
    if (Widget l = XtNameToWidget(form, "color_resource_label")) {
        XmString s = mc::xmstring_make(text);
        XtVaSetValues(l, XmNlabelString, s, nullptr);
        XmStringFree(s);
    }
    // The patch shows the colour with its inverse on top and the colour
    // itself as both shadows.
    XColor c[3];
    // Only the pixel is replaced in c[1] and c[2], so both shadows start as the colour itself.
    // Later edits store into cells[0] alone; these three keep their colours until
    // setcolor_button_pressed changes one.
    for (XColor& x : c) x = r->colour;
    c[0].pixel = r->cells[1];
    // The operand is widened to int before the inversion, so the cast brings it back to 16 bits:
    // 0x1234 gives 0xedcb.
    c[0].red = static_cast<unsigned short>(~r->colour.red);
    c[0].green = static_cast<unsigned short>(~r->colour.green);
    c[0].blue = static_cast<unsigned short>(~r->colour.blue);
    c[1].pixel = r->cells[2];
    c[2].pixel = r->cells[3];
    for (XColor& x : c) x.flags = DoRed | DoGreen | DoBlue;
    XStoreColors(d, cm, c, 3);
    if (Widget p = XtNameToWidget(form, "color_patch"))
        XtVaSetValues(p, XmNbackground, r->cells[0], XmNforeground, r->cells[1], XmNtopShadowColor,
                      r->cells[2], XmNbottomShadowColor, r->cells[3], nullptr);
}

void open_file_dialog(const std::string& text, const std::string& value, int line) {
    Widget d = fetch("file_resource_shell");
    if (!d) return;
    XtVaSetValues(d, XmNuserData, reinterpret_cast<XtPointer>(static_cast<intptr_t>(line)), nullptr);
    XmString label = mc::xmstring_make(text.substr(0, text.find(':')));
    XtVaSetValues(d, XmNselectionLabelString, label, nullptr);
    XmStringFree(label);
    // The mask is set before the file name, since a new mask starts a directory search that can
    // rewrite the selection.
    size_t slash = value.rfind('/');
    if (slash != std::string::npos) {
        XmString m = mc::xmstring_make(value.substr(0, slash));
        XtVaSetValues(d, XmNdirMask, m, nullptr);
        XmStringFree(m);
    }
    XmString spec = mc::xmstring_make(value);
    XtVaSetValues(d, XmNdirSpec, spec, nullptr);
    XmStringFree(spec);
    XtManageChild(d);
}

void open_enum_dialog(const std::string& text, const std::string& value, int line) {
    Widget d = fetch("enumerated_dialog");
    if (!d) return;
    XtVaSetValues(d, XmNuserData, reinterpret_cast<XtPointer>(static_cast<intptr_t>(line)), nullptr);
    Widget label = XtNameToWidget(d, "ed_label"), rc = XtNameToWidget(d, "ed_rc");
    if (label) {
        XmString s = mc::xmstring_make(text.substr(0, text.find(':')));
        XtVaSetValues(label, XmNlabelString, s, nullptr);
        XmStringFree(s);
    }
    // Two forms are told apart by a dash: 0-100 gives a scale, and words divided by semicolons
    // give a toggle each.
    std::string values = kesh::enumeration_values(g.model, line);
    if (rc && values.find('-') != std::string::npos) {
        int low = atoi(values.c_str());
        int high = atoi(values.c_str() + values.find('-') + 1);
        int v = atoi(value.c_str());
        // The bounds are put in order and the value pulled between them, as the scale needs: with
        // 0-100 a value of 250 starts at 100, and text that is no number counts as 0.
        if (high < low) std::swap(low, high);
        if (v < low) v = low;
        if (v > high) v = high;
        Widget sc = XtVaCreateManagedWidget(values.c_str(), xmScaleWidgetClass, rc, XmNminimum, low,
                                            XmNmaximum, high, XmNvalue, v, XmNshowValue, True,
                                            XmNorientation, XmHORIZONTAL, XmNprocessingDirection,
                                            3, nullptr);
        XtAddCallback(sc, XmNvalueChangedCallback, scale_to_text, nullptr);
    } else if (rc) {
        std::stringstream ss(values);
        std::string v;
        while (std::getline(ss, v, ';')) {
            if (v.empty()) continue;
            Widget t = XtVaCreateManagedWidget(v.c_str(), xmToggleButtonGadgetClass, rc, nullptr);
            XtAddCallback(t, XmNvalueChangedCallback, enumeration_chosen, nullptr);
            // The value needs only to begin with the word, so trailing blanks are ignored. The
            // last True calls enumeration_chosen, which puts the word into ed_text.
            if (value.compare(0, v.size(), v) == 0) XmToggleButtonGadgetSetState(t, True, True);
        }
    }
    XtManageChild(d);
}

void edit_resource(Widget, XtPointer tag, XtPointer call) {
    std::string typed = mc::xmstring_all(static_cast<XmSelectionBoxCallbackStruct*>(call)->value);
    // With a tag of 0, typed text that does not begin with the selected line's name means a new
    // resource: it is added first and becomes the selection, so the steps below edit the added
    // line.
    if (mc::uil_int_tag(tag) == 0 && g.selected > 0) {
        int line = kesh::line_at(g.model, g.selected);
        const kesh::ResourceLine* r = record(line);
        if (r) {
            std::string name = r->text.substr(0, r->text.find(':'));
            if (typed.compare(0, name.size(), name) != 0) add_line(typed);
        }
    }
    std::string text = typed;
    // A comment from the first "!" on is dropped with the blanks before it: "a.b: red  ! note"
    // becomes "a.b: red".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '!') {
            size_t s = i;
            while (s > 0 && (text[s - 1] == ' ' || text[s - 1] == '\t')) --s;
            text.resize(s);
            break;
        }
    }
    if (!kesh::is_resource(text)) {
        post_message("fail_not_resource", {text});
        return;
    }
    // Looked up again, because add_line may have moved the selection and changed the records.
    int line = kesh::line_at(g.model, g.selected);
    const kesh::ResourceLine* r = record(line);
    if (!r) return;
    std::string value;
    kesh::value_part(text, &value);
    switch (r->type) {
    case kesh::COLOR: open_colour_form(text, value, line); break;
    case kesh::FONT: kesh_ui::open_font_dialog(text, value, line); break;
    case kesh::MISC:
    default: open_generic(text, value, line); break;
    // A Boolean needs no dialog: the value in the text field is swapped for its partner at once,
    // so "a.b: True" becomes False.
    case kesh::BOOLEAN: {
        std::string sel = text_of(main_text());
        size_t c = sel.find(':');
        std::string v = c == std::string::npos ? "" : sel.substr(c + 1);
        size_t b = v.find_first_not_of(" \t");
        v = b == std::string::npos ? "" : v.substr(b);
        set_value(line, kesh::boolean_partner(v));
        break;
    }
    case kesh::FILE_NAME: open_file_dialog(text, value, line); break;
    case kesh::ENUMERATED: open_enum_dialog(text, value, line); break;
    }
    g.modified = true;
}
void add_resource(Widget, XtPointer, XtPointer) { add_line(text_of(main_text())); }
void delete_resource(Widget, XtPointer, XtPointer) { delete_selected(); }
// Only the moved component changes. With all three at 0, red at 50 becomes 50 * 655 = 32750 and
// the text #7fee00000000; a colour name in the text is replaced by such numbers from the first
// move.
void scale_value_changed(Widget w, XtPointer tag, XtPointer call) {
    Widget form = colour_form_of(w);
    ColourFormRecord* r = colour_record(form);
    if (!r) return;
    unsigned v = kesh::slider_component(static_cast<XmScaleCallbackStruct*>(call)->value);
    std::string which = tag_text(tag);
    if (which == "r") r->colour.red = static_cast<unsigned short>(v);
    else if (which == "g") r->colour.green = static_cast<unsigned short>(v);
    else if (which == "b") r->colour.blue = static_cast<unsigned short>(v);
    else return;
    store_colour(form, r);
    r->text = kesh::slider_colour_text(r->colour.red, r->colour.green, r->colour.blue);
    show_colour_text(form, r);
    set_text(colour_text_field(form), r->text);
}
void load_rgb_text(Widget w, XtPointer, XtPointer) {
    for (unsigned char child : {XmDIALOG_CANCEL_BUTTON, XmDIALOG_HELP_BUTTON, XmDIALOG_TEXT,
                                XmDIALOG_SELECTION_LABEL})
        XtUnmanageChild(XmSelectionBoxGetChild(w, child));
    const char* path = g.res.rgb_file ? g.res.rgb_file : "";
    std::ifstream in(path, std::ios::binary);
    // Debian keeps the database under /usr/share.
    if (!in && strcmp(path, kDefaultRgbFile) == 0) in.open("/usr/share/X11/rgb.txt", std::ios::binary);
    if (!in) {
        post_message("fail_cant_open", {path});
        return;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<std::string> names = kesh::rgb_names(ss.str());
    std::vector<XmString> items;
    for (const std::string& n : names) items.push_back(mc::xmstring_make(n));
    XtVaSetValues(w, XmNlistItems, items.data(), XmNlistItemCount, static_cast<int>(items.size()), nullptr);
    for (XmString s : items) XmStringFree(s);
    Widget list = XmSelectionBoxGetChild(w, XmDIALOG_LIST);
    XtAddCallback(list, XmNsingleSelectionCallback, colour_name_picked, nullptr);
    XtAddCallback(list, XmNbrowseSelectionCallback, colour_name_picked, nullptr);
    XtAddCallback(list, XmNdefaultActionCallback, colour_name_picked, nullptr);
}
void help_proc(Widget, XtPointer tag, XtPointer) { help(tag_text(tag)); }
void confirm_exit(Widget, XtPointer, XtPointer) { confirm_exit_now(); }
void cancel_selection_box(Widget w, XtPointer, XtPointer) { XtDestroyWidget(w); }
void dump_db(Widget, XtPointer, XtPointer) { kesh::dump(g.model, std::cout); std::cout.flush(); }
void dump_hierarchy(Widget, XtPointer, XtPointer) { kesh_ui::show_hierarchy(g.shell); }
void system_cb(Widget, XtPointer tag, XtPointer) {
    if (system(tag_text(tag).c_str()) == 127 << 8) post_message("fail_cant_open", {tag_text(tag)});
}
void unmanage_parent(Widget w, XtPointer, XtPointer) {
    if (!XtParent(w)) {
        post_message("fail_no_parent");
        return;
    }
    XtUnmanageChild(XtParent(w));
}
void exit_cb(Widget, XtPointer, XtPointer) { exit(0); }

using kesh_ui::display_fonts_from_list;
using kesh_ui::display_one_font;
using kesh_ui::font_refilter;
using kesh_ui::font_select_button;
using kesh_ui::kill_global;
using kesh_ui::prepare_font_selection_box;
using kesh_ui::restrict_family;
using kesh_ui::restrict_point_size;
using kesh_ui::restrict_slant;
using kesh_ui::restrict_weight;

// The name Mrm looks up is the function's own, spelt out by #f, so renaming a function here breaks
// the interface description that names it.
#define CB(f) {const_cast<char*>(#f), reinterpret_cast<XtPointer>(f)}
// The last entry is written out because its name, exit, is already the C library's function;
// exit_cb is registered under it.
MrmRegisterArg callbacks[] = {
    CB(setbg_button_pressed), CB(setcolor_button_pressed), CB(color_selection_made),
    CB(create_colorform), CB(destroy_colorform), CB(destroy_parent), CB(destroy_self),
    CB(set_file_resource), CB(set_generic_resource), CB(view_sort), CB(display_one_font),
    CB(prepare_main_selection_box), CB(main_restriction), CB(prepare_font_selection_box),
    CB(restrict_point_size), CB(restrict_family), CB(restrict_weight), CB(restrict_slant),
    CB(cancel_button_pressed), CB(display_fonts_from_list), CB(font_refilter),
    CB(font_select_button), CB(ok_button_pressed), CB(command_toggle_proc),
    CB(command_issue_proc), CB(enumeration_chosen), CB(set_enum_resource), CB(edit_copy_proc),
    CB(edit_paste_proc), CB(save_the_file), CB(write_listbox_to_process),
    CB(write_selection_to_process), CB(file_save_proc), CB(file_save_as_proc),
    CB(file_new_proc), CB(file_new_confirmed), CB(file_open_proc), CB(file_open_confirmed),
    CB(open_the_file), CB(edit_resource), CB(add_resource), CB(delete_resource),
    CB(scale_value_changed), CB(load_rgb_text), CB(help_proc), CB(confirm_exit),
    CB(cancel_selection_box), CB(kill_global), CB(dump_db), CB(dump_hierarchy), CB(system_cb),
    CB(unmanage_parent),
    {const_cast<char*>("exit"), reinterpret_cast<XtPointer>(exit_cb)},
};
// Adding or dropping a callback means changing this number too, which catches an entry lost by
// accident.
static_assert(sizeof callbacks / sizeof callbacks[0] == 53, "53 callback names");

void popup_popup_menu(Widget w, XEvent* ev, String*, Cardinal*) {
    // Xt actions can be bound to any event, but the menu is placed from the button fields of the
    // event.
    if (ev->type != ButtonPress) return;
    Widget menu = fetch("popup_menu_widget");
    if (!menu) return;
    // The destroy callback follows popup_widget, so one widget holds it at a time and a later
    // setcolor_button_pressed does not meet a dead pointer.
    if (w != popup_widget) {
        if (popup_widget) XtRemoveCallback(popup_widget, XmNdestroyCallback, forget_popup_widget, nullptr);
        popup_widget = w;
        XtAddCallback(w, XmNdestroyCallback, forget_popup_widget, nullptr);
    }
    XmMenuPosition(menu, &ev->xbutton);
    XtManageChild(menu);
}
void print_hierarchy(Widget w, XEvent*, String*, Cardinal*) { kesh_ui::show_hierarchy(w); }

// The restrict buttons' pictures, 32 x 32: a disc for colours, a letter A
// for fonts, a ticked box for Booleans.
bool colour_bit(int x, int y) { return (x - 16) * (x - 16) + (y - 16) * (y - 16) <= 144; }
bool font_bit(int x, int y) {
    if (y < 4 || y > 28) return false;
    // half grows from 0 in row 4 to 12 in row 28. In row 14 it is 5, so the strokes cover x 10 to
    // 12 and 20 to 22; rows 19 and 20 add the bar between them.
    int half = (y - 4) / 2;  // the two strokes widen downwards
    bool stroke = abs(x - 16 + half) <= 1 || abs(x - 16 - half) <= 1;
    return stroke || (y >= 19 && y <= 20 && abs(x - 16) <= half);
}
bool boolean_bit(int x, int y) {
    bool box = x >= 4 && x <= 27 && y >= 4 && y <= 27 &&
               (x <= 5 || x >= 26 || y <= 5 || y >= 26);
    // The short stroke runs down from (8, 14) to (14, 20) and the long one up to (24, 10), each
    // three pixels thick in y.
    bool tick = (x >= 8 && x <= 14 && abs(y - (x + 6)) <= 1) || (x >= 14 && x <= 24 && abs(y - (34 - x)) <= 1);
    return box || tick;
}

void give_pixmaps() {
    struct Picture {
        const char* path;
        bool (*bit)(int, int);
    } pictures[] = {
        {"main_form.main_button_box.main_restrict_to_colors", colour_bit},
        {"main_form.main_button_box.main_restrict_to_fonts", font_bit},
        {"main_form.main_button_box.main_restrict_to_booleans", boolean_bit},
    };
    if (!g.main_window) return;
    Screen* scr = XtScreen(g.shell);
    for (const Picture& p : pictures) {
        Widget b = XtNameToWidget(g.main_window, p.path);
        if (!b) continue;
        // Four bytes a row, the leftmost pixel in the lowest bit, as X bitmap data wants it: x =
        // 10, y = 2 is byte 2 * 4 + 1 = 9, bit 2.
        char bits[32 * 4] = {};
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (p.bit(x, y)) bits[y * 4 + x / 8] |= static_cast<char>(1 << (x % 8));
        // The pixmap has the screen's depth, as a label needs, and is not freed, because the
        // button goes on drawing from it.
        Pixmap pm = XCreatePixmapFromBitmapData(g.dpy, RootWindowOfScreen(scr), bits, 32, 32,
                                                BlackPixelOfScreen(scr), WhitePixelOfScreen(scr),
                                                DefaultDepthOfScreen(scr));
        XtVaSetValues(b, XmNlabelType, XmPIXMAP, XmNlabelPixmap, pm, nullptr);
    }
}

XtActionsRec actions[] = {
    {const_cast<char*>("popup_popup_menu"), popup_popup_menu},
    {const_cast<char*>("print_hierarchy"), print_hierarchy},
};

}  // namespace

// What the window modules reach of the program.
namespace kesh_ui {
// The leading :: picks the function above; without it each of these forwarding functions would
// call itself.
Widget fetch(const char* name) { return ::fetch(name); }
void post_message(const char* name, const std::vector<kesh::MsgArg>& args) { ::post_message(name, args); }
void set_value(int line, const std::string& value) { ::set_value(line, value); }
std::string text_of(Widget w) { return ::text_of(w); }
void set_text(Widget w, const std::string& s) { ::set_text(w, s); }
int user_line(Widget w) { return ::user_line(w); }
Widget app_shell() { return g.shell; }
MrmHierarchy app_hierarchy() { return g.hierarchy; }
const char* sample_text() { return g.res.font_text ? g.res.font_text : ""; }
std::string tag_text(XtPointer tag) { return ::tag_text(tag); }

// The first window goes at the shell's (50, 50), each further one 50
// pixels down and right of the last.
void next_stagger() {
    static int windows = 0;
    Position x = 0, y = 0;
    XtTranslateCoords(g.shell, 50, 50, &x, &y);
    // 0, 50, 100 and so on; the count is kept over calls and does not go back when a form is
    // closed.
    int step = 50 * windows++;
    MrmRegisterArg ids[] = {
        {const_cast<char*>("stagger_x"), reinterpret_cast<XtPointer>(static_cast<intptr_t>(x + step))},
        {const_cast<char*>("stagger_y"), reinterpret_cast<XtPointer>(static_cast<intptr_t>(y + step))},
    };
    if (MrmRegisterNames(ids, XtNumber(ids)) != MrmSUCCESS) {
        fputs("can't register identifier names\n", stdout);
        fflush(stdout);
    }
}
}  // namespace kesh_ui

int main(int argc, char** argv) {
    mc::catch_exit_signals();
    MrmInitialize();
    XtToolkitInitialize();
    g.app = XtCreateApplicationContext();
    // Xt takes the options it knows out of argc and argv, so what is left at argv[1] below is the
    // file name.
    g.dpy = XtOpenDisplay(g.app, nullptr, "kesh", "resourceeditor", nullptr, 0, &argc, argv);
    if (!g.dpy) {
        fputs("Unable to open display\n", stdout);
        return 0;
    }
    g.shell = XtVaAppCreateShell("kesh", "resourceeditor", applicationShellWidgetClass, g.dpy,
                                 XmNallowShellResize, True, nullptr);
    if (argc > 1) g.file = argv[1];
    XtGetApplicationResources(g.shell, &g.res, resource_table, XtNumber(resource_table), nullptr, 0);
    XtAppAddActions(g.app, actions, XtNumber(actions));
    mc::reap_in_loop(g.app);

    char kesh_uid[] = "kesh.uid", menu_uid[] = "kesh_menu.uid";
    char* files[] = {kesh_uid, menu_uid};
    if (MrmOpenHierarchy(2, files, nullptr, &g.hierarchy) != MrmSUCCESS) {
        fputs("KESH: cannot open UID hierarchy.\n     Check UIDPATH environment variable\n     Goodbye.",
              stdout);
        return 0;
    }
    // Mrm resolves procedure names while it builds widgets, so the registration must come before
    // the first fetch.
    if (MrmRegisterNames(callbacks, XtNumber(callbacks)) != MrmSUCCESS)
        fputs("can't register callback names\n", stdout);

    // Set before the type file is loaded, so that the model can already report a problem in a
    // message box.
    g.model.message = [](const std::string& name, const std::string& arg) {
        post_message(name.c_str(), {arg});
    };
    kesh::load_type_file(g.model, g.res.type_file);

    MrmType cls;
    if (MrmFetchWidget(g.hierarchy, const_cast<char*>("kesh_main"), g.shell, &g.main_window, &cls) !=
        MrmSUCCESS) {
        fputs("can't fetch main window\n", stdout);
        fflush(stdout);
    } else {
        XtManageChild(g.main_window);
    }
    // Before the realize, so the main window's first layout has room for them.
    if (g.res.internal_pixmaps) give_pixmaps();
    XtRealizeWidget(g.shell);
    if (g.res.print_hierarchy) kesh_ui::show_hierarchy(g.shell);
    fflush(stdout);
    XtAppMainLoop(g.app);
    return 0;
}
