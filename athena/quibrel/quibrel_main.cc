// quibrel: the help-topic browser (any argument) and editor (none).
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "bitmaps/quibrel_icon.xbm"
#include "bitmaps/quibrel_icon_mask.xbm"
#include "bitmaps/quibrel_msg.xbm"
#include "browser.h"
#include "exchange.h"
#include "fallbacks.h"

using namespace quibrel;

namespace {

// "-font" takes the next argument as its value.
XrmOptionDescRec options[] = {
    {const_cast<char*>("-font"), const_cast<char*>("*AsciiText*font"), XrmoptionSepArg, nullptr},
};

// Runs when the top shell is destroyed; ExitBrowser does not return, so nothing after it in the
// destruction is reached.
void exit_browser(Widget w, XtPointer, XtPointer) { ExitBrowser(XtDisplay(w)); }

Pixmap bitmap(Display* dpy, const unsigned char* bits, int w, int h) {
    return XCreateBitmapFromData(dpy, DefaultRootWindow(dpy), reinterpret_cast<const char*>(bits),
                                 w, h);
}

// The toolkit's loop, with the root window's property changes taken out:
// a change of "Quibrel File" is a help request.
[[noreturn]] void event_loop(Display* dpy) {
    Window root = DefaultRootWindow(dpy);
    // Without this mask the server would not report the root window's property changes to this
    // connection.
    XSelectInput(dpy, root, PropertyChangeMask);
    for (;;) {
        XEvent ev;
        XtAppNextEvent(g.app, &ev);
        if (ev.type == PropertyNotify && ev.xproperty.window == root) {
            if (is_file_request(dpy, ev)) HandleFileRequest(dpy, g.store);
            continue;
        }
        XtDispatchEvent(&ev);
    }
}

}  // namespace

// Sets up the shared state, toolkit, hooks and widgets in that order, then announces the browser,
// shows a first file and stays in event_loop.
int main(int argc, char** argv) {
    char cwd[PATH_MAX];
    g.store.cwd = getcwd(cwd, sizeof cwd) ? cwd : "";
    const char* path = std::getenv("PATH");
    g.search_path = path ? path : ".";
    // Counted before the toolkit strips its own options, so "-font fixed" alone already selects
    // reading.
    g.store.mode = argc > 1 ? Mode::Read : Mode::Edit;

    // This fallback depends on the mode, so it is built here; `first` lives as long as main, and
    // the list points into it.
    std::string first = std::string("*textFile*editType:") + "   " +
                        (g.store.mode == Mode::Read ? "read" : "edit");
    std::vector<String> fallbacks = {&first[0]};
    for (const char* f : kFixedFallbacks) fallbacks.push_back(const_cast<char*>(f));
    // The toolkit finds the end of the list by this null.
    fallbacks.push_back(nullptr);

    // Removes the options it recognises from argc and argv, so the tests of argc below see only
    // what is left.
    g.top = XtAppInitialize(&g.app, "Quibrel", options, XtNumber(options), &argc, argv,
                            fallbacks.data(), nullptr, 0);
    Display* dpy = XtDisplay(g.top);
    g.icon = bitmap(dpy, quibrel_icon_bits, quibrel_icon_width, quibrel_icon_height);
    g.icon_mask = bitmap(dpy, quibrel_icon_mask_bits, quibrel_icon_mask_width, quibrel_icon_mask_height);
    g.msg_icon = bitmap(dpy, quibrel_msg_bits, quibrel_msg_width, quibrel_msg_height);
    XtVaSetValues(g.top, XtNiconPixmap, g.icon, XtNiconMask, g.icon_mask, nullptr);
    XtAddCallback(g.top, XtNdestroyCallback, exit_browser, nullptr);

    g.store.hooks.show_topic = show_topic;
    g.store.hooks.show_message = show_message;
    g.store.hooks.set_title = [](const std::string& t) {
        XtVaSetValues(g.top, XtNtitle, t.c_str(), nullptr);
    };
    g.store.hooks.set_save_sensitive = [](bool on) {
        // The hook may be called when there is no save widget.
        if (g.save) XtSetSensitive(g.save, on);
    };
    build_main_window();

    InternAtoms(dpy);
    WriteStatus(dpy, kStatusListening);
    XtRealizeWidget(g.top);

    const char* sp = g.search_path.c_str();
    // argc is tested again because the stripping may have left 1: "-font fixed" alone is in read
    // mode with no file named. That case, edit mode and a file that does not open all fall through
    // to quibrel.hlp.
    if (g.store.mode == Mode::Read && argc > 1 &&
        OpenHelp(g.store, sp, argv[1], argc > 2 ? argv[2] : kNoTopicId, "")) {
        // shown
    } else {
        OpenHelp(g.store, sp, "quibrel.hlp", kNoTopicId, "");
    }
    event_loop(dpy);
}
