// The layer's insides: what an object holds, and the one application
// context every call works in.
#pragma once

#include <X11/Intrinsic.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "xview.h"

enum class Kind { Server, Screen, Root, Frame, Canvas, Paint, Panel, Item, Menu, MenuItem, Icon,
                  Font, Image, Textsw };

struct XvObject {
    Kind kind;
    XvObject* parent = nullptr;
    int screen = 0;
    Widget widget = nullptr;  // shells, panels, items, the canvas
    Window window = 0;        // roots, icons, and windows without a widget
    std::map<int, void*> keys;
    std::string help;
    // frames
    FrameKind frame_kind = FRAME_BASE;
    Widget area = nullptr;  // the frame's bulletin board that holds children
    bool pinned = false, destroyed = false, iconic = false;
    std::string label;
    std::function<void(Frame)> props;
    std::vector<Notify_destroy_func> destroyers;
    // events
    std::vector<Notify_event_func> interposers;
    // canvas
    XvObject* paint = nullptr;
    std::function<void(Canvas, int, int)> resize;
    int last_w = 0, last_h = 0;
    XvObject* menu = nullptr;
    // panels and items
    XvObject* font = nullptr;
    unsigned long fg = 0, bg = 0;
    std::function<void(Panel_item)> notify;
    std::vector<Widget> toggles;  // a choice's buttons
    bool exclusive = true;
    // menus
    std::string title;
    std::vector<std::pair<std::string, std::function<void(Menu_item)>>> entries;
    // fonts
    XFontStruct* xfont = nullptr;
    // images
    Pixmap pixmap = 0;
    int width = 0, height = 0, depth = 1;
    // text subwindow
    Widget text = nullptr;
    XvObject* image = nullptr;  // a message item's or icon's image
};

struct XvGlobal {
    XtAppContext app = nullptr;
    Display* dpy = nullptr;
    Widget toplevel = nullptr;  // the application shell, the first base frame
    bool toplevel_used = false;
    int size_w = 0, size_h = 0;  // -Ws / -size
    XvObject* server = nullptr;
    std::vector<XvObject*> screens, roots;
    std::vector<std::unique_ptr<XvObject>> objects;  // every object, owned here
    std::map<Window, XvObject*> icons;
    int next_key = 1;
    bool stop = false;
};
XvGlobal& xv();

XvObject* xv_new(Kind kind, XvObject* parent);
// The frame a window object lies in.
XvObject* frame_of(XvObject* obj);
void run_interposers(XvObject* obj, const XvEvent& ev);
// A context for drawables of this screen and depth.
GC gc_for(int screen, Drawable d, int depth);
