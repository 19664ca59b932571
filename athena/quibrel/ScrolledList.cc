// ScrolledList: a MultiList in a Viewport.
#include <X11/IntrinsicP.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/Viewport.h>

#include "ScrolledListP.h"

namespace {

// Wraps a MultiList in a Viewport and presents the pair as one composite widget. Initialize builds
// both children from the resource values, and from then on the inner list does the work: forward
// turns its notifications into this widget's own callback, and the public functions at the end
// pass their arguments on to it. Resize keeps the viewport at the widget's size, both when the
// Intrinsics call it and at the end of Realize.
#define OFF(field) XtOffsetOf(ScrolledListRec, field)

// Repeating a Core resource name such as width replaces Core's entry for this class, which is how
// the defaults here take effect. String defaults go through a converter, while the immediate ones
// are stored as they are.
XtResource resources[] = {
    {const_cast<char*>(XtNwidth), const_cast<char*>(XtCWidth), const_cast<char*>(XtRDimension),
     sizeof(Dimension), OFF(core.width), const_cast<char*>(XtRString), (XtPointer) "200"},
    {const_cast<char*>(XtNheight), const_cast<char*>(XtCHeight), const_cast<char*>(XtRDimension),
     sizeof(Dimension), OFF(core.height), const_cast<char*>(XtRString), (XtPointer) "500"},
    {const_cast<char*>(XtNbackground), const_cast<char*>(XtCBackground), const_cast<char*>(XtRPixel),
     sizeof(Pixel), OFF(scrolled_list.background), const_cast<char*>(XtRString),
     (XtPointer) "white"},
    {const_cast<char*>(XtNfont), const_cast<char*>(XtCFont), const_cast<char*>(XtRFontStruct),
     sizeof(XFontStruct*), OFF(scrolled_list.font), const_cast<char*>(XtRString),
     (XtPointer) "variable"},
    {const_cast<char*>(XtNlist), const_cast<char*>(XtCList), const_cast<char*>(XtRPointer),
     sizeof(String*), OFF(scrolled_list.list), const_cast<char*>(XtRImmediate), (XtPointer) nullptr},
    {const_cast<char*>(XtNnumberStrings), const_cast<char*>(XtCNumberStrings),
     const_cast<char*>(XtRInt), sizeof(int), OFF(scrolled_list.nitems),
     const_cast<char*>(XtRImmediate), (XtPointer)0},
    {const_cast<char*>(XtNcallback), const_cast<char*>(XtCCallback),
     const_cast<char*>(XtRCallback), sizeof(XtCallbackList), OFF(scrolled_list.callback),
     const_cast<char*>(XtRCallback), (XtPointer) nullptr},
};

#undef OFF

// The cast is unchecked, so `w` must be a ScrolledList or a subclass of it.
ScrolledListPart& sl(Widget w) { return reinterpret_cast<ScrolledListWidget>(w)->scrolled_list; }

// Passes a MultiList notification on in the smaller record.
void forward(Widget multilist, XtPointer client, XtPointer call) {
    // Initialize registered the outer widget as client data, so the callbacks run on the
    // ScrolledList and not on the inner list.
    Widget w = static_cast<Widget>(client);
    const MultiListCallData* d = static_cast<MultiListCallData*>(call);
    // The record lives on the stack and its string still belongs to the MultiList, so a callback
    // must copy whatever it needs after it returns.
    ScrolledListCallData out;
    out.multilist = multilist;
    out.string = d->string;
    out.index = d->item;
    XtCallCallbacks(w, XtNcallback, &out);
}

void ClassInitialize() {}

// Runs once the resources have been fetched. The viewport must be made first because it is the
// parent of the MultiList.
void Initialize(Widget, Widget w, ArgList, Cardinal*) {
    ScrolledListPart& s = sl(w);
    // Zero gets here only when it was set explicitly, since the resource defaults are 200 and 500.
    // A window cannot be created with a zero width or height.
    if (w->core.width == 0) w->core.width = 200;
    if (w->core.height == 0) w->core.height = 300;
    Arg args[8];
    Cardinal n = 0;
    XtSetArg(args[n], XtNuseRight, True); ++n;
    XtSetArg(args[n], XtNallowVert, True); ++n;
    // Shows the scroll bar even while the whole list fits.
    XtSetArg(args[n], XtNforceBars, True); ++n;
    XtSetArg(args[n], XtNwidth, w->core.width); ++n;
    XtSetArg(args[n], XtNheight, w->core.height); ++n;
    s.viewport = XtCreateManagedWidget("viewport", viewportWidgetClass, w, args, n);
    n = 0;
    XtSetArg(args[n], XtNlist, s.list); ++n;
    XtSetArg(args[n], XtNnumberStrings, s.nitems); ++n;
    XtSetArg(args[n], XtNdefaultColumns, 1); ++n;
    XtSetArg(args[n], XtNborderWidth, 0); ++n;
    XtSetArg(args[n], XtNx, 1); ++n;
    XtSetArg(args[n], XtNy, 1); ++n;
    XtSetArg(args[n], XtNmaxSelectable, 1); ++n;
    // Reports unhighlights as well, so the outer callback can run without a new choice having been
    // made.
    XtSetArg(args[n], XtNnotifyUnhighlights, True); ++n;
    s.multilist = XtCreateManagedWidget("multilist", multiListWidgetClass, s.viewport, args, n);
    // Overriding replaces the bindings for these two button events and leaves the list's other
    // translations in place.
    XtOverrideTranslations(s.multilist,
                           XtParseTranslationTable("<Btn1Down>:\tSet()\n\t\t <Btn1Up>:\tNotify()\n"));
    XtAddCallback(s.multilist, XtNcallback, forward, w);
    // The MultiList copied them.
    s.list = nullptr;
}

// Gives the viewport this widget's full width and height. The inner list is not touched here,
// since the Viewport lays out its own child.
void Resize(Widget w) {
    XtConfigureWidget(sl(w).viewport, 0, 0, w->core.width, w->core.height, 1);
}

void Realize(Widget w, XtValueMask* mask, XSetWindowAttributes* attrs) {
    // This window must exist before the viewport is realized, because the viewport's window is
    // created inside it.
    XtCreateWindow(w, InputOutput, CopyFromParent, *mask, attrs);
    XtRealizeWidget(sl(w).viewport);
    Resize(w);
}

// The viewport and the list are children: the toolkit destroys them, and
// frees them, before this runs. Destroying them again here would touch
// freed widgets.
void Destroy(Widget w) {
    sl(w).viewport = nullptr;
    sl(w).multilist = nullptr;
}

Boolean SetValues(Widget current, Widget, Widget w, ArgList, Cardinal*) {
    XtAppWarning(XtWidgetToApplicationContext(w), "ScrolledList::SetValues Currently Not Implemented");
    // Copying the whole part back undoes changes to this class's own resources. Core fields such
    // as width and height are not part of it.
    sl(w) = sl(current);
    return False;
}

// Prefers one column's width and a height of whole rows. With 13-pixel rows, a proposed height of
// 100 gives 100 / 13 = 7 rows and a preferred height of 91. Before realization it accepts whatever
// is proposed.
XtGeometryResult QueryGeometry(Widget w, XtWidgetGeometry* intended, XtWidgetGeometry* preferred) {
    if (!XtIsRealized(w)) return XtGeometryYes;
    Dimension row_height = 0, column_width = 0;
    XtVaGetValues(sl(w).multilist, XtNrowHeight, &row_height, XtNcolumnWidth, &column_width,
                  nullptr);
    // Guards the division below against a list that reports no row height.
    if (row_height == 0) row_height = 1;
    Dimension height = (intended->request_mode & CWHeight) ? intended->height : w->core.height;
    int rows = height / row_height;
    // A height smaller than one row still asks for one full row.
    if (rows < 1) rows = 1;
    preferred->request_mode = CWWidth | CWHeight;
    preferred->width = column_width;
    preferred->height = static_cast<Dimension>(rows * row_height);
    if (w->core.width == preferred->width && w->core.height == preferred->height)
        return XtGeometryNo;
    // Only the dimensions the parent really proposed are compared. In the example above, a
    // proposed 100 against 91 answers Almost, which tells the parent to look at `preferred`.
    bool differs = ((intended->request_mode & CWWidth) && intended->width != preferred->width) ||
                   ((intended->request_mode & CWHeight) && intended->height != preferred->height);
    return differs ? XtGeometryAlmost : XtGeometryYes;
}

// Grants the viewport any geometry it asks for. Answering Yes rather than Done leaves the
// Intrinsics to carry out the change; the next Resize sets the viewport back to this widget's
// size.
XtGeometryResult GeometryManager(Widget, XtWidgetGeometry*, XtWidgetGeometry*) {
    return XtGeometryYes;
}

}  // namespace

