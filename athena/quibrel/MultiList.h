// MultiList: an Athena simple widget showing an array of strings in a grid
// of equal cells. Button 1 highlights (Shift toggles), button 3 clears, and
// the release reports highlights, unhighlights and opens to `callback` with
// a MultiListCallData. Insensitive items are drawn grey.
//
// Resources beyond Simple's: foreground, highlightForeground,
// highlightBackground, columnSpacing (8), rowSpacing (0), defaultColumns
// (1; 0 fits the size), forceColumns, pasteBuffer, verticalList (fill row
// by row), longest (0: measured), numberStrings (0: the list ends with a
// null), font, list, sensitiveArray, callback, maxSelectable (1),
// notifyHighlights, notifyUnhighlights, notifyOpens, and the read-only
// columnWidth and rowHeight.
//
// The widget keeps copies of the strings; the caller's arrays are not kept.
#pragma once

#include <X11/Intrinsic.h>

#define XtNhighlightForeground ((String) "highlightForeground")
#define XtNhighlightBackground ((String) "highlightBackground")
#define XtNcolumnSpacing ((String) "columnSpacing")
#define XtNrowSpacing ((String) "rowSpacing")
#define XtNdefaultColumns ((String) "defaultColumns")
#define XtNforceColumns ((String) "forceColumns")
#define XtNpasteBuffer ((String) "pasteBuffer")
#define XtNverticalList ((String) "verticalList")
#define XtNlongest ((String) "longest")
#define XtNnumberStrings ((String) "numberStrings")
#define XtNlist ((String) "list")
#define XtNsensitiveArray ((String) "sensitiveArray")
#define XtNmaxSelectable ((String) "maxSelectable")
#define XtNnotifyHighlights ((String) "notifyHighlights")
#define XtNnotifyUnhighlights ((String) "notifyUnhighlights")
#define XtNnotifyOpens ((String) "notifyOpens")
#define XtNcolumnWidth ((String) "columnWidth")
#define XtNrowHeight ((String) "rowHeight")

#define XtCHForeground ((String) "HForeground")
#define XtCHBackground ((String) "HBackground")
#define XtCSpacing ((String) "Spacing")
#define XtCColumns ((String) "Columns")
#define XtCLongest ((String) "Longest")
#define XtCNumberStrings ((String) "NumberStrings")
#define XtCList ((String) "List")

enum {
    MULTILIST_ACTION_HIGHLIGHT = 0,
    MULTILIST_ACTION_UNHIGHLIGHT = 1,
    MULTILIST_ACTION_OPEN = 2,
    MULTILIST_ACTION_STATUS = 3,
};

struct MultiListCallData {
    int action;
    int item;        // -1 for none
    String string;   // the widget's copy, or null
    int num_selected;
    int* selected_items;  // in the order they were highlighted
};

extern WidgetClass multiListWidgetClass;

void MultiListSetHighlight(Widget w, int item);
void MultiListSetHighlightAll(Widget w);
void MultiListClearHighlight(Widget w, int item);
void MultiListClearHighlightAll(Widget w);
// MULTILIST_ACTION_HIGHLIGHT or _UNHIGHLIGHT: what the flip did.
int MultiListFlipHighlight(Widget w, int item);
// Storage of the class, overwritten by the next call.
MultiListCallData* MultiListHighlightStatus(Widget w);
Boolean MultiListItemIsHighlighted(Widget w, int item);
Boolean MultiListItemDetails(Widget w, int item, String* string, Boolean* highlighted,
                             Boolean* sensitive);
// Takes a new list (copied); count or longest 0 (or negative) is counted or
// measured. With `resize` the widget may ask its parent for a new size.
void MultiListReplaceData(Widget w, String* list, int count, int longest, Boolean resize,
                          Boolean* sensitive_array);
