// tintrel: a colour-name browser. The window's text and background are two
// colour cells, so trying a colour repaints the whole window at once.
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "colordb.h"
#include "layout.h"
#include "options.h"

namespace {

using tintrel::ColorEntry;
using tintrel::Layout;

const char kColorDb[] = "/usr/X5/lib/X11/rgb.txt";

// The arrow pictures, 16 x 16: '#' is the foreground.
const char *const kLeftArrow[16] = {
    "................", "................", ".......##.......", "......###.......",
    ".....####.......", "....##########..", "...###########..", "..############..",
    "..############..", "...###########..", "....##########..", ".....####.......",
    "......###.......", ".......##.......", "................", "................",
};

// A colour the window draws with. Where the visual has writable cells it is
// one of them and storing changes it in place; elsewhere (TrueColor) it is an
// ordinary allocated colour, replaced on every store.
struct Cell {
    unsigned long pixel = 0;
    bool writable = true;
};

// The state that all handlers share. first is the table index shown by swatch 0. pixels holds one
// colour reference per swatch, which page() gives back. win stays 0 until both cells have their
// starting colours, and store() relies on that.
struct Browser {
    Display *dpy = nullptr;
    int scr = 0;
    Colormap cmap = 0;
    Window win = 0, left = 0, right = 0, hidden_fg = 0, hidden_bg = 0;
    GC gc = nullptr;
    XFontStruct *font = nullptr;
    XContext tags = 0;
    Cell fg, bg;
    XColor default_fg = {}, default_bg = {};
    // The option names are what Button2 restores; the other two are the names now shown in the
    // colour lines.
    std::string fg_option, bg_option, fg_name, bg_name;
    std::vector<ColorEntry> table;
    int shown = 0, first = 0;
    long scroll = 0;
    std::vector<Window> swatches;
    std::vector<unsigned long> pixels; // of the swatches now shown
    Layout layout;
};

[[noreturn]] void die(const std::string &msg) {
    std::fputs(msg.c_str(), stderr);
    std::exit(1);
}

// Tries HOME, then the password entry of USER, then that of the real user id, and falls back to
// the root directory.
std::string home_dir() {
    if (const char *h = std::getenv("HOME"))
        return h;
    if (const char *u = std::getenv("USER"))
        if (passwd *pw = getpwnam(u))
            return pw->pw_dir;
    if (passwd *pw = getpwuid(getuid()))
        return pw->pw_dir;
    return "/";
}

// The returned function holds the database handle, not a copy, so it must not be called once that
// database is destroyed. Values are copied into strings because Xrm returns pointers into its own
// storage. A null database finds nothing.
tintrel::Lookup lookup_in(XrmDatabase db) {
    return
        [db](const std::string &name, const std::string &cls) -> std::optional<tintrel::Resource> {
            char *type = nullptr;
            XrmValue v;
            if (!db || !XrmGetResource(db, name.c_str(), cls.c_str(), &type, &v))
                return std::nullopt;
            return tintrel::Resource{type ? type : "", v.addr ? std::string(v.addr) : ""};
        };
}

int tag_of(Browser &b, Window w) {
    XPointer p;
    // Windows without a tag, such as the main window and the arrows, get a number above any swatch
    // index, so the range check in choose() turns them away.
    if (XFindContext(b.dpy, w, b.tags, &p) != 0)
        return 0x7fffffff;
    return int(reinterpret_cast<intptr_t>(p));
}

XColor rgb_of(const ColorEntry &e) {
    XColor c = {};
    // X intensities have 16 bits; the byte goes into the upper half, so 255 becomes 0xff00.
    c.red = e.red << 8;
    c.green = e.green << 8;
    c.blue = e.blue << 8;
    c.flags = DoRed | DoGreen | DoBlue;
    return c;
}

void store(Browser &b, Cell &cell, XColor c) {
    c.flags = DoRed | DoGreen | DoBlue;
    if (cell.writable) {
        c.pixel = cell.pixel;
        XStoreColor(b.dpy, b.cmap, &c);
        return;
    }
    // If no colour can be had, the cell keeps its old one. The new colour is allocated before the
    // old is freed, so storing the same colour twice still leaves the cell with one reference.
    if (!XAllocColor(b.dpy, b.cmap, &c))
        return;
    XFreeColors(b.dpy, b.cmap, &cell.pixel, 1, 0);
    cell.pixel = c.pixel;
    if (!b.win)
        return; // the window and context take the first colours when made
    // The cell's address tells which role it plays: the foreground also colours the border, while
    // the background belongs to the window as well as to the context.
    if (&cell == &b.fg) {
        XSetForeground(b.dpy, b.gc, c.pixel);
        XSetWindowBorder(b.dpy, b.win, c.pixel);
    } else {
        XSetBackground(b.dpy, b.gc, c.pixel);
        XSetWindowBackground(b.dpy, b.win, c.pixel);
    }
    XClearArea(b.dpy, b.win, 0, 0, 0, 0, True); // the Expose redraws the text
}

// The colour a window stands for into a cell: the hidden windows hold the
// defaults, a swatch its table entry.
void set_cell_from(Browser &b, Cell &cell, Window w) {
    // Any tag but -1 and -2 is taken as a swatch position, so callers must pass a hidden window or
    // a swatch that choose() has checked.
    int tag = tag_of(b, w);
    if (tag == -1)
        store(b, cell, b.default_fg);
    else if (tag == -2)
        store(b, cell, b.default_bg);
    else
        store(b, cell,
              rgb_of(b.table[tintrel::wrap_index(long(b.first) + tag, int(b.table.size()))]));
}

// The table is treated as a ring: with 752 entries and first at 750, swatch 5 shows entry 3. A
// table shorter than the swatch count simply repeats. It must not be empty, which main() makes
// sure of.
const ColorEntry &entry(Browser &b, int i) {
    return b.table[tintrel::wrap_index(long(b.first) + i, int(b.table.size()))];
}

void draw_line(Browser &b, tintrel::Point at, const std::string &text) {
    // XDrawImageString also paints the background behind its characters, so the spaces wipe out
    // the tail of a longer name drawn before.
    static const std::string blanks(40, ' ');
    XDrawImageString(b.dpy, b.win, b.gc, at.x, at.y, blanks.c_str(), int(blanks.size()));
    XDrawImageString(b.dpy, b.win, b.gc, at.x, at.y, text.c_str(), int(text.size()));
}

void draw_fg_line(Browser &b) {
    draw_line(b, foreground_line_at(b.layout), "Foreground: " + b.fg_name);
}
void draw_bg_line(Browser &b) {
    draw_line(b, background_line_at(b.layout), "Background: " + b.bg_name);
}

// XDrawString paints only the glyphs, so the area must be cleared beforehand or new names would
// lie over old ones. page() and the server's exposure handling both do that.
void draw_names(Browser &b) {
    for (int i = 0; i < b.shown; ++i) {
        tintrel::Point p = name_at(b.layout, i);
        const std::string &n = entry(b, i).name;
        XDrawString(b.dpy, b.win, b.gc, p.x, p.y, n.c_str(), int(n.size()));
    }
}

// Takes a colour for each visible entry and creates the swatch windows on the first call, when
// their ids are still 0. Later calls only recolour them. The old pixels must have been freed
// before, as the list is overwritten here.
void allocate_swatches(Browser &b) {
    b.pixels.assign(b.shown, 0);
    for (int i = 0; i < b.shown; ++i) {
        const std::string &name = entry(b, i).name;
        XColor screen, exact;
        if (!XAllocNamedColor(b.dpy, b.cmap, name.c_str(), &screen, &exact))
            die("Could not allocate color '" + name + "'\n");
        // The server may give the nearest colour it has. That is only reported, and the swatch
        // uses it.
        if (screen.red != exact.red || screen.green != exact.green || screen.blue != exact.blue)
            std::fprintf(stderr, "color '%s' not found exactly\n", name.c_str());
        b.pixels[i] = screen.pixel;
        if (!b.swatches[i]) {
            XSetWindowAttributes a;
            a.background_pixel = screen.pixel;
            a.border_pixel = BlackPixel(b.dpy, b.scr);
            // With this gravity the server unmaps the swatches when the main window is resized, so
            // they do not show at old positions until lay_out() places and maps them again.
            a.win_gravity = UnmapGravity;
            b.swatches[i] =
                XCreateWindow(b.dpy, b.win, 0, 0, 1, 1, 2, CopyFromParent, InputOutput,
                              CopyFromParent, CWBackPixel | CWBorderPixel | CWWinGravity, &a);
            if (!b.swatches[i])
                die("Window creation failed!\n");
            // The tag is the position on screen, not the table index, so it stays valid when
            // paging changes first.
            XSaveContext(b.dpy, b.swatches[i], b.tags, reinterpret_cast<XPointer>(intptr_t(i)));
            // OwnerGrabButton: a drag that starts on a swatch still reports
            // the swatches it enters.
            XSelectInput(b.dpy, b.swatches[i],
                         ButtonPressMask | EnterWindowMask | OwnerGrabButtonMask);
        }
        XSetWindowBackground(b.dpy, b.swatches[i], screen.pixel);
        // A changed window background is not painted until the window is cleared.
        XClearArea(b.dpy, b.swatches[i], 0, 0, 0, 0, True);
    }
}

void page(Browser &b, long step) {
    // The old references go back before new ones are taken, so a small colour map need not hold
    // two pages at once. From first 0, a step of -20 in a table of 752 leads to 732.
    XFreeColors(b.dpy, b.cmap, b.pixels.data(), int(b.pixels.size()), 0);
    b.first = tintrel::wrap_index(long(b.first) + step, int(b.table.size()));
    XClearArea(b.dpy, b.win, 0, 0, 0, 0, True);
    allocate_swatches(b);
    draw_names(b);
}

// Runs on every layout, even if the pattern is unchanged. The context must exist already, since
// the new font is set in it at the end. If "fixed" is not there either, the program ends.
void load_font(Browser &b, const char *pattern) {
    if (b.font)
        XFreeFont(b.dpy, b.font);
    b.font = XLoadQueryFont(b.dpy, pattern);
    if (!b.font) {
        std::fprintf(stderr, "Couldn't get resizable font, getting %s instead\n", "fixed");
        b.font = XLoadQueryFont(b.dpy, "fixed");
        if (!b.font)
            die("Couldn't get font fixed\n");
    }
    XSetFont(b.dpy, b.gc, b.font->fid);
}

// Fits the font and all child windows to the given size. The swatches must have been created; they
// start at 1 x 1 and unmapped, and become visible only through the calls here.
void lay_out(Browser &b, int width, int height) {
    b.layout = tintrel::make_layout(width, height, b.shown);
    load_font(b, b.layout.font);
    // A window too small for the layout still gets windows of 1 pixel, which
    // X requires.
    unsigned cw = unsigned(std::max(b.layout.cw, 1)), ch = unsigned(std::max(b.layout.ch, 1));
    for (int i = 0; i < b.shown; ++i) {
        tintrel::Point p = swatch_at(b.layout, i);
        XMoveResizeWindow(b.dpy, b.swatches[i], p.x, p.y, cw, ch);
        XMapWindow(b.dpy, b.swatches[i]);
    }
    tintrel::Point l = left_arrow_at(b.layout), r = right_arrow_at(b.layout);
    XMoveWindow(b.dpy, b.left, l.x, l.y);
    XMoveWindow(b.dpy, b.right, r.x, r.y);
    XMapWindow(b.dpy, b.left);
    XMapWindow(b.dpy, b.right);
}

void on_key(Browser &b, XEvent &e) {
    char buf[8];
    KeySym sym;
    int n = XLookupString(&e.xkey, buf, sizeof buf, &sym, nullptr);
    // Keys that give no character, such as Shift or the arrow keys, are ignored.
    if (n != 1)
        return;
    if (buf[0] == 'q') {
        XCloseDisplay(b.dpy);
        std::exit(0);
    }
    if (buf[0] == 'r') {
        // The names are swapped first and the colours are then looked up from them. A name that
        // cannot be parsed leaves its cell as it was.
        std::swap(b.fg_name, b.bg_name);
        XColor c;
        if (XParseColor(b.dpy, b.cmap, b.fg_name.c_str(), &c))
            store(b, b.fg, c);
        if (XParseColor(b.dpy, b.cmap, b.bg_name.c_str(), &c))
            store(b, b.bg, c);
        draw_fg_line(b);
        draw_bg_line(b);
    }
}

void choose(Browser &b, Window w, bool foreground) {
    int i = tag_of(b, w);
    // Only swatches pass. Hidden windows have negative tags, and untagged windows have one far
    // above shown.
    if (i < 0 || i >= b.shown)
        return;
    (foreground ? b.fg_name : b.bg_name) = entry(b, i).name;
    set_cell_from(b, foreground ? b.fg : b.bg, w);
    foreground ? draw_fg_line(b) : draw_bg_line(b);
}

void on_button(Browser &b, XEvent &e) {
    Window w = e.xbutton.window;
    // The arrows are tested before the button number, so any button pages.
    if (w == b.left)
        return page(b, -b.scroll);
    if (w == b.right)
        return page(b, b.scroll);
    if (e.xbutton.button == Button1)
        choose(b, w, true);
    else if (e.xbutton.button == Button3)
        choose(b, w, false);
    else if (e.xbutton.button == Button2) {
        // Button2 on a swatch restores both starting colours, whichever swatch it was; the hidden
        // windows only serve to name the defaults.
        set_cell_from(b, b.fg, b.hidden_fg);
        set_cell_from(b, b.bg, b.hidden_bg);
        b.fg_name = b.fg_option;
        b.bg_name = b.bg_option;
        draw_fg_line(b);
        draw_bg_line(b);
    }
}

// Lets a drag try each swatch it crosses: the state holds the buttons down at the time of entry.
// With both held, Button1 decides.
void on_enter(Browser &b, XEvent &e) {
    if (e.xcrossing.state & Button1Mask)
        choose(b, e.xcrossing.window, true);
    else if (e.xcrossing.state & Button3Mask)
        choose(b, e.xcrossing.window, false);
}

void on_expose(Browser &b, XEvent &e) {
    if (e.xexpose.window != b.win)
        return;
    // The server sends exposures in runs, with count telling how many are still to come. The names
    // are drawn once at the end of a run, the two short lines at each event.
    if (e.xexpose.count == 0)
        draw_names(b);
    draw_fg_line(b);
    draw_bg_line(b);
}

void on_configure(Browser &b, XEvent &e) {
    if (e.xconfigure.window == b.win)
        lay_out(b, e.xconfigure.width, e.xconfigure.height);
}

// Xlib caches the keyboard map; without this, XLookupString in on_key() would go on using the old
// one. The server sends this event without its being selected.
void on_mapping(Browser &, XEvent &e) {
    XRefreshKeyboardMapping(&e.xmapping);
}

using Handler = void (*)(Browser &, XEvent &);
// Indexed by event type. As a static array it starts out all null, and the main loop drops events
// whose entry is null.
Handler handlers[LASTEvent];

// ok tells only whether the file opened. An empty file gives true and an empty string, which
// main() catches later as an empty table.
std::string read_file(const char *path, bool *ok) {
    std::ifstream f(path, std::ios::binary);
    *ok = bool(f);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Packs the picture in X bitmap order, lowest bit leftmost: column 9 is bit 1 of a row's second
// byte. The right arrow is the same picture read from column 15 down to 0.
Pixmap arrow_pixmap(Browser &b, bool pointing_left, unsigned depth) {
    unsigned char bits[16 * 2] = {};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (kLeftArrow[y][pointing_left ? x : 15 - x] == '#')
                bits[y * 2 + x / 8] |= 1 << (x % 8);
    return XCreatePixmapFromBitmapData(b.dpy, b.win, reinterpret_cast<char *>(bits), 16, 16,
                                       BlackPixel(b.dpy, b.scr), WhitePixel(b.dpy, b.scr), depth);
}

Window make_arrow(Browser &b, int x, bool pointing_left, unsigned depth) {
    Window w = XCreateSimpleWindow(b.dpy, b.win, x, 10, 16, 16, 2, BlackPixel(b.dpy, b.scr),
                                   WhitePixel(b.dpy, b.scr));
    // As a background pixmap the arrow is repainted by the server itself, so no Expose handler is
    // needed. The position given at creation lasts only until lay_out() moves the window.
    XSetWindowBackgroundPixmap(b.dpy, w, arrow_pixmap(b, pointing_left, depth));
    XSelectInput(b.dpy, w, ButtonPressMask);
    return w;
}

void allocate_cells(Browser &b, const std::string &prog, const std::string &fg,
                    const std::string &bg) {
    unsigned long pixels[2];
    Visual *v = DefaultVisual(b.dpy, b.scr);
    bool fixed = v->c_class == TrueColor || v->c_class == StaticColor || v->c_class == StaticGray;
    // Two private writable cells are tried first. Visuals with a fixed map refuse them and get
    // shared colours instead; on a changeable map a refusal means it is full, and the program
    // ends.
    if (XAllocColorCells(b.dpy, b.cmap, False, nullptr, 0, pixels, 2)) {
        b.fg.pixel = pixels[0];
        b.bg.pixel = pixels[1];
    } else if (fixed) {
        b.fg = {BlackPixel(b.dpy, b.scr), false};
        b.bg = {WhitePixel(b.dpy, b.scr), false};
        // store() frees the old colour: these two need a reference of ours.
        XColor c = {};
        c.pixel = b.fg.pixel;
        // XAllocColor works from intensities, not pixels, so they have to be read back from the
        // map first.
        XQueryColor(b.dpy, b.cmap, &c);
        XAllocColor(b.dpy, b.cmap, &c);
        c.pixel = b.bg.pixel;
        XQueryColor(b.dpy, b.cmap, &c);
        XAllocColor(b.dpy, b.cmap, &c);
    } else {
        die(prog + ": Not enough color cells available\n");
    }
    if (!XParseColor(b.dpy, b.cmap, fg.c_str(), &b.default_fg))
        die("Could not allocate color '" + fg + "'\n");
    if (!XParseColor(b.dpy, b.cmap, bg.c_str(), &b.default_bg))
        die("Could not allocate color '" + bg + "'\n");
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv, argv + argc);
    tintrel::CommandLine cl = tintrel::parse_command_line(args);
    if (!cl.error.empty())
        die(cl.error);
    const std::string prog = cl.invoked;

    XrmInitialize();
    std::string xdefaults = home_dir() + "/.Xdefaults";
    XrmDatabase db = XrmGetFileDatabase(xdefaults.c_str());
    // Options are resolved twice. The display name is needed before there is a connection, so this
    // first pass can use only the command line and the user's file.
    tintrel::Values early = tintrel::resolve(cl, lookup_in(db));
    if (!early.error.empty())
        die(early.error);
    Browser b;
    const std::string &display = early["display"];
    b.dpy = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (!b.dpy)
        die(prog + ": Could not open display\n");
    // Resources held by the server replace the file's database entirely; they are not merged. The
    // early values are finished with by then, so the old database can go.
    if (const char *s = XResourceManagerString(b.dpy)) {
        if (db)
            XrmDestroyDatabase(db);
        db = XrmGetStringDatabase(s);
    }
    tintrel::Values v = tintrel::resolve(cl, lookup_in(db));
    if (!v.error.empty())
        die(v.error);
    if (v["help"] == "on" || !cl.rest.empty()) {
        std::fputs(tintrel::help_text(prog).c_str(), stderr);
        XCloseDisplay(b.dpy);
        XrmDestroyDatabase(db);
        return 0;
    }
    b.scr = DefaultScreen(b.dpy);
    b.cmap = DefaultColormap(b.dpy, b.scr);

    int x = 100, y = 100;
    unsigned w = 750, h = 750;
    // XParseGeometry leaves alone whatever the string does not mention, so the defaults above stay
    // in force.
    int given = v["geometry"].empty() ? 0 : XParseGeometry(v["geometry"].c_str(), &x, &y, &w, &h);
    // A negative offset counts from the right edge, and the 4 is the border of 2 on both sides.
    // For -10 on a 1920 wide screen with width 750, x is 1156 and the outer edge lies at 1910.
    if (given & XNegative)
        x += DisplayWidth(b.dpy, b.scr) - int(w) - 4;
    if (given & YNegative)
        y += DisplayHeight(b.dpy, b.scr) - int(h) - 4;
    XSizeHints sh = {};
    // The US flags tell the window manager that the user chose the values, the P flags that the
    // program did.
    sh.flags = (given & (XValue | YValue) ? USPosition : PPosition) |
               (given & (WidthValue | HeightValue) ? USSize : PSize);
    sh.x = x;
    sh.y = y;
    sh.width = int(w);
    sh.height = int(h);

    b.fg_option = b.fg_name = v["foreground"];
    b.bg_option = b.bg_name = v["background"];
    allocate_cells(b, prog, b.fg_option, b.bg_option);
    // Must come before the window and context are created: on fixed visuals store() replaces the
    // pixel values that both are given.
    store(b, b.fg, b.default_fg);
    store(b, b.bg, b.default_bg);
    // Text that is not a number reads as 0, which shown_count() raises to 2.
    b.shown = tintrel::shown_count(std::strtol(v["show"].c_str(), nullptr, 10));
    b.scroll = std::strtol(v["scroll"].c_str(), nullptr, 10);

    b.win =
        XCreateSimpleWindow(b.dpy, RootWindow(b.dpy, b.scr), x, y, w, h, 2, b.fg.pixel, b.bg.pixel);
    const std::string &title = v["title"];
    XSetStandardProperties(b.dpy, b.win, title.c_str(), title.c_str(), None, argv, argc, &sh);
    XClassHint ch = {const_cast<char *>(title.c_str()), const_cast<char *>(title.c_str())};
    XSetClassHint(b.dpy, b.win, &ch);
    XGCValues gv;
    gv.foreground = b.fg.pixel;
    gv.background = b.bg.pixel;
    gv.function = GXcopy;
    gv.plane_mask = AllPlanes;
    b.gc = XCreateGC(b.dpy, b.win, GCForeground | GCBackground | GCFunction | GCPlaneMask, &gv);
    XSelectInput(b.dpy, b.win, KeyPressMask | ExposureMask | StructureNotifyMask);
    unsigned depth = unsigned(DefaultDepth(b.dpy, b.scr));
    b.left = make_arrow(b, 10, true, depth);
    b.right = make_arrow(b, 100, false, depth);

    bool ok = false;
    std::string text = read_file(kColorDb, &ok);
    if (!ok)
        die(std::string("Cannot open ") + kColorDb + "\n");
    b.table = tintrel::read_color_db(text);
    if (b.table.empty())
        die(std::string("No colors in ") + kColorDb + "\n");

    b.tags = XUniqueContext();
    // These two are never mapped. They exist so that set_cell_from() can take a default through
    // the same window tags as a swatch.
    b.hidden_fg = XCreateSimpleWindow(b.dpy, b.win, 0, 0, 1, 1, 0, 0, 0);
    b.hidden_bg = XCreateSimpleWindow(b.dpy, b.win, 0, 0, 1, 1, 0, 0, 0);
    XSaveContext(b.dpy, b.hidden_fg, b.tags, reinterpret_cast<XPointer>(intptr_t(-1)));
    XSaveContext(b.dpy, b.hidden_bg, b.tags, reinterpret_cast<XPointer>(intptr_t(-2)));
    // The zero ids tell allocate_swatches() to create the windows, which must happen before
    // lay_out() moves and maps them.
    b.swatches.assign(b.shown, 0);
    allocate_swatches(b);
    // Without a window manager no ConfigureNotify comes before the first
    // Expose: lay out for the size created.
    lay_out(b, int(w), int(h));
    XMapRaised(b.dpy, b.win);

    handlers[KeyPress] = on_key;
    handlers[ButtonPress] = on_button;
    handlers[EnterNotify] = on_enter;
    handlers[Expose] = on_expose;
    handlers[ConfigureNotify] = on_configure;
    handlers[MappingNotify] = on_mapping;
    for (;;) {
        XEvent e;
        XNextEvent(b.dpy, &e);
        // Extension events have types from LASTEvent up and would index past the table.
        if (e.type < LASTEvent && handlers[e.type])
            handlers[e.type](b, e);
    }
}