// The initializers are positional, so they must follow the field order of the Core and Composite
// class parts. There is no expose method because the children paint themselves, and the handling
// of children other than geometry is inherited.
ScrolledListClassRec scrolledListClassRec = {
    {
        /* superclass */ reinterpret_cast<WidgetClass>(&compositeClassRec),
        /* class_name */ const_cast<char*>("ScrolledList"),
        /* widget_size */ sizeof(ScrolledListRec),
        /* class_initialize */ ClassInitialize,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ Initialize,
        /* initialize_hook */ nullptr,
        /* realize */ Realize,
        /* actions */ nullptr,
        /* num_actions */ 0,
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressMultiple,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy */ Destroy,
        /* resize */ Resize,
        /* expose */ nullptr,
        /* set_values */ SetValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ nullptr,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ nullptr,
        /* query_geometry */ QueryGeometry,
        /* display_accelerator */ XtInheritDisplayAccelerator,
        /* extension */ nullptr,
    },
    {
        /* geometry_manager */ GeometryManager,
        /* change_managed */ XtInheritChangeManaged,
        /* insert_child */ XtInheritInsertChild,
        /* delete_child */ XtInheritDeleteChild,
        /* extension */ nullptr,
    },
    {0},
};

WidgetClass scrolledListWidgetClass = reinterpret_cast<WidgetClass>(&scrolledListClassRec);

