// MultiList's class and instance records.
#pragma once

#include <X11/IntrinsicP.h>
#include <X11/Xaw/SimpleP.h>

#include "MultiList.h"
#include "multilist_layout.h"

// Lays out the memory that the Intrinsics, the superclasses and the widget's own code share: a
// class record and an instance record, each starting with the Core and Simple parts. The list's
// state hangs off the instance, with item_array holding the copied strings and their flags.
struct MultiListItem {
    Boolean sensitive;
    Boolean highlighted;
    String string;  // the widget's own copy
};

struct MultiListClassPart {
    int unused;
};

struct MultiListClassRec {
    CoreClassPart core_class;
    SimpleClassPart simple_class;
    MultiListClassPart multi_list_class;
};

extern MultiListClassRec multiListClassRec;

struct MultiListPart {
    // resources
    Pixel foreground;
    Pixel highlight_fg;
    Pixel highlight_bg;
    Dimension column_space;
    Dimension row_space;
    int default_cols;
    Boolean force_cols;
    Boolean paste;
    Boolean row_major;  // verticalList
    int longest;
    int nitems;
    XFontStruct* font;
    String* list;
    Boolean* sensitive_array;
    XtCallbackList callback;
    int max_selectable;
    Boolean notify_highlights;
    Boolean notify_unhighlights;
    Boolean notify_opens;
    Dimension col_width;
    Dimension row_height;

    // private state
    quibrel::Grid grid;
    int most_recent_item;
    int most_recent_act;
    GC erase_gc, draw_gc, highlight_bg_gc, highlight_fg_gc, gray_gc;
    Pixmap gray_tile;
    MultiListItem* item_array;
    int num_selected;
    int* sel_array;  // max_selectable slots, oldest first
};

struct MultiListRec {
    // Core and Simple must come first and in this order, as in MultiListClassRec, because the
    // superclasses' methods find their fields at these offsets in a list widget too.
    CorePart core;
    SimplePart simple;
    MultiListPart multi_list;
};

typedef MultiListRec* MultiListWidget;
