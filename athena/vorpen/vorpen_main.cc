// vorpen: the scientific calculator window. Buttons and keys call the
// actions below; each runs one key of the engine and shows the result.
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xatom.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Label.h>
#include <X11/Xaw/Toggle.h>

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine.h"
#include "stipple.h"

namespace {

// Filled by XtGetApplicationResources through the table below, whose offsets and sizes must match
// these fields.
struct Resources {
    Boolean rpn;
    Boolean stipple;
    Cursor cursor;
};

// XtRImmediate means that the last entry is the default value itself, not the address of one.
XtResource resources[] = {
    {const_cast<char*>("rpn"), const_cast<char*>("Rpn"), XtRBoolean, sizeof(Boolean),
     XtOffsetOf(Resources, rpn), XtRImmediate, (XtPointer)False},
    {const_cast<char*>("stipple"), const_cast<char*>("Stipple"), XtRBoolean, sizeof(Boolean),
     XtOffsetOf(Resources, stipple), XtRImmediate, (XtPointer)False},
    {const_cast<char*>("cursor"), const_cast<char*>(XtCCursor), XtRCursor, sizeof(Cursor),
     XtOffsetOf(Resources, cursor), XtRImmediate, (XtPointer)None},
};

// An option without argument puts "on" into the resource database, so -rpn has the same effect as
// the resource line "*rpn: on".
XrmOptionDescRec options[] = {
    {const_cast<char*>("-rpn"), const_cast<char*>("*rpn"), XrmoptionNoArg,
     const_cast<char*>("on")},
    {const_cast<char*>("-stipple"), const_cast<char*>("*stipple"), XrmoptionNoArg,
     const_cast<char*>("on")},
};

// The order must be that of vorpen::Indicator, because one index serves these names, the widgets
// and the engine's flags.
const char* const kIndicatorNames[vorpen::kIndicators] = {"M", "INV", "DEG", "RAD", "GRAD", "P"};

// Everything the actions reach; it lives for the whole run.
struct Window_ {
    XtAppContext app = nullptr;
    Widget top = nullptr, lcd = nullptr;
    Widget indicators[vorpen::kIndicators] = {};
    Atom wm_delete = None;
    vorpen::Calc calc;
} w;

sigjmp_buf trap_jump;
// Written in the signal handler and read after the jump, hence volatile and sig_atomic_t.
volatile sig_atomic_t trap_signal = 0, trap_code = 0;

// The handlers stay installed: they record the signal and return into the
// key that was running.
void on_trap(int sig, siginfo_t* info, void*) {
    trap_signal = sig;
    trap_code = info ? info->si_code : 0;
    // A plain return from SIGFPE would run the faulting instruction again; the jump abandons the
    // key instead.
    siglongjmp(trap_jump, 1);
}

void show() {
    XtVaSetValues(w.lcd, XtNlabel, w.calc.display.c_str(), nullptr);
    // Before the shell is realized the widgets have no windows to map. The label can be set
    // earlier.
    if (!XtIsRealized(w.top)) return;
    // Mapping and unmapping changes only what is visible; the widgets stay managed, so the layout
    // does not move.
    for (int i = 0; i < vorpen::kIndicators; ++i) {
        if (w.calc.indicators[i])
            XtMapWidget(w.indicators[i]);
        else
            XtUnmapWidget(w.indicators[i]);
    }
}

void bell() { XBell(XtDisplay(w.top), 0); }

// A trap in calc_key lands in the first branch, which gives the engine an error text in place of a
// result. For example, SIGFPE with code 3 shows "divide by 0". A refused key rings and leaves its
// display to the engine.
void run_key(int code) {
    // The second argument saves the signal mask, which siglongjmp then restores.
    if (sigsetjmp(trap_jump, 1) != 0) {
        vorpen::calc_trapped(w.calc, vorpen::trap_text(trap_signal == SIGFPE, trap_code));
        show();
        return;
    }
    if (!vorpen::calc_key(w.calc, code)) bell();
    show();
}

// Each use defines an Xt action procedure that ignores its widget, event and parameters, so a
// button click and a key press do exactly the same.
#define KEY_ACTION(name, code) \
    void name(Widget, XEvent*, String*, Cardinal*) { run_key(code); }
// The numbers are the engine's key codes; a wrong one here silently runs another key.
KEY_ACTION(add, 34)
KEY_ACTION(back, 46)
KEY_ACTION(clear, 3)
KEY_ACTION(cosine, 7)
KEY_ACTION(decimal, 37)
KEY_ACTION(degree, 9)
KEY_ACTION(divide, 19)
KEY_ACTION(e, 10)
KEY_ACTION(enter, 40)
KEY_ACTION(epower, 42)
KEY_ACTION(equal, 39)
KEY_ACTION(exchange, 35)
KEY_ACTION(factorial, 16)
KEY_ACTION(inverse, 5)
KEY_ACTION(leftParen, 17)
KEY_ACTION(logarithm, 12)
KEY_ACTION(multiply, 24)
KEY_ACTION(naturalLog, 13)
KEY_ACTION(negate, 38)
KEY_ACTION(off, 4)
KEY_ACTION(pi, 15)
KEY_ACTION(power, 14)
KEY_ACTION(recall, 25)
KEY_ACTION(reciprocal, 0)
KEY_ACTION(rightParen, 18)
KEY_ACTION(roll, 44)
KEY_ACTION(scientific, 11)
KEY_ACTION(sine, 6)
KEY_ACTION(square, 1)
KEY_ACTION(squareRoot, 2)
KEY_ACTION(store, 20)
KEY_ACTION(subtract, 29)
KEY_ACTION(sum, 30)
KEY_ACTION(tangent, 8)
KEY_ACTION(tenpower, 43)
KEY_ACTION(XexchangeY, 41)
#undef KEY_ACTION

void digit(Widget, XEvent*, String* params, Cardinal* n) {
    // The digit comes as the action's parameter, as in digit(5). Only its first character counts;
    // a missing or non-digit parameter gives -1 and rings.
    int d = *n > 0 && params[0][0] >= '0' && params[0][0] <= '9' ? params[0][0] - '0' : -1;
    if (d < 0) return bell();
    run_key(vorpen::code_of_digit(d));
}

void bell_action(Widget, XEvent*, String*, Cardinal*) { bell(); }

void quit(Widget, XEvent* ev, String*, Cardinal*) {
    // Key and button events quit at once. A window manager message does so only when its first
    // data word is WM_DELETE_WINDOW.
    if (ev && ev->type == ClientMessage &&
        static_cast<Atom>(ev->xclient.data.l[0]) != w.wm_delete)
        return bell();
    XtDestroyApplicationContext(w.app);
    std::exit(0);
}

// Called by Xt each time another client asks for PRIMARY, so it delivers the current display, not
// the one at the time of the click.
Boolean convert(Widget, Atom*, Atom* target, Atom* type, XtPointer* value,
                unsigned long* length, int* format) {
    if (*target != XA_STRING) return False;
    const std::string& text = w.calc.display;
    // The copy must come from XtMalloc: XtOwnSelection was given no done procedure, so Xt frees
    // the value itself.
    char* copy = XtMalloc(text.size() + 1);
    // The terminator is copied but not counted in the length: for "42" three bytes are copied and
    // two reported.
    std::memcpy(copy, text.c_str(), text.size() + 1);
    *type = XA_STRING;
    *value = copy;
    *length = text.size();
    *format = 8;
    return True;
}

// Another client took PRIMARY, so the toggle goes back to unset and its inverted look disappears.
void lose(Widget lcd, Atom*) { XtVaSetValues(lcd, XtNstate, False, nullptr); }

// Selection ownership is claimed with the time of the event that caused it, so that the X server
// can order competing claims.
Time event_time(XEvent* ev) {
    if (ev && (ev->type == ButtonPress || ev->type == ButtonRelease)) return ev->xbutton.time;
    if (ev && (ev->type == KeyPress || ev->type == KeyRelease)) return ev->xkey.time;
    return XtLastTimestampProcessed(XtDisplay(w.top));
}

// Reads the toggle's state, so in a translation it has to come after the action that flips it. If
// the claim fails, the toggle is unset again so that it does not show an ownership it lacks.
void selection(Widget, XEvent* ev, String*, Cardinal*) {
    Boolean on = False;
    XtVaGetValues(w.lcd, XtNstate, &on, nullptr);
    if (on && !XtOwnSelection(w.lcd, XA_PRIMARY, event_time(ev), convert, lose, nullptr))
        XtVaSetValues(w.lcd, XtNstate, False, nullptr);
}

// Translation tables find the procedures by these strings. "nop" shares the procedure of "bell"
// and therefore rings.
XtActionsRec actions[] = {
    {const_cast<char*>("add"), add},
    {const_cast<char*>("back"), back},
    {const_cast<char*>("bell"), bell_action},
    {const_cast<char*>("clear"), clear},
    {const_cast<char*>("cosine"), cosine},
    {const_cast<char*>("decimal"), decimal},
    {const_cast<char*>("degree"), degree},
    {const_cast<char*>("digit"), digit},
    {const_cast<char*>("divide"), divide},
    {const_cast<char*>("e"), e},
    {const_cast<char*>("enter"), enter},
    {const_cast<char*>("epower"), epower},
    {const_cast<char*>("equal"), equal},
    {const_cast<char*>("exchange"), exchange},
    {const_cast<char*>("factorial"), factorial},
    {const_cast<char*>("inverse"), inverse},
    {const_cast<char*>("leftParen"), leftParen},
    {const_cast<char*>("logarithm"), logarithm},
    {const_cast<char*>("multiply"), multiply},
    {const_cast<char*>("naturalLog"), naturalLog},
    {const_cast<char*>("negate"), negate},
    {const_cast<char*>("nop"), bell_action},
    {const_cast<char*>("off"), off},
    {const_cast<char*>("pi"), pi},
    {const_cast<char*>("power"), power},
    {const_cast<char*>("quit"), quit},
    {const_cast<char*>("recall"), recall},
    {const_cast<char*>("reciprocal"), reciprocal},
    {const_cast<char*>("rightParen"), rightParen},
    {const_cast<char*>("roll"), roll},
    {const_cast<char*>("scientific"), scientific},
    {const_cast<char*>("selection"), selection},
    {const_cast<char*>("sine"), sine},
    {const_cast<char*>("square"), square},
    {const_cast<char*>("squareRoot"), squareRoot},
    {const_cast<char*>("store"), store},
    {const_cast<char*>("subtract"), subtract},
    {const_cast<char*>("sum"), sum},
    {const_cast<char*>("tangent"), tangent},
    {const_cast<char*>("tenpower"), tenpower},
    {const_cast<char*>("XexchangeY"), XexchangeY},
};

// argv holds what Xt did not recognize, with the program's name still at index 0.
void usage(const char* prog, int argc, char** argv) {
    std::fprintf(stderr, "%s: unknown options:", prog);
    for (int i = 1; i < argc; ++i) std::fprintf(stderr, " %s", argv[i]);
    std::fprintf(stderr, "\n\nUsage:  %s", prog);
    std::fprintf(stderr, " [%s]", "-rpn");
    std::fprintf(stderr, " [%s]", "-stipple");
    std::fprintf(stderr, "\n");
}

// The widget names are what resource files address, so renaming one detaches its settings. The top
// form's name differs by mode, which lets each mode have its own layout.
Widget build(Widget top, bool rpn) {
    Widget form = XtCreateManagedWidget(rpn ? "rpn" : "infix", formWidgetClass, top, nullptr, 0);
    Widget bevel = XtCreateManagedWidget("bevel", formWidgetClass, form, nullptr, 0);
    Widget screen = XtCreateManagedWidget("screen", formWidgetClass, bevel, nullptr, 0);
    Arg args[2];
    XtSetArg(args[0], XtNborderWidth, 0);
    XtSetArg(args[1], XtNjustify, XtJustifyRight);
    for (int i = 0; i < vorpen::kIndicators; ++i)
        w.indicators[i] =
            XtCreateManagedWidget(kIndicatorNames[i], labelWidgetClass, screen, args, 2);
    w.lcd = XtCreateManagedWidget("LCD", toggleWidgetClass, screen, args, 2);
    int buttons = rpn ? 39 : 40;
    for (int i = 1; i <= buttons; ++i) {
        std::string name = "button" + std::to_string(i);
        XtCreateManagedWidget(name.c_str(), commandWidgetClass, form, nullptr, 0);
    }
    // Key events anywhere in the form are passed to the LCD, so its translations handle the
    // keyboard even with the pointer over a button.
    XtSetKeyboardFocus(form, w.lcd);
    return form;
}

void set_stipple(Widget form) {
    Display* dpy = XtDisplay(form);
    Screen* scr = XtScreen(form);
    // Set bits become white and clear ones black. A background pixmap must have the window's
    // depth, here the screen's default.
    Pixmap p = XCreatePixmapFromBitmapData(
        dpy, RootWindowOfScreen(scr), reinterpret_cast<char*>(const_cast<unsigned char*>(vorpen::kStippleBits)),
        16, 16, WhitePixelOfScreen(scr), BlackPixelOfScreen(scr), DefaultDepthOfScreen(scr));
    XtVaSetValues(form, XtNbackgroundPixmap, p, nullptr);
}

void catch_traps() {
    struct sigaction sa = {};
    sa.sa_sigaction = on_trap;
    // SA_SIGINFO supplies the si_code. SA_NODEFER keeps the signal unblocked in the handler, which
    // leaves by a jump and not by returning.
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGFPE, &sa, nullptr);
    sigaction(SIGILL, &sa, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    Widget top = XtOpenApplication(&w.app, "Vorpen", options, XtNumber(options), &argc, argv,
                                   nullptr, applicationShellWidgetClass, nullptr, 0);
    w.top = top;
    // Xt has removed the options it knows, so anything beyond the program name is unknown.
    if (argc > 1) {
        usage(argv[0], argc, argv);
        XtDestroyApplicationContext(w.app);
        return 1;
    }
    XtVaSetValues(top, XtNinput, True, nullptr);
    Resources res;
    XtGetApplicationResources(top, &res, resources, XtNumber(resources), nullptr, 0);
    // Must come before show(), which reads the display and the indicators.
    w.calc = vorpen::calc_new(res.rpn);
    Widget form = build(top, res.rpn);
    // Registered before realizing, when Xt binds the action names in the translations to
    // procedures.
    XtAppAddActions(w.app, actions, XtNumber(actions));
    XtOverrideTranslations(top, XtParseTranslationTable("<Message>WM_PROTOCOLS: quit()\n"));
    XtRealizeWidget(top);
    Display* dpy = XtDisplay(top);
    // The protocol has to be set on an existing window, hence after XtRealizeWidget.
    w.wm_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, XtWindow(top), &w.wm_delete, 1);
    if (res.cursor != None) XDefineCursor(dpy, XtWindow(top), res.cursor);
    if (vorpen::use_stipple(res.stipple, DefaultVisualOfScreen(XtScreen(top))->map_entries))
        set_stipple(form);
    catch_traps();
    // The first call with real windows: it unmaps the indicators that are off, leaving DEG.
    show();
    XtAppMainLoop(w.app);
    return 0;
}
