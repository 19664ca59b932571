// tarrin: a mail watcher with three windows, a message list, a new-mail
// picture and a message view, following rescans of one spool file.
#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <X11/Shell.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/List.h>
#include <X11/Xaw/Viewport.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "DrawingArea.h"
#include "mailscan.h"
#include "pictures.h"

namespace {

// Builds three separate shells over one global state and then runs from a timer and from user
// actions. A rescan stats the spool, lets decide() judge what changed, and rereads the file unless
// it is empty or there is nothing to do; the results go to the list, the icon label and the
// picture. Picking a row or stepping rereads the spool and shows one message. Start-up has a fixed
// order: the resources are fetched first, the widgets are built from them, the path is set, and
// the first rescan starts the timer.
const Pixel kUnset = ~static_cast<Pixel>(0);

// ---- resources: Bool is an int, Boolean a char ----

struct AppRes {
    String mailbox;
    int update;
    Bool highlight, list_show, biff_show, message_show, biff_color;
    String user_command[3];
};

// highlight is a Boolean here but a Bool in the other resource structs. The row in list_resources
// must stay XtRBoolean with sizeof(Boolean), or Xt would write past the field.
struct ListRes {
    Boolean highlight;
    Pixel hl_fg, hl_bg;
    String empty_label, full_label, new_label;
    String error_list, too_many, empty_list;
};

struct MessageRes {
    String leave_headers, strip_headers;
};

struct BiffRes {
    Bool highlight;
    Pixel fg, bg, hl_fg, hl_bg;
    String bitmap[3];  // empty, new, full
    String pixmap[3];  // accepted, not used
    Bool color;
};

// The casts are needed because Xt's String is a plain char pointer while literals are const. An
// XtRImmediate default is stored as it stands; an XtRString default goes through a converter when
// the field is of another type, as "black" does to become a Pixel.
#define RES(name, cls, type, size, field, dtype, def)                                         \
    {(String)name, (String)cls, (String)type, size, field, (String)dtype, (XtPointer)(def)}

#define A(f) XtOffsetOf(AppRes, f)
XtResource app_resources[] = {
    RES("mailbox", "Mailbox", XtRString, sizeof(String), A(mailbox), XtRImmediate, nullptr),
    RES("update", "Update", XtRInt, sizeof(int), A(update), XtRImmediate, 30),
    RES("highlight", "Highlight", XtRBool, sizeof(Bool), A(highlight), XtRImmediate, True),
    RES("listShow", "ListShow", XtRBool, sizeof(Bool), A(list_show), XtRImmediate, False),
    RES("biffShow", "BiffShow", XtRBool, sizeof(Bool), A(biff_show), XtRImmediate, False),
    RES("messageShow", "MessageShow", XtRBool, sizeof(Bool), A(message_show), XtRImmediate, False),
    RES("biffColor", "BiffColor", XtRBool, sizeof(Bool), A(biff_color), XtRImmediate, False),
    RES("userCommand", "UserCommand", XtRString, sizeof(String), A(user_command[0]), XtRImmediate,
        nullptr),
    RES("userCommand2", "UserCommand2", XtRString, sizeof(String), A(user_command[1]),
        XtRImmediate, nullptr),
    RES("userCommand3", "UserCommand3", XtRString, sizeof(String), A(user_command[2]),
        XtRImmediate, nullptr),
};
#undef A

#define L(f) XtOffsetOf(ListRes, f)
// The highlight colours default to kUnset, which build_list() later replaces with the list's own
// two colours swapped.
XtResource list_resources[] = {
    RES("highlight", "Highlight", XtRBoolean, sizeof(Boolean), L(highlight), XtRString, "True"),
    RES("highlightForeground", "HighlightForeground", XtRPixel, sizeof(Pixel), L(hl_fg),
        XtRImmediate, kUnset),
    RES("highlightBackground", "HighlightBackground", XtRPixel, sizeof(Pixel), L(hl_bg),
        XtRImmediate, kUnset),
    RES("emptyIconLabel", "IconLabel", XtRString, sizeof(String), L(empty_label), XtRImmediate,
        nullptr),
    RES("fullIconLabel", "IconLabel", XtRString, sizeof(String), L(full_label), XtRImmediate,
        nullptr),
    RES("newIconLabel", "IconLabel", XtRString, sizeof(String), L(new_label), XtRImmediate,
        nullptr),
    RES("errorListString", "ErrorString", XtRString, sizeof(String), L(error_list), XtRString,
        "Error generating list"),
    RES("tooManyString", "ErrorString", XtRString, sizeof(String), L(too_many), XtRString,
        "TOO MANY MESSAGES - see manual"),
    RES("emptyListString", "ErrorString", XtRString, sizeof(String), L(empty_list), XtRString,
        "<No messages>"),
};
#undef L

#define M(f) XtOffsetOf(MessageRes, f)
XtResource message_resources[] = {
    RES("leaveHeaders", "LeaveHeaders", XtRString, sizeof(String), M(leave_headers), XtRImmediate,
        nullptr),
    RES("stripHeaders", "StripHeaders", XtRString, sizeof(String), M(strip_headers), XtRImmediate,
        nullptr),
};
#undef M

#define B(f) XtOffsetOf(BiffRes, f)
// The bitmap indexes must follow the order of enum Picture, since make_pictures() indexes the same
// array with kEmpty, kNew and kFull.
XtResource biff_resources[] = {
    RES("highlight", "Highlight", XtRBool, sizeof(Bool), B(highlight), XtRString, "True"),
    RES("foreground", "Foreground", XtRPixel, sizeof(Pixel), B(fg), XtRString, "black"),
    RES("background", "Background", XtRPixel, sizeof(Pixel), B(bg), XtRString, "white"),
    RES("highlightForeground", "HighlightForeground", XtRPixel, sizeof(Pixel), B(hl_fg),
        XtRImmediate, kUnset),
    RES("highlightBackground", "HighlightBackground", XtRPixel, sizeof(Pixel), B(hl_bg),
        XtRImmediate, kUnset),
    RES("emptyBitmap", "Bitmap", XtRString, sizeof(String), B(bitmap[0]), XtRImmediate, nullptr),
    RES("newBitmap", "Bitmap", XtRString, sizeof(String), B(bitmap[1]), XtRImmediate, nullptr),
    RES("fullBitmap", "Bitmap", XtRString, sizeof(String), B(bitmap[2]), XtRImmediate, nullptr),
    RES("emptyPixmap", "Pixmap", XtRString, sizeof(String), B(pixmap[0]), XtRImmediate, nullptr),
    RES("newPixmap", "Pixmap", XtRString, sizeof(String), B(pixmap[1]), XtRImmediate, nullptr),
    RES("fullPixmap", "Pixmap", XtRString, sizeof(String), B(pixmap[2]), XtRImmediate, nullptr),
    RES("color", "Color", XtRBool, sizeof(Bool), B(color), XtRString, "True"),
};
#undef B
#undef RES

// The leading asterisk is a loose binding, so one option reaches every shell's lookup:
// -nohighlight turns off the highlight resource of the program, the list and the picture together.
// XrmoptionSepArg takes its value from the next argument, XrmoptionNoArg from the table.
XrmOptionDescRec options[] = {
    {(char*)"-mailbox", (char*)"*mailbox", XrmoptionSepArg, nullptr},
    {(char*)"-update", (char*)"*update", XrmoptionSepArg, nullptr},
    {(char*)"-highlight", (char*)"*highlight", XrmoptionNoArg, (XPointer) "True"},
    {(char*)"-nohighlight", (char*)"*highlight", XrmoptionNoArg, (XPointer) "False"},
    {(char*)"-list", (char*)"*listShow", XrmoptionNoArg, (XPointer) "True"},
    {(char*)"-biff", (char*)"*biffShow", XrmoptionNoArg, (XPointer) "True"},
    {(char*)"-color", (char*)"*biffColor", XrmoptionNoArg, (XPointer) "True"},
    {(char*)"-message", (char*)"*messageShow", XrmoptionNoArg, (XPointer) "True"},
};

// ---- the program's state ----

enum Picture { kEmpty, kNew, kFull };

// The one instance is static, so the fields without an initializer start as zero or null.
struct State {
    XtAppContext app;
    Display* dpy;
    AppRes res;
    ListRes lres;
    MessageRes mres;
    BiffRes bres;
    std::string path;
    tarrin::Watch watch;
    tarrin::HeaderFilter filter;
    // The filter is built at the first message shown and kept for the rest of the run.
    bool filter_made = false;
    // Zero means that no rescan is pending.
    XtIntervalId timer = 0;

