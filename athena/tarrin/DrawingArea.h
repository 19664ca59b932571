// DrawingArea: a core widget that only hands its exposures, input, motion
// and resizes to callbacks.
#pragma once

#include <X11/Intrinsic.h>

#define XtNexposeCallback ((char*)"exposeCallback")
#define XtNinputCallback ((char*)"inputCallback")
#define XtNmotionCallback ((char*)"motionCallback")
#define XtNresizeCallback ((char*)"resizeCallback")

enum { XmCR_EXPOSE = 1, XmCR_INPUT = 2, XmCR_MOTION = 3, XmCR_RESIZE = 4 };

struct DrawingAreaCallbackStruct {
    int reason;
    XEvent* event;
    Window window;
};

extern WidgetClass drawingAreaWidgetClass;
