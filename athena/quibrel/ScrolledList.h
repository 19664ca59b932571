// ScrolledList: a one-column MultiList inside an Athena Viewport with a
// vertical scroll bar. Resources: width (200), height (500), background
// ("white"), font ("variable"), list, numberStrings, callback. The callback
// gets a ScrolledListCallData for each MultiList notification.
#pragma once

#include <X11/Intrinsic.h>

#include "MultiList.h"

struct ScrolledListCallData {
    Widget multilist;
    String string;
    int index;
};

struct ScrolledListStatus {
    Widget multilist;
    String string;  // null when nothing is highlighted
    int index;      // -1 when nothing is highlighted
    Boolean highlighted;
};

extern WidgetClass scrolledListWidgetClass;

// Forwarded to the inner MultiList (count 0: the list ends with a null).
void ScrolledListReplaceList(Widget w, String* list, int count, Boolean resize);
void ScrolledListClearHighlightAll(Widget w);
void ScrolledListSetHighlight(Widget w, int index);
Boolean ScrolledListItemIsHighlighted(Widget w, int index);
Boolean ScrolledListItemDetails(Widget w, int index, String* string, Boolean* highlighted,
                                Boolean* sensitive);
// Storage of the class, overwritten by the next call.
ScrolledListStatus* ScrolledListHighlightStatus(Widget w);
// The inner MultiList.
Widget ScrolledListMultiList(Widget w);