    Widget list_shell, viewport, list = nullptr;
    bool list_highlight;
    Pixel list_fg, list_bg, list_hl_fg, list_hl_bg;
    std::vector<std::string> summaries;  // what the list shows
    // Rebuilt whenever summaries changes, because a changed string may move its characters. The
    // List widget reads this array directly, so both vectors must outlive its use of them.
    std::vector<const char*> items;           // pointers into summaries, then null
    // Zero while the list holds only its placeholder row, so this is not always the number of
    // rows. After a failed scan it is 1, for the error row.
    int count = 0;                       // messages listed

    Widget message_shell, text;
    bool message_hidden;
    // The text widget uses this buffer without a copy, so each change has to be followed by
    // setting XtNstring and XtNlength again.
    std::string shown;  // the view's string, kept in place
    // Zero-based index of the message in the view, or -1 when none is shown or the last attempt
    // failed.
    int current = -1;

    Widget biff_shell, picture_area;
    // Indexed by Picture. kNew and kFull may hold the same pixmap, so freeing them one by one
    // would free it twice.
    Pixmap pictures[3] = {0, 0, 0};
    Pixel picture_bg[3];
    Picture picture = kEmpty;
};

State S;

// ---- the list ----

void set_list_items(const std::vector<std::string>& entries) {
    S.summaries = entries;
    S.items.clear();
    for (const std::string& s : S.summaries) S.items.push_back(s.c_str());
    S.items.push_back(nullptr);
}

void list_selected(Widget, XtPointer, XtPointer call);

// Replaces the List widget with a new one over S.items. The new widget has neither the colours nor
// the highlighted row of the old one; rescan() therefore sets the colours again afterwards.
void make_list() {
    if (S.list) XtDestroyWidget(S.list);
    Arg a[2];
    XtSetArg(a[0], XtNlist, S.items.data());
    // The closing null is not a row, hence the minus one.
    XtSetArg(a[1], XtNnumberStrings, static_cast<int>(S.items.size() - 1));
    S.list = XtCreateManagedWidget("mailList", listWidgetClass, S.viewport, a, 2);
    XtAddCallback(S.list, XtNcallback, list_selected, nullptr);
    // Before the shell is realized there is no parent window to create the list's window in;
    // realizing the shell later takes the list along.
    if (XtIsRealized(S.list_shell)) XtRealizeWidget(S.list);
}

void list_colours(bool highlighted) {
    // Without highlighting the four saved colours were never fetched, so they must not be used.
    if (!S.list_highlight) return;
    Arg a[2];
    XtSetArg(a[0], XtNforeground, highlighted ? S.list_hl_fg : S.list_fg);
    XtSetArg(a[1], XtNbackground, highlighted ? S.list_hl_bg : S.list_bg);
    XtSetValues(S.list, a, 2);
}

// Puts new rows in the list, either in a new widget or in the present one, and scrolls to the end,
// where the latest messages are.
void show_list(const std::vector<std::string>& entries, bool rebuild) {
    set_list_items(entries);
    if (rebuild) {
        make_list();
    } else {
        // A longest width of 0 makes the widget measure the rows itself, and True lets it ask for
        // a new size.
        XawListChange(S.list, S.items.data(), static_cast<int>(S.items.size() - 1), 0, True);
    }
    XtSetSensitive(S.list, True);
    // The viewport cannot scroll before it has windows (it crashes).
    if (XtIsRealized(S.viewport)) XawViewportSetLocation(S.viewport, 0.0, 1.0);
}

void set_icon(const char* label, bool print) {
    // The icon name is changed only when all three labels are configured; they default to null, so
    // an unconfigured program leaves it alone.
    if (!S.lres.empty_label || !S.lres.full_label || !S.lres.new_label) return;
    // The label is filled in from S.count, so callers must update the count first.
    std::string text = tarrin::icon_label(label, S.count);
    Arg a;
    XtSetArg(a, XtNiconName, text.c_str());
    XtSetValues(S.list_shell, &a, 1);
    if (print) {
        std::printf("Icon label: %s\n", text.c_str());
        std::fflush(stdout);
    }
}

// ---- the message view ----

void show_message(int index) {
    FILE* f = std::fopen(S.path.c_str(), "r");
    tarrin::MessageText m;
    if (!f) {
        m.text = "Can not read mailbox (" + S.path + ")";
        m.title = "Error";
    } else {
        if (!S.filter_made)
            S.filter = tarrin::make_filter(S.mres.leave_headers, S.mres.strip_headers);
        S.filter_made = true;
        tarrin::FileSource src(f);
        m = tarrin::read_message(src, S.filter, index, S.count);
        std::fclose(f);
    }
    // Copied out of m because the widget goes on using the characters after this function returns.
    S.shown = m.text;
    Arg a[2];
    XtSetArg(a[0], XtNtitle, m.title.c_str());
    XtSetValues(S.message_shell, a, 1);
    XtSetArg(a[0], XtNstring, &S.shown[0]);
    // For a string used in place this is the size of the buffer, so the closing null is counted
    // too.
    XtSetArg(a[1], XtNlength, static_cast<int>(S.shown.size()) + 1);
    XtSetValues(S.text, a, 2);
    if (m.found) {
        XawListHighlight(S.list, index);
        S.current = index;
    } else {
        // With no current message, Next and Prev only ring the bell, and the next rescan that
        // finds mail fills a visible view with the last message.
        S.current = -1;
    }
}

// The window is realized once and afterwards only mapped and unmapped, so the explicit map is
// needed to bring it back after a dismissal.
void map_message() {
    if (!XtIsRealized(S.message_shell)) XtRealizeWidget(S.message_shell);
    XtMapWidget(S.message_shell);
    S.message_hidden = false;
}

// ---- the picture ----

void redraw_picture() {
    Pixmap p = S.pictures[S.picture];
    if (!p || !XtIsRealized(S.biff_shell)) return;
    Widget w = S.picture_area;
    Dimension width, height;
    XtVaGetValues(w, XtNwidth, &width, XtNheight, &height, nullptr);
    int n = tarrin::kPictureSize;
    // Centres the picture: in a window 64 wide, x is (64 - 48) / 2 = 8. In a smaller window it
    // starts at 0 and is clipped on the right or at the bottom.
    int x = width > n ? (width - n) / 2 : 0, y = height > n ? (height - n) / 2 : 0;
    // Setting the background does not repaint anything; the clear that follows does, so the margin
    // around the picture takes the picture's own background.
    XSetWindowBackground(S.dpy, XtWindow(w), S.picture_bg[S.picture]);
    XClearWindow(S.dpy, XtWindow(w));
    XCopyArea(S.dpy, p, XtWindow(w), DefaultGCOfScreen(XtScreen(w)), 0, 0, n, n, x, y);
}

void picture_exposed(Widget, XtPointer, XtPointer) { redraw_picture(); }

// A bitmap file in the given colours, or the built-in bits when the file is
// unset or unreadable.
Pixmap make_picture(const char* file, const unsigned char* bits, Pixel fg, Pixel bg) {
    Screen* scr = XtScreen(S.picture_area);
    Window root = RootWindowOfScreen(scr);
    int depth = DefaultDepthOfScreen(scr);
    unsigned w, h;
    Pixmap bitmap;
    int hx, hy;
    if (file && XReadBitmapFile(S.dpy, root, file, &w, &h, &bitmap, &hx, &hy) == BitmapSuccess) {
        // The pixmap has the screen's default depth because redraw_picture() copies it with the
        // default GC, and XCopyArea requires equal depths.
        Pixmap p = XCreatePixmap(S.dpy, root, tarrin::kPictureSize, tarrin::kPictureSize, depth);
        XGCValues v;
        v.foreground = bg;
        GC gc = XCreateGC(S.dpy, p, GCForeground, &v);
        // A bitmap from a file may be smaller than the pixmap, whose contents are undefined at
        // first. A larger one is cut at the right and bottom edges.
        XFillRectangle(S.dpy, p, gc, 0, 0, tarrin::kPictureSize, tarrin::kPictureSize);
        XSetForeground(S.dpy, gc, fg);
        XSetBackground(S.dpy, gc, bg);
        // Copies the single plane of the bitmap: set bits become fg and clear bits bg.
        XCopyPlane(S.dpy, bitmap, p, gc, 0, 0, w, h, 0, 0, 1);
        XFreeGC(S.dpy, gc);
        XFreePixmap(S.dpy, bitmap);
        return p;
    }
    return XCreatePixmapFromBitmapData(S.dpy, root, (char*)bits, tarrin::kPictureSize,
                                       tarrin::kPictureSize, fg, bg, depth);
}

// Full and new mail use the highlight colours, or the plain ones swapped where highlighting is off
// or a colour is unset. With black on white and nothing configured, the full picture is white on
// black and the empty one black on white.
void make_pictures() {
    const BiffRes& b = S.bres;
    bool hl = S.res.highlight && b.highlight;
    Pixel hfg = hl && b.hl_fg != kUnset ? b.hl_fg : b.bg;
    Pixel hbg = hl && b.hl_bg != kUnset ? b.hl_bg : b.fg;
    S.pictures[kFull] = make_picture(b.bitmap[kFull], tarrin::kFullBits, hfg, hbg);
    S.picture_bg[kFull] = hbg;
    if (b.bitmap[kNew]) {
        S.pictures[kNew] = make_picture(b.bitmap[kNew], tarrin::kFullBits, hfg, hbg);
    } else {
        // Without a bitmap of its own, new mail looks the same as a full mailbox, including a
        // configured fullBitmap.
        S.pictures[kNew] = S.pictures[kFull];
    }
    S.picture_bg[kNew] = hbg;
    S.pictures[kEmpty] = make_picture(b.bitmap[kEmpty], tarrin::kEmptyBits, b.fg, b.bg);
    S.picture_bg[kEmpty] = b.bg;
}

// ---- rescans ----

void rescan_timer(XtPointer, XtIntervalId*);

// Starts a one-shot timer. Call it only when none is pending, or the earlier id is lost and two
// chains of rescans run side by side.
void arm() {
    S.timer = XtAppAddTimeOut(S.app, static_cast<unsigned long>(S.res.update) * 1000, rescan_timer,
                              nullptr);
}

void cancel() {
    if (S.timer) XtRemoveTimeOut(S.timer);
    S.timer = 0;
}

// One round of watching: status, decision, display, then a new timer. It is called by the timer
// and by actions alike, so it drops any pending timer itself, and both ways out arm exactly one.
void rescan() {
    struct stat st;
    tarrin::StatusSeen seen;
    seen.ok = stat(S.path.c_str(), &st) == 0;
    if (seen.ok) {
        // Nanoseconds: mail delivered within the second of the last scan
        // is still a change.
        seen.mtime = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        seen.atime = st.st_atim.tv_sec * 1000000000LL + st.st_atim.tv_nsec;
        seen.size = st.st_size;
    }
    // S.watch is passed by pointer because the decision depends on what earlier rounds saw: the
    // same status can mean new mail once and no news the next time.
    tarrin::RescanDecision d = tarrin::decide(&S.watch, seen);
    cancel();
    if (d.what == tarrin::Rescan::Skip) return arm();
    list_colours(d.new_mail);
    if (d.new_mail) XBell(S.dpy, 0);
    bool read = false;
    if (d.what == tarrin::Rescan::Empty) {
        // Rebuilds the widget only if messages were listed; otherwise a placeholder row just
        // replaces another. The old count is needed here, so it is reset afterwards.
        show_list({S.lres.empty_list}, S.count > 0);
        S.count = 0;
        set_icon(S.lres.empty_label, true);
        S.picture = kEmpty;
    } else if (FILE* f = std::fopen(S.path.c_str(), "r")) {
        std::vector<std::string> entries;
        bool failed = false;
        try {
            tarrin::FileSource src(f);
            entries = tarrin::scan(src);
        } catch (const std::bad_alloc&) {
            // Running out of memory during the scan is turned into a single error row, so the
            // program goes on watching.
            failed = true;
        }
        std::fclose(f);
        read = true;
        int n = failed ? 1 : static_cast<int>(entries.size());
        // Going from 5 messages to 3 makes a new widget, from 3 to 5 changes the present one. Zero
        // always rebuilds, even if the count was zero already.
        bool shrank = n < S.count || n == 0;
        if (failed) entries = {S.lres.error_list};
        if (entries.empty()) entries = {S.lres.empty_list};
        S.count = failed ? 1 : n;
        show_list(entries, shrank);
        // Repeated because show_list() may just have made a new widget with default colours.
        list_colours(d.new_mail);
        set_icon(d.new_mail ? S.lres.new_label : S.lres.full_label, false);
        S.picture = S.count == 0 ? kEmpty : d.new_mail ? kNew : kFull;
    }
    redraw_picture();
    // A visible view with no message gets the last one: with 12 messages, index 11. This also
    // reads the spool, so it comes before the access time is put back.
    if (!S.message_hidden && S.current < 0 && S.count > 0) show_message(S.count - 1);
    // Reading may move the access time forward, and decide() weighs that time against the
    // modification time to tell whether mail is unread. Without this step the program's own scan
    // could make new mail look read.
    if (read) {
        // Only the access time goes back: setting the modification time
        // too would hide mail delivered since the status was taken.
        struct timespec times[2];
        times[0] = st.st_atim;
        times[1].tv_sec = 0;
        times[1].tv_nsec = UTIME_OMIT;
        utimensat(AT_FDCWD, S.path.c_str(), times, 0);
    }
    arm();
}

void rescan_timer(XtPointer, XtIntervalId*) {
    // The id of a timer that has fired is no longer valid, so it is cleared before rescan() can
    // try to remove it.
    S.timer = 0;
    rescan();
}

void list_selected(Widget, XtPointer, XtPointer call) {
    auto* r = static_cast<XawListReturnStruct*>(call);
    // The only row is the placeholder, so there is no message to open.
    if (S.count == 0) {
        XawListUnhighlight(S.list);
        return;
    }
    // Restarts the wait, so the next rescan comes a full interval after the selection. The access
    // time is not put back here, unlike in rescan().
    cancel();
    show_message(r->list_index);
    map_message();
    arm();
}

// ---- actions ----

void run_user_command(int n) {
    if (!S.res.user_command[n]) {
        std::fprintf(stderr, "User command %d undefined\n", n);
        return;
    }
    int status = std::system(S.res.user_command[n]);
    (void)status;
    rescan();
}

void UserCommand(Widget, XEvent*, String*, Cardinal*) { run_user_command(0); }
void UserCommand2(Widget, XEvent*, String*, Cardinal*) { run_user_command(1); }
void UserCommand3(Widget, XEvent*, String*, Cardinal*) { run_user_command(2); }
void user_button(Widget, XtPointer n, XtPointer) {
    // The index travels inside the callback's pointer argument, put there by build_message().
    run_user_command(static_cast<int>(reinterpret_cast<intptr_t>(n)));
}

void Rescan(Widget, XEvent*, String*, Cardinal*) { rescan(); }

void Quit(Widget, XEvent*, String*, Cardinal*) {
    XtDestroyWidget(S.list_shell);
    XtDestroyWidget(S.biff_shell);
    XtDestroyWidget(S.message_shell);
    std::exit(0);
}

// Takes any of the names list, biff and message and ignores others. The rescan comes first, so the
// windows open with current contents.
void Show(Widget, XEvent*, String* params, Cardinal* n) {
    rescan();
    for (Cardinal i = 0; i < *n; ++i) {
        if (!std::strcmp(params[i], "list")) XtRealizeWidget(S.list_shell);
        if (!std::strcmp(params[i], "biff")) XtRealizeWidget(S.biff_shell);
        if (!std::strcmp(params[i], "message")) map_message();
    }
    redraw_picture();
}

// The list and the picture lose their windows, which Show creates again. The message window is
// only unmapped, and its flag stops rescans from loading a message into it.
void Hide(Widget, XEvent*, String* params, Cardinal* n) {
    for (Cardinal i = 0; i < *n; ++i) {
        if (!std::strcmp(params[i], "list")) XtUnrealizeWidget(S.list_shell);
        if (!std::strcmp(params[i], "biff")) XtUnrealizeWidget(S.biff_shell);
        if (!std::strcmp(params[i], "message") && XtIsRealized(S.message_shell)) {
            XtUnmapWidget(S.message_shell);
            S.message_hidden = true;
        }
    }
}

// S.current is kept, so Next and Prev still count from the message last shown.
void dismiss() {
    if (XtIsRealized(S.message_shell)) XtUnmapWidget(S.message_shell);
    S.message_hidden = true;
    XawListUnhighlight(S.list);
}

// Moves by one message and stops at the ends: with 3 messages and index 2 shown, a step of 1 gives
// 3, which only rings the bell.
void step(int by) {
    int next = S.current + by;
    if (S.current < 0 || next < 0 || next >= S.count) return (void)XBell(S.dpy, 0);
    show_message(next);
}

void Dismiss(Widget, XEvent*, String*, Cardinal*) { dismiss(); }
void Next(Widget, XEvent*, String*, Cardinal*) { step(1); }
void Prev(Widget, XEvent*, String*, Cardinal*) { step(-1); }
void dismiss_cb(Widget, XtPointer, XtPointer) { dismiss(); }
void next_cb(Widget, XtPointer, XtPointer) { step(1); }
void prev_cb(Widget, XtPointer, XtPointer) { step(-1); }

XtActionsRec actions[] = {
    {(String) "rescan", Rescan},   {(String) "userCommand", UserCommand},
    {(String) "userCommand2", UserCommand2}, {(String) "userCommand3", UserCommand3},
    {(String) "quit", Quit},       {(String) "show", Show},
    {(String) "hide", Hide},       {(String) "dismiss", Dismiss},
    {(String) "next", Next},       {(String) "prev", Prev},
};

// ---- start-up ----

[[noreturn]] void usage(const char* prog) {
    std::fprintf(stderr, "Usage: %s\n", prog);
    std::fputs("    [ -mailbox <filename> ] [ -update <seconds> ]\n"
               "    [ -highlight ] [ -nohighlight ] [ -color ]\n"
               "    [ -list ] [ -biff ] [ -message ]\n",
               stderr);
    std::exit(1);
}

// Each shell has its own name and class, so its resources are looked up under those rather than
// under the program's.
Widget app_shell(const char* name, const char* cls, bool realize) {
    Widget w = XtAppCreateShell(name, cls, applicationShellWidgetClass, S.dpy, nullptr, 0);
    (void)realize;
    return w;
}

// The resources must come first, since the placeholder row is one of them, and the list must exist
// before its colours can be asked for.
void build_list(bool show) {
    S.list_shell = app_shell("trlist", "TRlist", show);
    XtGetApplicationResources(S.list_shell, &S.lres, list_resources, XtNumber(list_resources),
                              nullptr, 0);
    Arg a;
    XtSetArg(a, XtNallowVert, True);
    S.viewport = XtCreateManagedWidget("viewport", viewportWidgetClass, S.list_shell, &a, 1);
    set_list_items({S.lres.empty_list});
    make_list();
    S.list_highlight = S.res.highlight && S.lres.highlight;
    if (S.list_highlight) {
        XtVaGetValues(S.list, XtNforeground, &S.list_fg, XtNbackground, &S.list_bg, nullptr);
        // An unset highlight colour takes the opposite normal one, so new mail shows the list in
        // reverse.
        S.list_hl_fg = S.lres.hl_fg != kUnset ? S.lres.hl_fg : S.list_bg;
        S.list_hl_bg = S.lres.hl_bg != kUnset ? S.lres.hl_bg : S.list_fg;
    }
    if (show) XtRealizeWidget(S.list_shell);
}

void build_message(bool show) {
    S.message_shell = app_shell("trmessage", "TRmessage", show);
    XtGetApplicationResources(S.message_shell, &S.mres, message_resources,
                              XtNumber(message_resources), nullptr, 0);
    Widget form = XtCreateManagedWidget("form", formWidgetClass, S.message_shell, nullptr, 0);
    Widget dismiss_b = XtCreateManagedWidget("dismiss", commandWidgetClass, form, nullptr, 0);
    XtAddCallback(dismiss_b, XtNcallback, dismiss_cb, nullptr);
    // left holds the last button placed, and each new one goes to its right. A user command that
    // is not set is skipped without leaving a gap.
    Widget left = XtVaCreateManagedWidget("next", commandWidgetClass, form, XtNfromHoriz,
                                          dismiss_b, nullptr);
    XtAddCallback(left, XtNcallback, next_cb, nullptr);
    left = XtVaCreateManagedWidget("prev", commandWidgetClass, form, XtNfromHoriz, left, nullptr);
    XtAddCallback(left, XtNcallback, prev_cb, nullptr);
    const char* names[3] = {"userButton", "userButton2", "userButton3"};
    for (int i = 0; i < 3; ++i) {
        if (!S.res.user_command[i]) continue;
        left = XtVaCreateManagedWidget(names[i], commandWidgetClass, form, XtNfromHoriz, left,
                                       nullptr);
        XtAddCallback(left, XtNcallback, user_button, reinterpret_cast<XtPointer>(intptr_t{i}));
    }
    // With XtNuseStringInPlace the widget works on the caller's buffer, which is what
    // show_message() relies on when it passes S.shown.
    S.text = XtVaCreateManagedWidget("text", asciiTextWidgetClass, form, XtNfromVert, dismiss_b,
                                     XtNuseStringInPlace, True, XtNtype, XawAsciiString,
                                     XtNstring, "", nullptr);
    S.message_hidden = !show;
    if (show) XtRealizeWidget(S.message_shell);
}

void build_biff(bool show) {
    S.biff_shell = app_shell("trbiff", "TRbiff", show);
    XtGetApplicationResources(S.biff_shell, &S.bres, biff_resources, XtNumber(biff_resources),
                              nullptr, 0);
    S.picture_area = XtCreateManagedWidget("mailbox", drawingAreaWidgetClass, S.biff_shell,
                                           nullptr, 0);
    XtAddCallback(S.picture_area, XtNexposeCallback, picture_exposed, nullptr);
    // Needs S.picture_area, whose screen gives the root window and depth for the pixmaps.
    make_pictures();
    if (show) XtRealizeWidget(S.biff_shell);
}

}  // namespace

