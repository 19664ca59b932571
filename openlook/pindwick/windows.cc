/*
 * Serves the SHOWHELP and SHOWPROPS commands, with separate windows for every screen. windows_init
 * fills the screens table and registers both commands; after that a command's first field picks
 * the record it works on. The help window is built on the first request and refilled on later
 * ones, until its destroy handler resets the record and the next request builds it anew. Button
 * and destroy handlers hold plain pointers into the table, so it must not be resized once a window
 * exists.
 */
#include "windows.h"

#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "geometry.h"
#include "helpfile.h"
#include "xview.h"

namespace {

// A null frame means that no window is built. The images and GCs are released by hand in
// help_destroyed, which only forgets the handles of the frame and the items in it.
struct HelpRecord {
    Frame frame = nullptr;
    Panel glass_panel = nullptr;
    Panel_item glass_item = nullptr;
    Server_image snapshot = nullptr, glass = nullptr, mask = nullptr;
    Textsw text = nullptr;
    Panel button_panel = nullptr;
    Panel_item more_button = nullptr;
    std::string more;  // "" when the entry has none
    // magnify copies the screen shot with gc[1] and draws the glass over it with gc[2].
    GC gc[3] = {nullptr, nullptr, nullptr};
};

struct ScreenRecord {
    bool enabled = true;
    Xv_Screen screen = nullptr;
    Xv_Window root = nullptr;
    Window root_id = 0;
    std::string display;  // "DISPLAY=..." for the More command
    std::unique_ptr<HelpRecord> help;
    Frame props = nullptr;
    Frame notice_owner = nullptr;  // one per screen, made on first use
};

// Lives as long as the display connection, past every static destructor.
std::vector<ScreenRecord>& screens = *new std::vector<ScreenRecord>;
Command show_help{"SHOWHELP", nullptr,
                  {{"SCREEN_NO", FIELD_INT},
                   {"MOUSE_X", FIELD_INT},
                   {"MOUSE_Y", FIELD_INT},
                   {"HELPKEY", FIELD_STRING}}};
Command show_props{"SHOWPROPS", nullptr, {{"SCREEN_NO", FIELD_INT}}};
constexpr int kRecordKey = 1;

// The number comes straight from a command, so it is checked before it is used as an index. With
// two screens 0 and 1 pass, while -1 and 2 give null and the callers drop the command.
ScreenRecord* screen_record(long n) {
    if (n < 0 || n >= static_cast<long>(screens.size()) || !screens[n].enabled) return nullptr;
    return &screens[n];
}

// Setting DISPLAY first makes the command's child process inherit this screen's setting. Each
// later call replaces the variable, so More on another screen switches it again.
void run_more(ScreenRecord* s) {
    HelpRecord* h = s->help.get();
    if (!h || h->more.empty()) return;
    // putenv keeps the string: ours lives as long as the screen record.
    putenv(&s->display[0]);
    if (system(h->more.c_str()) == -1) perror("pindwick: system");
}

// Forgets the window, so the next SHOWHELP builds it again.
bool help_destroyed(ScreenRecord* s, Destroy_status st) {
    // The checking pass only asks whether the window may go, so nothing is freed until a later
    // status arrives.
    if (st == DESTROY_CHECKING) return true;
    HelpRecord* h = s->help.get();
    Display* dpy = xv_display(nullptr);
    xv_image_destroy(h->snapshot);
    xv_image_destroy(h->glass);
    xv_image_destroy(h->mask);
    // GCs belong to the X connection and not to the frame, so destroying the window would not
    // release them.
    for (GC& g : h->gc) {
        if (g) XFreeGC(dpy, g);
        g = nullptr;
    }
    *h = HelpRecord();
    return true;
}

// Keeps what stands before the first colon, at most 80 characters: "xview:helpMagnifyingGlass"
// becomes "xview: Help". Without a colon find returns npos and the whole key is kept up to that
// limit.
std::string frame_label(const std::string& key) {
    return key.substr(0, key.find(':')).substr(0, 80) + ": Help";
}

// The order of creation matters: the glass panel copies the height of the text window, the button
// panel is placed below that text, and the frame is fitted last, around all of them.
void build_help(ScreenRecord* s, const std::string& key) {
    HelpRecord* h = s->help.get();
    Display* dpy = xv_display(nullptr);
    h->frame = xv_frame_create(FRAME_HELP, s->root, 0, 0);
    frame_set_label(h->frame, frame_label(key));
    xv_set_key_data(h->frame, kRecordKey, h);
    notify_interpose_destroy_func(h->frame, [s](Xv_object, Destroy_status st) {
        return help_destroyed(s, st);
    });
    h->text = xv_textsw_create(h->frame, kGlassWidth, 0, 10, 50);
    h->glass_panel = xv_panel_create(h->frame);
    xv_set_xy(h->glass_panel, 0, 0);
    xv_set_size(h->glass_panel, kGlassWidth, xv_get_height(h->text));
    h->glass_item = xv_panel_message_create(h->glass_panel, "");
    xv_set_help_data(h->glass_item, "xview:helpMagnifyingGlass");
    h->button_panel = xv_panel_create(h->frame);
    xv_set_xy(h->button_panel, 0, 0);
    win_below(h->button_panel, h->text);
    // The height of 1 is only a start; window_fit_height follows once the button is in the panel.
    xv_set_size(h->button_panel, kGlassWidth + xv_get_width(h->text), 1);
    h->more_button = xv_panel_button_create(h->button_panel, "More",
                                            [s](Panel_item) { run_more(s); });
    xv_set_xy(h->more_button, kGlassWidth + 30, 0);
    window_fit_height(h->button_panel);
    window_fit(h->frame);
    h->glass = xv_image_create(s->screen, kGlassWidth, kGlassHeight, 1, glass_bits());
    h->mask = xv_image_create(s->screen, kGlassWidth, kGlassHeight, 1, glass_mask_bits());
    // One value block serves all three GCs, and each call's mask picks the fields that are read.
    // GCFunction is in the first mask only, so GXclear stays out of gc[1] and gc[2], which keep
    // the default copy function.
    XGCValues v;
    v.foreground = panel_foreground(h->glass_panel);
    v.background = panel_background(h->glass_panel);
    v.function = GXclear;
    v.graphics_exposures = False;
    h->gc[0] = XCreateGC(dpy, s->root_id, GCFunction | GCForeground | GCBackground, &v);
    h->gc[1] = XCreateGC(dpy, s->root_id, GCForeground | GCBackground | GCGraphicsExposures, &v);
    // Opaque stippling paints both the set and the clear bits of the glass, and the clip mask
    // leaves the pixels outside it untouched, so the shot shows through there. Both images must
    // exist before this point.
    v.fill_style = FillOpaqueStippled;
    v.stipple = xv_image_pixmap(h->glass);
    v.clip_mask = xv_image_pixmap(h->mask);
    h->gc[2] = XCreateGC(dpy, s->root_id,
                         GCForeground | GCBackground | GCFillStyle | GCStipple | GCClipMask |
                             GCGraphicsExposures,
                         &v);
}

void magnify(ScreenRecord* s, int px, int py) {
    HelpRecord* h = s->help.get();
    Display* dpy = xv_display(nullptr);
    int n = xv_screen_number(s->screen);
    // The root's size goes in because XGetImage raises an X error for a rectangle that reaches
    // outside the screen.
    Rect r = snapshot_rect(px, py, DisplayWidth(dpy, n), DisplayHeight(dpy, n));
    XImage* shot = XGetImage(dpy, s->root_id, r.x, r.y, r.width, r.height, AllPlanes, ZPixmap);
    if (!shot) return;
    // Made late because the depth is known only from the first shot; XPutImage needs a pixmap of
    // the same depth. Later requests draw into the same image.
    if (!h->snapshot)
        h->snapshot = xv_image_create(s->screen, kGlassWidth, kGlassHeight, shot->depth);
    Pixmap pm = xv_image_pixmap(h->snapshot);
    XPutImage(dpy, pm, h->gc[1], shot, 0, 0, kLensX, kLensY, r.width, r.height);
    // The glass goes on after the shot, which would otherwise cover it.
    XFillRectangle(dpy, pm, h->gc[2], 0, 0, kGlassWidth, kGlassHeight);
    XDestroyImage(shot);
    panel_set_label_image(h->glass_item, h->snapshot);
}

// The notice gets a tiny frame of its own as owner, since the help frame may not be on screen when
// a key has no entry.
void no_help(ScreenRecord* s, const std::string& key) {
    if (!s->notice_owner) {
        s->notice_owner = xv_frame_create(FRAME_BASE, s->root, -100, -100);
        xv_set_size(s->notice_owner, 1, 1);
    }
    xv_set_show(s->notice_owner, true);
    notice_prompt(s->notice_owner, "No Help Available For " + key, {"OK"});
}

// Fields are read by position, in the order of the show_help table. The frame is shown only after
// text, button and picture are ready; a key without an entry ends in the notice before that.
void do_show_help(const Command& c) {
    ScreenRecord* s = screen_record(c.fields[0].i);
    if (!s) return;
    const Field& key_field = c.fields[3];
    std::string key = key_field.has_s ? key_field.s : "";
    if (!s->help) s->help = std::make_unique<HelpRecord>();
    HelpRecord* h = s->help.get();
    if (h->frame) {
        textsw_reset(h->text);
    } else {
        build_help(s, key);
    }
    char* more = nullptr;
    if (help_get_arg(key.c_str(), &more) != 0) {
        no_help(s, key);
        return;
    }
    h->more = more ? more : "";
    xv_set_show(h->more_button, !h->more.empty());
    int lines = 0;
    while (char* line = help_get_text()) {
        textsw_append(h->text, line);
        lines++;
    }
    // Exactly 10 lines do without a scrollbar and 11 get one; 10 is also the figure given to
    // xv_textsw_create.
    textsw_show_scrollbar(h->text, lines > 10);
    magnify(s, static_cast<int>(c.fields[1].i), static_cast<int>(c.fields[2].i));
    xv_set_show(h->frame, true);
    win_front(h->frame);
}

void do_show_props(const Command& c) {
    ScreenRecord* s = screen_record(c.fields[0].i);
    if (!s) return;
    Frame f = xv_frame_create(FRAME_CMD, s->root, 0, 0);
    s->props = f;
    frame_set_label(f, "Window Properties");
    Panel p = xv_panel_create(f);
    xv_panel_message_create(p, "Window Properties Not Implemented");
    window_fit(p);
    window_fit(f);
    notify_interpose_destroy_func(f, [s, f](Xv_object, Destroy_status st) {
        // Every SHOWPROPS makes a new frame, and props holds the latest. The comparison keeps the
        // closing of an older window from clearing the pointer to a newer one.
        if (st != DESTROY_CHECKING && s->props == f) s->props = nullptr;
        return true;
    });
    xv_set_show(f, true);
    win_front(f);
}

}  // namespace

void windows_init(Parser* parser) {
    int n = xv_screen_count(nullptr);
    screens.resize(n);
    for (int i = 0; i < n; i++) {
        ScreenRecord& s = screens[i];
        s.screen = xv_nth_screen(nullptr, i);
        s.root = xv_screen_root(s.screen);
        s.root_id = xv_xid(s.root);
        s.display = display_setting(xv_display_name(nullptr), i);
    }
    // The procedures are set before registration, so the parser never holds one of these commands
    // without its procedure.
    show_help.proc = do_show_help;
    show_props.proc = do_show_props;
    register_command(parser, &show_help);
    register_command(parser, &show_props);
}
