// The DOS widget's button handler, which the widget part provides in valo.
#include "mouse.h"

void DOSButton(Widget, XtPointer, XEvent*, Boolean*) {}