int main(int argc, char** argv) {
    Widget top = XtAppInitialize(&S.app, "Tarrin", options, XtNumber(options), &argc, argv,
                                 nullptr, nullptr, 0);
    // Xt has removed the options it knows from argv, so anything left besides the program name is
    // an error.
    if (argc != 1) usage(argv[0]);
    S.dpy = XtDisplay(top);
    XtGetApplicationResources(top, &S.res, app_resources, XtNumber(app_resources), nullptr, 0);
    XtAppAddActions(S.app, actions, XtNumber(actions));
    // With no window asked for, the list is shown, since otherwise nothing would be visible.
    if (!S.res.list_show && !S.res.biff_show && !S.res.message_show) S.res.list_show = True;
    build_list(S.res.list_show);
    build_biff(S.res.biff_show);
    build_message(S.res.message_show);
    if (S.res.mailbox) {
        S.path = S.res.mailbox;
    } else {
        struct passwd* pw = getpwuid(getuid());
        if (!pw) {
            std::fprintf(stderr, "%s: Can not find username\n", argv[0]);
            return 2;
        }
        S.path = std::string("/var/mail/") + pw->pw_name;
    }
    // Applied before the first rescan, which arms the timer with it. Zero and negative values also
    // become 3 seconds.
    if (S.res.update < 3) S.res.update = 3;
    rescan();
    XtAppMainLoop(S.app);
    return 0;
}
