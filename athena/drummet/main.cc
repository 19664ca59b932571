// drummet: the window of the programmer's calculator. Every key is a
// button and most are keyboard keys; the engine does the arithmetic.
#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Label.h>
#include <X11/Xaw/Paned.h>

#include <cstdio>
#include <cstdlib>

#include "calc.h"

namespace {

using drummet::kKeyCount;
using drummet::kKeys;
using drummet::KeyDef;

// The state that callbacks and actions share, since Xt does not hand it to them. buttons[i] must
// belong to kKeys[i], because both are reached with the same index.
struct Calculator {
    Widget display = nullptr;
    Widget buttons[kKeyCount] = {};
    drummet::Calc calc;
};
Calculator win;

void show() {
    std::string text = drummet::display(win.calc);
    XtVaSetValues(win.display, XtNlabel, text.c_str(), nullptr);
}

void update_sensitivity() {
    for (int i = 0; i < kKeyCount; ++i)
        XtSetSensitive(win.buttons[i], drummet::key_sensitive(win.calc, kKeys[i]));
}

void run_key(const KeyDef& key) {
    // The engine has changed by the time press() returns; what follows acts on its answer. exit()
    // does not return, so a key that ends the program gets no repaint.
    drummet::Outcome o = drummet::press(win.calc, key);
    if (o.bell) XBell(XtDisplay(win.display), 50);
    if (o.exit) {
        fputs(o.error.c_str(), stderr);
        exit(o.status);
    }
    if (o.sensitivity) update_sensitivity();
    if (o.redisplay) show();
}

void key_callback(Widget, XtPointer client, XtPointer) {
    // client is the key's index itself, stored in the pointer by build(), and not an address.
    run_key(kKeys[reinterpret_cast<intptr_t>(client)]);
}

// A second call puts the colours back, which is how DoKey marks a button while its key runs.
void swap_colours(Widget w) {
    Pixel fg, bg;
    XtVaGetValues(w, XtNforeground, &fg, XtNbackground, &bg, nullptr);
    XtVaSetValues(w, XtNforeground, bg, XtNbackground, fg, nullptr);
    // Sends the change now; it could otherwise wait in Xlib's buffer until events are next read.
    XFlush(XtDisplay(w));
}

// The keyboard's way to run_key(). It does not look at the button's sensitivity; for a setting
// that is already active, press() returns an empty Outcome and nothing changes.
void DoKey(Widget, XEvent*, String* params, Cardinal* nparams) {
    for (Cardinal i = 0; i < *nparams; ++i) {
        const KeyDef* key = drummet::find_key(params[i]);
        if (!key) {
            fprintf(stderr, "No key named \"%s\".\n", params[i]);
            continue;
        }
        Widget button = win.buttons[key - kKeys];
        swap_colours(button);
        run_key(*key);
        swap_colours(button);
    }
}

void Delete(Widget, XEvent*, String*, Cardinal*) {
    if (drummet::drop_digit(win.calc).redisplay) show();
}

XtActionsRec kActions[] = {
    {const_cast<char*>("DoKey"), DoKey},
    {const_cast<char*>("Delete"), Delete},
};

// Ctrl-c and Ctrl-h come before the plain letters they share a key with.
const char kKeyTranslations[] =
    "Ctrl<Key>c: DoKey(off)\n"
    "Ctrl<Key>h: Delete()\n"
    "<Key>Delete: Delete()\n"
    ":<Key>parenleft: DoKey(\"(\")\n"
    ":<Key>parenright: DoKey(\")\")\n"
    ":<Key>ampersand: DoKey(&)\n"
    ":<Key>asciicircum: DoKey(^)\n"
    ":<Key>H: DoKey(hex)\n"
    ":<Key>O: DoKey(oct)\n"
    ":<Key>D: DoKey(dec)\n"
    ":<Key>B: DoKey(bin)\n"
    ":<Key>R: DoKey(Rcl)\n"
    ":<Key>S: DoKey(Sto)\n"
    ":<Key>s: DoKey(16)\n"
    ":<Key>l: DoKey(32)\n"
    ":<Key>plus: DoKey(+)\n"
    ":<Key>minus: DoKey(-)\n"
    ":<Key>asterisk: DoKey(*)\n"
    ":<Key>slash: DoKey(/)\n"
    ":<Key>percent: DoKey(%)\n"
    ":<Key>greater: DoKey(>>)\n"
    ":<Key>less: DoKey(<<)\n"
    ":<Key>0: DoKey(0)\n:<Key>1: DoKey(1)\n:<Key>2: DoKey(2)\n:<Key>3: DoKey(3)\n"
    ":<Key>4: DoKey(4)\n:<Key>5: DoKey(5)\n:<Key>6: DoKey(6)\n:<Key>7: DoKey(7)\n"
    ":<Key>8: DoKey(8)\n:<Key>9: DoKey(9)\n"
    ":<Key>a: DoKey(a)\n:<Key>b: DoKey(b)\n:<Key>c: DoKey(c)\n"
    ":<Key>d: DoKey(d)\n:<Key>e: DoKey(e)\n:<Key>f: DoKey(f)\n"
    ":<Key>equal: DoKey(=)\n"
    "<Key>Return: DoKey(=)\n";

// Augmenting lets the widget's own bindings win where both bind the same event, so the buttons
// keep their mouse handling.
void add_keys(Widget w, XtTranslations t) { XtAugmentTranslations(w, t); }

void build(Widget top) {
    Widget pane = XtVaCreateManagedWidget("wholePane", panedWidgetClass, top, XtNgripIndent, -10,
                                          nullptr);
    // The long string gives the label its starting width; the "C" key run in main() replaces it
    // with the real value.
    win.display = XtVaCreateManagedWidget("display", labelWidgetClass, pane, XtNjustify,
                                          XtJustifyRight, XtNlabel,
                                          "-00000000000000000000000000000000", nullptr);
    Widget form = XtVaCreateManagedWidget("buttonForm", formWidgetClass, pane, nullptr);
    Dimension widest = 0;
    for (int i = 0; i < kKeyCount; ++i) {
        // The first button of a row has no left neighbour. A row hangs below the last button of
        // the row before: for i = 7 that is (7 / 5) * 5 - 1 = 4, which exists already because
        // buttons are made in table order.
        Widget left = i % drummet::kKeysPerRow ? win.buttons[i - 1] : nullptr;
        Widget above = i >= drummet::kKeysPerRow
                           ? win.buttons[(i / drummet::kKeysPerRow) * drummet::kKeysPerRow - 1]
                           : nullptr;
        Widget b = XtVaCreateManagedWidget(kKeys[i].name, commandWidgetClass, form, XtNlabel,
                                           kKeys[i].label, XtNfromHoriz, left, XtNfromVert,
                                           above, nullptr);
        XtAddCallback(b, XtNcallback, key_callback, reinterpret_cast<XtPointer>(intptr_t{i}));
        win.buttons[i] = b;
        Dimension w;
        XtVaGetValues(b, XtNwidth, &w, nullptr);
        if (w > widest) widest = w;
    }
    // The widest label is known only after the loop, so giving the buttons equal widths, which
    // lines up the columns, takes a second pass.
    for (Widget b : win.buttons) XtVaSetValues(b, XtNwidth, widest, nullptr);
    XtTranslations keys = XtParseTranslationTable(kKeyTranslations);
    for (Widget w : {top, pane, win.display, form}) add_keys(w, keys);
    for (Widget b : win.buttons) add_keys(b, keys);
}

}  // namespace

int main(int argc, char** argv) {
    XtAppContext app;
    Widget top = XtVaAppInitialize(&app, "Drummet", nullptr, 0, &argc, argv, nullptr, nullptr);
    // Xt binds action names to procedures when a widget is realized, so they are registered before
    // that.
    XtAppAddActions(app, kActions, XtNumber(kActions));
    build(top);
    XtRealizeWidget(top);
    // Must follow build(), as it uses the buttons and the display: "C" asks for both new
    // sensitivities and new text, which sets up the first picture.
    run_key(*drummet::find_key("C"));
    XtAppMainLoop(app);
    return 0;
}
