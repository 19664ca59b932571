/*
 * Keeps the toolkit's global state and its object tree, and opens the display. Initialisation
 * takes its own size options out of the command line, opens the Xt application, then makes a
 * server object with a screen and a root under it for each X screen. Most lookups index those two
 * lists by screen number and use the one display, so initialisation has to come first.
 */
#include <X11/Shell.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "impl.h"

int _xv_use_locale = 0;

XvGlobal& xv() {
    static XvGlobal g;
    return g;
}

XvObject* xv_new(Kind kind, XvObject* parent) {
    xv().objects.push_back(std::make_unique<XvObject>());
    // The global list owns the object and callers hold plain pointers. They stay good as the list
    // grows, since only the owning pointers move.
    XvObject* o = xv().objects.back().get();
    o->kind = kind;
    o->parent = parent;
    // A child takes its parent's screen at creation; a later change to the parent does not reach
    // it.
    if (parent) o->screen = parent->screen;
    return o;
}

// Walks up from the object itself, so a frame gives itself; null means there is no frame above.
XvObject* frame_of(XvObject* obj) {
    while (obj && obj->kind != Kind::Frame) obj = obj->parent;
    return obj;
}

// "-Ws w h" and "-size w h" are ours; the rest goes to the toolkit.
static void take_size_options(int* argc, char** argv) {
    // Kept arguments slide down over the removed ones. From "prog -size 300 200 -x" remain "prog
    // -x" and a count of 2. An option without two values after it is left in place.
    int out = 1;
    for (int i = 1; i < *argc; i++) {
        if ((!strcmp(argv[i], "-Ws") || !strcmp(argv[i], "-size")) && i + 2 < *argc) {
            xv().size_w = atoi(argv[i + 1]);
            xv().size_h = atoi(argv[i + 2]);
            i += 2;
            continue;
        }
        argv[out++] = argv[i];
    }
    argv[out] = nullptr;
    *argc = out;
}

Xv_Server xv_init(int* argc, char** argv) {
    XvGlobal& g = xv();
    // Later calls return the same server and leave their arguments alone.
    if (g.server) return g.server;
    take_size_options(argc, argv);
    g.toplevel = XtOpenApplication(&g.app, "XView", nullptr, 0, argc, argv, nullptr,
                                   applicationShellWidgetClass, nullptr, 0);
    g.dpy = XtDisplay(g.toplevel);
    g.server = xv_new(Kind::Server, nullptr);
    for (int s = 0; s < ScreenCount(g.dpy); s++) {
        XvObject* scr = xv_new(Kind::Screen, g.server);
        // Must be set before the root is made, because the root copies its screen from this
        // object.
        scr->screen = s;
        XvObject* root = xv_new(Kind::Root, scr);
        root->window = RootWindow(g.dpy, s);
        g.screens.push_back(scr);
        g.roots.push_back(root);
    }
    return g.server;
}

Display* xv_display(Xv_Server) { return xv().dpy; }
const char* xv_display_name(Xv_Server) { return DisplayString(xv().dpy); }
int xv_screen_count(Xv_Server) { return static_cast<int>(xv().screens.size()); }

Xv_Screen xv_nth_screen(Xv_Server, int n) {
    if (n < 0 || n >= static_cast<int>(xv().screens.size())) return nullptr;
    return xv().screens[n];
}

int xv_screen_number(Xv_Screen screen) { return screen ? screen->screen : 0; }
Xv_Window xv_screen_root(Xv_Screen screen) { return screen ? xv().roots[screen->screen] : nullptr; }

Xv_Screen xv_screen_of(Xv_object obj) {
    return obj ? xv().screens[obj->screen] : xv().screens[DefaultScreen(xv().dpy)];
}

// An image gives its pixmap, a root or icon its own X window, and a widget its window, which is 0
// until the widget is realized.
Window xv_xid(Xv_object obj) {
    if (!obj) return 0;
    if (obj->kind == Kind::Image) return obj->pixmap;
    if (obj->window) return obj->window;
    return obj->widget ? XtWindow(obj->widget) : 0;
}

int xv_unique_key() { return xv().next_key++; }
void xv_set_key_data(Xv_object obj, int key, void* data) { obj->keys[key] = data; }

// Null can mean that the key was never set or that null was stored under it.
void* xv_get_key_data(Xv_object obj, int key) {
    auto k = obj->keys.find(key);
    return k == obj->keys.end() ? nullptr : k->second;
}

void xv_set_help_data(Xv_object obj, const std::string& key) { obj->help = key; }
const std::string& xv_get_help_data(Xv_object obj) { return obj->help; }
