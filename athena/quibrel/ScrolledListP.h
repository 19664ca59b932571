// ScrolledList's class and instance records.
#pragma once

#include <X11/CompositeP.h>
#include <X11/CoreP.h>

#include "ScrolledList.h"

// Defines the class and instance records of a Composite subclass whose own part keeps the fetched
// resource values next to the two child widgets that do the work.
struct ScrolledListClassPart {
    int unused;
};

struct ScrolledListClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ScrolledListClassPart scrolled_list_class;
};

extern ScrolledListClassRec scrolledListClassRec;

struct ScrolledListPart {
    Pixel background;
    XFontStruct* font;
    // Set to null once Initialize has handed it to the MultiList, so no pointer to the caller's
    // array stays behind.
    String* list;
    int nitems;
    XtCallbackList callback;
    Widget viewport;
    Widget multilist;
};

struct ScrolledListRec {
    CorePart core;
    CompositePart composite;
    ScrolledListPart scrolled_list;
};

typedef ScrolledListRec* ScrolledListWidget;
