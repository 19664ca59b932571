/*
 * Defines an Xt widget class that draws nothing itself and passes events to four callback lists.
 * Exposures arrive through the class's expose method, while button, key, motion and configure
 * events arrive through the translation table and its actions. Both routes end in call(), which
 * packs a reason, the event and the window for the client. The class record ties resources,
 * actions and translations together, and its address is exported as the widget class.
 */
#include "DrawingArea.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/StringDefs.h>

namespace {

struct DrawingAreaPart {
    XtCallbackList expose_callback, input_callback, motion_callback, resize_callback;
};
struct DrawingAreaRec {
    // The core part must come first, because Xt reaches it through a plain Widget pointer to this
    // record.
    CorePart core;
    DrawingAreaPart drawing;
};
struct DrawingAreaClassRec {
    CoreClassPart core_class;
    int unused;
};

#define OFF(f) XtOffsetOf(DrawingAreaRec, drawing.f)
// Xt uses these offsets to fill the callback lists when a widget is created; each list starts out
// null unless the client supplies one.
XtResource resources[] = {
    {XtNexposeCallback, (String)XtCCallback, (String)XtRCallback, sizeof(XtCallbackList),
     OFF(expose_callback), (String)XtRCallback, nullptr},
    {XtNinputCallback, (String)XtCCallback, (String)XtRCallback, sizeof(XtCallbackList),
     OFF(input_callback), (String)XtRCallback, nullptr},
    {XtNmotionCallback, (String)XtCCallback, (String)XtRCallback, sizeof(XtCallbackList),
     OFF(motion_callback), (String)XtRCallback, nullptr},
    {XtNresizeCallback, (String)XtCCallback, (String)XtRCallback, sizeof(XtCallbackList),
     OFF(resize_callback), (String)XtRCallback, nullptr},
};
#undef OFF

void call(Widget w, const char* name, int reason, XEvent* ev) {
    // The struct lives on the stack, so a callback must copy whatever it wants to keep after it
    // returns.
    DrawingAreaCallbackStruct cb = {reason, ev, XtWindow(w)};
    XtCallCallbacks(w, (String)name, &cb);
}

void Initialize(Widget, Widget w, ArgList, Cardinal*) {
    // X refuses a window with a zero side, so only the missing sides get a default: 0 by 50
    // becomes 100 by 50.
    if (w->core.width == 0) w->core.width = 100;
    if (w->core.height == 0) w->core.height = 100;
}

void Redisplay(Widget w, XEvent* ev, Region) { call(w, XtNexposeCallback, XmCR_EXPOSE, ev); }

void Input(Widget w, XEvent* ev, String*, Cardinal*) { call(w, XtNinputCallback, XmCR_INPUT, ev); }
void Motion(Widget w, XEvent* ev, String*, Cardinal*) {
    call(w, XtNmotionCallback, XmCR_MOTION, ev);
}
// Runs as an action on configure events rather than as the class's resize method, so it has an
// event to hand on.
void Resize(Widget w, XEvent* ev, String*, Cardinal*) {
    call(w, XtNresizeCallback, XmCR_RESIZE, ev);
}

XtActionsRec actions[] = {
    {(String) "input", Input},
    {(String) "motion", Motion},
    {(String) "resize", Resize},
};

// The names here must match those in the actions table. Presses and releases of buttons and keys
// share input(), so a client tells them apart by the event's type.
char translations[] = "<BtnDown>: input() \n <BtnUp>: input() \n <KeyDown>: input() \n"
                      " <KeyUp>: input() \n <Motion>: motion() \n <Configure>: resize()";

// Motion and exposure compression are off, so callbacks get the separate events instead of merged
// ones.
DrawingAreaClassRec drawingAreaClassRec = {
    {
        /* superclass */ reinterpret_cast<WidgetClass>(&widgetClassRec),
        /* class_name */ (String) "DrawingArea",
        /* widget_size */ sizeof(DrawingAreaRec),
        /* class_initialize */ nullptr,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ Initialize,
        /* initialize_hook */ nullptr,
        /* realize */ XtInheritRealize,
        /* actions */ actions,
        /* num_actions */ XtNumber(actions),
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ False,
        /* compress_exposure */ False,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy */ nullptr,
        /* resize */ nullptr,
        /* expose */ Redisplay,
        /* set_values */ nullptr,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ nullptr,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ translations,
        /* query_geometry */ XtInheritQueryGeometry,
        /* display_accelerator */ XtInheritDisplayAccelerator,
        /* extension */ nullptr,
    },
    0,
};

}  // namespace

WidgetClass drawingAreaWidgetClass = reinterpret_cast<WidgetClass>(&drawingAreaClassRec);