Widget ScrolledListMultiList(Widget w) { return sl(w).multilist; }

// Passing 0 for the longest width makes the MultiList measure the new strings instead of relying
// on a caller's figure.
void ScrolledListReplaceList(Widget w, String* list, int count, Boolean resize) {
    MultiListReplaceData(sl(w).multilist, list, count, 0, resize, nullptr);
}

void ScrolledListClearHighlightAll(Widget w) { MultiListClearHighlightAll(sl(w).multilist); }

void ScrolledListSetHighlight(Widget w, int index) { MultiListSetHighlight(sl(w).multilist, index); }

Boolean ScrolledListItemIsHighlighted(Widget w, int index) {
    return MultiListItemIsHighlighted(sl(w).multilist, index);
}

Boolean ScrolledListItemDetails(Widget w, int index, String* string, Boolean* highlighted,
                                Boolean* sensitive) {
    return MultiListItemDetails(sl(w).multilist, index, string, highlighted, sensitive);
}

ScrolledListStatus* ScrolledListHighlightStatus(Widget w) {
    static ScrolledListStatus status;
    const MultiListCallData* d = MultiListHighlightStatus(sl(w).multilist);
    status.multilist = sl(w).multilist;
    // The selection count decides what is reported, so the caller gets the string and index
    // together or null and -1 together, whatever the inner record holds.
    status.highlighted = d->num_selected > 0;
    status.string = status.highlighted ? d->string : nullptr;
    status.index = status.highlighted ? d->item : -1;
    return &status;
}
