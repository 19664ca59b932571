// The Dog widget. Its part is found through resolved part offsets, so the
// class record holds only the part's size and the resources are part
// resources.
#include "Dog.h"

#include <Xm/DrawP.h>
#include <Xm/PrimitiveP.h>
#include <Xm/XmP.h>

#include "picture.h"

namespace {

// State of one dog. The two times and the callback list are resources; the rest is private.
// wagging and barking are independent: a bark pauses the wag but leaves wagging set, so that
// bark_end knows whether to resume.
struct DogPart {
    int wag_time;
    int bark_time;
    XtCallbackList bark_callback;
    Boolean wagging;
    Boolean barking;
    GC gc;
    // Indexed by the dogs::Picture values, so the array length and that enumeration have to agree.
    Pixmap pictures[3];
    // Worked out by place and used by draw_picture; stale after a change of size or margin until
    // place runs again.
    Position src_x, src_y, dst_x, dst_y;
    Dimension copy_width, copy_height;
    int current;
    // An alias of pictures[current], not a pixmap of its own: it is not freed separately and has
    // to be set again whenever the pictures are remade.
    Pixmap current_pixmap;
    Dimension picture_width, picture_height;
    // Pending time-outs, removed when the dog goes.
    XtIntervalId wag_timer, bark_timer;
};

struct DogClassPart {
    XtPointer extension;
};

// Xt and Motif read this record through their own class types, so the parts have to stand in
// superclass order, core first.
struct DogClassRec {
    CoreClassPart core_class;
    XmPrimitiveClassPart primitive_class;
    DogClassPart dog_class;
};

}  // namespace

// The Motif offset macros paste the name Dog into DogIndex and DogPart, so neither can be renamed
// alone.
#define DogIndex (XmPrimitiveIndex + 1)

namespace {

// Filled by class_initialize; DOG cannot be used before that.
XmOffsetPtr dog_offsets;

// Yields an lvalue for a field of the part, with its type taken from DogPart, so a field can
// change type without touching the callers.
#define DOG(w, field) XmField(w, dog_offsets, Dog, field, decltype(DogPart::field))

// In milliseconds. The resource table holds the addresses of these, as XmRInt defaults are passed
// by pointer.
int default_wag = 100, default_bark = 1000;

// Written by XmResolvePartOffsets, hence not const.
XmPartResource resources[] = {
    {const_cast<char*>(DogNwagTime), const_cast<char*>(DogCWagTime), const_cast<char*>(XmRInt),
     sizeof(int), XmPartOffset(Dog, wag_time), const_cast<char*>(XmRInt), &default_wag},
    {const_cast<char*>(DogNbarkTime), const_cast<char*>(DogCBarkTime), const_cast<char*>(XmRInt),
     sizeof(int), XmPartOffset(Dog, bark_time), const_cast<char*>(XmRInt), &default_bark},
    {const_cast<char*>(DogNbarkCallback), const_cast<char*>(XmCCallback),
     const_cast<char*>(XmRCallback), sizeof(XtCallbackList), XmPartOffset(Dog, bark_callback),
     const_cast<char*>(XmRCallback), nullptr},
};

XmPrimitiveWidget prim(Widget w) { return reinterpret_cast<XmPrimitiveWidget>(w); }
// Room taken on each side by the highlight ring and the shadow: 2 and 2 give 4, so 8 across the
// widget.
int margin(Widget w) { return prim(w)->primitive.shadow_thickness + prim(w)->primitive.highlight_thickness; }

// Below 1 ms a timer would spin.
unsigned long at_least_1(int ms) { return ms < 1 ? 1 : static_cast<unsigned long>(ms); }

// Recomputes the copy rectangle, one axis at a time, from the widget's size, margin and picture
// size. A negative copy length is cut to 0 because Dimension is unsigned 16-bit: -4 would become
// 65532 and defeat the zero test in draw_picture.
void place(Widget w) {
    int m = margin(w);
    dogs::AxisPlace x = dogs::place_axis(w->core.width, m, DOG(w, picture_width));
    dogs::AxisPlace y = dogs::place_axis(w->core.height, m, DOG(w, picture_height));
    DOG(w, src_x) = static_cast<Position>(x.src);
    DOG(w, dst_x) = static_cast<Position>(x.dst);
    DOG(w, copy_width) = static_cast<Dimension>(x.copy > 0 ? x.copy : 0);
    DOG(w, src_y) = static_cast<Position>(y.src);
    DOG(w, dst_y) = static_cast<Position>(y.dst);
    DOG(w, copy_height) = static_cast<Dimension>(y.copy > 0 ? y.copy : 0);
}

// Does nothing before the window exists or when the margins leave no room, so callers need not
// check either.
void draw_picture(Widget w) {
    if (!XtIsRealized(w) || !DOG(w, copy_width) || !DOG(w, copy_height)) return;
    XCopyArea(XtDisplay(w), DOG(w, current_pixmap), XtWindow(w), DOG(w, gc), DOG(w, src_x),
              DOG(w, src_y), DOG(w, copy_width), DOG(w, copy_height), DOG(w, dst_x),
              DOG(w, dst_y));
}

// Changes index and pixmap together, so that set_values can later find the matching new pixmap
// from the index.
void show(Widget w, int picture) {
    DOG(w, current) = picture;
    DOG(w, current_pixmap) = DOG(w, pictures)[picture];
    place(w);
    draw_picture(w);
}

// XtGetGC hands out a shared, read-only GC: a colour change has to release it and ask again, not
// modify it.
void get_gc(Widget w) {
    XGCValues v;
    v.foreground = prim(w)->primitive.foreground;
    v.background = w->core.background_pixel;
    // Otherwise each XCopyArea from a pixmap would send back a NoExpose event, one for every wag.
    v.graphics_exposures = False;
    DOG(w, gc) = XtGetGC(w, GCForeground | GCBackground | GCGraphicsExposures, &v);
}

// The colours are fixed into the pixmaps here, so new colours need new pictures. The root window
// serves as the drawable because the widget has no window before it is realized.
void make_pictures(Widget w) {
    Display* dpy = XtDisplay(w);
    Window root = RootWindowOfScreen(XtScreen(w));
    for (int i = 0; i < 3; i++) {
        std::vector<unsigned char> bits = dogs::picture_bits(static_cast<dogs::Picture>(i));
        DOG(w, pictures)[i] = XCreatePixmapFromBitmapData(
            dpy, root, reinterpret_cast<char*>(bits.data()), dogs::kPictureWidth,
            dogs::kPictureHeight, prim(w)->primitive.foreground, w->core.background_pixel,
            w->core.depth);
    }
}

void free_pictures(Widget w) {
    for (Pixmap& p : DOG(w, pictures)) {
        if (p) XFreePixmap(XtDisplay(w), p);
        // Cleared so that a second call cannot free the same pixmap again.
        p = None;
    }
}

void class_initialize() {
    // Also rewrites the resource offsets and turns widget_size from the part's size into that of
    // the whole instance, so it has to run before any dog is allocated.
    XmResolvePartOffsets(dogWidgetClass, &dog_offsets);
}

// The request's size: the primitive's own initialize has already given
// the new widget one.
void initialize(Widget req, Widget w, ArgList, Cardinal*) {
    // An unset size becomes the picture plus a margin on both sides; with a margin of 4, that is
    // kPictureWidth + 8. A size the caller gave is kept, and place fits the picture to it.
    int m = margin(w);
    if (req->core.width == 0) w->core.width = static_cast<Dimension>(2 * m + dogs::kPictureWidth);
    if (req->core.height == 0) w->core.height = static_cast<Dimension>(2 * m + dogs::kPictureHeight);
    DOG(w, picture_width) = dogs::kPictureWidth;
    DOG(w, picture_height) = dogs::kPictureHeight;
    get_gc(w);
    make_pictures(w);
    DOG(w, current) = dogs::kWag2;
    DOG(w, current_pixmap) = DOG(w, pictures)[dogs::kWag2];
    DOG(w, wagging) = False;
    DOG(w, barking) = False;
    DOG(w, wag_timer) = 0;
    DOG(w, bark_timer) = 0;
    place(w);
}

void destroy(Widget w) {
    XtReleaseGC(w, DOG(w, gc));
    free_pictures(w);
    // Both time-outs carry the widget pointer, so one left pending would fire on freed memory.
    if (DOG(w, wag_timer)) XtRemoveTimeOut(DOG(w, wag_timer));
    if (DOG(w, bark_timer)) XtRemoveTimeOut(DOG(w, bark_timer));
    XtRemoveAllCallbacks(w, const_cast<char*>(DogNbarkCallback));
}

// Only the geometry is updated; the drawing is left to expose.
void resize(Widget w) { place(w); }

// Paints the shadow just inside the highlight ring, then the ring, then the picture within both.
void expose(Widget w, XEvent*, Region) {
    if (!XtIsRealized(w)) return;
    XmPrimitivePart& p = prim(w)->primitive;
    int ht = p.highlight_thickness;
    if (p.shadow_thickness > 0)
        XmeDrawShadows(XtDisplay(w), XtWindow(w), p.top_shadow_GC, p.bottom_shadow_GC, ht, ht,
                       w->core.width - 2 * ht, w->core.height - 2 * ht, p.shadow_thickness,
                       XmSHADOW_OUT);
    // Taken from the class record at run time, where Xt has replaced the inherit markers by the
    // primitive's real methods. Either may be null.
    XmPrimitiveWidgetClass cls = reinterpret_cast<XmPrimitiveWidgetClass>(XtClass(w));
    if (p.highlighted) {
        if (cls->primitive_class.border_highlight) cls->primitive_class.border_highlight(w);
    } else if (w->core.background_pixel != XtParent(w)->core.background_pixel) {
        if (cls->primitive_class.border_unhighlight) cls->primitive_class.border_unhighlight(w);
    }
    draw_picture(w);
}

// Returning True makes Xt clear the window and expose it, so nothing is drawn here. New wag or
// bark times need no work: they are read when the next time-out is set.
Boolean set_values(Widget old, Widget, Widget w, ArgList, Cardinal*) {
    Boolean redisplay = False;
    XmPrimitivePart &o = prim(old)->primitive, &n = prim(w)->primitive;
    if (o.shadow_thickness != n.shadow_thickness || o.highlight_thickness != n.highlight_thickness) {
        place(w);
        redisplay = True;
    }
    // The GC and the pictures both hold the old colours, so both are replaced.
    if (o.foreground != n.foreground || old->core.background_pixel != w->core.background_pixel) {
        XtReleaseGC(w, DOG(w, gc));
        get_gc(w);
        free_pictures(w);
        make_pictures(w);
        // The old pixmap has just been freed; the index finds its successor, so a colour change in
        // mid-bark keeps the barking picture.
        DOG(w, current_pixmap) = DOG(w, pictures)[DOG(w, current)];
        redisplay = True;
    }
    return redisplay;
}

// Prefers the picture plus margins. Yes needs a proposal naming both width and height with exactly
// those values; a matching width alone still gets Almost. A proposal that names x is refused.
XtGeometryResult query_geometry(Widget w, XtWidgetGeometry* intended, XtWidgetGeometry* preferred) {
    if (intended->request_mode & CWX) return XtGeometryNo;
    int m = margin(w);
    preferred->request_mode = CWWidth | CWHeight;
    preferred->width = static_cast<Dimension>(2 * m + dogs::kPictureWidth);
    preferred->height = static_cast<Dimension>(2 * m + dogs::kPictureHeight);
    if ((intended->request_mode & (CWWidth | CWHeight)) == (CWWidth | CWHeight) &&
        intended->width == preferred->width && intended->height == preferred->height)
        return XtGeometryYes;
    return XtGeometryAlmost;
}

// One step of the wag: swaps the two wag pictures and sets the next time-out. The id is cleared
// first because this time-out is spent. On a bark or a stop it returns without a new one, leaving
// 0 so that arm_wag can start again.
void wag_timeout(XtPointer data, XtIntervalId*) {
    Widget w = static_cast<Widget>(data);
    DOG(w, wag_timer) = 0;
    if (DOG(w, barking) || !DOG(w, wagging)) return;
    show(w, DOG(w, current) == dogs::kWag1 ? dogs::kWag2 : dogs::kWag1);
    DOG(w, wag_timer) = XtAppAddTimeOut(XtWidgetToApplicationContext(w),
                                        at_least_1(DOG(w, wag_time)), wag_timeout, w);
}

// One wag time-out at a time: a stop and start within one period would
// otherwise leave two, wagging twice as fast.
void arm_wag(Widget w) {
    if (DOG(w, wag_timer)) return;
    DOG(w, wag_timer) = XtAppAddTimeOut(XtWidgetToApplicationContext(w),
                                        at_least_1(DOG(w, wag_time)), wag_timeout, w);
}

// Returns to the resting picture and resumes a wag that is still wanted. With the defaults, the
// wag time-out pending at the bark fires within 100 ms and lapses, so a new one is set here after
// 1000 ms. If the wag period outlasts the bark, the old one is still pending and arm_wag keeps it.
void bark_end(XtPointer data, XtIntervalId*) {
    Widget w = static_cast<Widget>(data);
    DOG(w, bark_timer) = 0;
    show(w, dogs::kWag2);
    DOG(w, barking) = False;
    if (DOG(w, wagging)) arm_wag(w);
}

// Takes the keyboard focus and calls the callbacks on every request, even during a bark. Only the
// picture and time-out are skipped then, so repeated clicks neither lengthen the bark nor leave a
// second time-out behind.
void Bark(Widget w, XEvent*, String*, Cardinal*) {
    XmProcessTraversal(w, XmTRAVERSE_CURRENT);
    XtCallCallbackList(w, DOG(w, bark_callback), nullptr);
    if (DOG(w, barking)) return;
    DOG(w, barking) = True;
    show(w, dogs::kBark);
    DOG(w, bark_timer) = XtAppAddTimeOut(XtWidgetToApplicationContext(w),
                                         at_least_1(DOG(w, bark_time)), bark_end, w);
}

void StartWag(Widget w, XEvent*, String*, Cardinal*) {
    XmProcessTraversal(w, XmTRAVERSE_CURRENT);
    if (DOG(w, wagging)) return;
    DOG(w, wagging) = True;
    // During a bark only the flag is set; bark_end starts the wag.
    if (!DOG(w, barking)) arm_wag(w);
}

// Leaves the time-out pending and the picture as it is: wag_timeout sees the cleared flag and
// lapses.
void StopWag(Widget w, XEvent*, String*, Cardinal*) {
    XmProcessTraversal(w, XmTRAVERSE_CURRENT);
    DOG(w, wagging) = False;
}

// Names the translations refer to. PrimitiveHelp is not among them; Xt finds it in the
// superclass's actions.
XtActionsRec actions[] = {
    {const_cast<char*>("Bark"), Bark},
    {const_cast<char*>("StartWag"), StartWag},
    {const_cast<char*>("StopWag"), StopWag},
};

// Xt takes the first line that matches and ignores unnamed modifiers, so without ~Shift the
// StartWag line would also catch Shift with button 2 and StopWag would not be reached.
const char translations[] =
    "<Btn1Down>: Bark()\n"
    "~Shift<Btn2Down>: StartWag()\n"
    "Shift<Btn2Down>: StopWag()\n"
    "<Key>Return: Bark()\n"
    "Ctrl <Key>Return: Bark()\n"
    "<Key>osfActivate: Bark()\n"
    "<Key>space: Bark()\n"
    "Ctrl <Key>space: Bark()\n"
    "<Key>osfSelect: Bark()\n"
    "<Key>W: StartWag()\n"
    "<Key>S: StopWag()\n"
    "<Key>osfHelp: PrimitiveHelp()";

// Filled by position, so the entries have to keep the order of the Xt and Motif class parts. The
// inherit markers are replaced by the superclass's methods when the class is initialized.
DogClassRec dogClassRec = {
    {
        reinterpret_cast<WidgetClass>(&xmPrimitiveClassRec),  // superclass
        const_cast<char*>("Dog"),                              // class_name
        sizeof(DogPart),                                       // widget_size: the part only
        class_initialize,
        nullptr,                                               // class_part_initialize
        False,                                                 // class_inited
        initialize,
        nullptr,                                               // initialize_hook
        XtInheritRealize,
        actions,
        XtNumber(actions),
        reinterpret_cast<XtResourceList>(resources),
        XtNumber(resources),
        NULLQUARK,
        True,                                                  // compress_motion
        XtExposeCompressSeries,
        True,                                                  // compress_enterleave
        False,                                                 // visible_interest
        destroy,
        resize,
        expose,
        set_values,
        nullptr,                                               // set_values_hook
        XtInheritSetValuesAlmost,
        nullptr,                                               // get_values_hook
        nullptr,                                               // accept_focus
        XtVersion,
        nullptr,                                               // callback_private
        const_cast<char*>(translations),
        query_geometry,
        nullptr,                                               // display_accelerator
        nullptr,                                               // extension
    },
    {
        XmInheritBorderHighlight,
        XmInheritBorderUnhighlight,
        XtInheritTranslations,
        Bark,                                                  // arm_and_activate
        nullptr, 0, nullptr,
    },
    {nullptr},
};

}  // namespace

WidgetClass dogWidgetClass = reinterpret_cast<WidgetClass>(&dogClassRec);

// The widget comes back unmanaged; the caller has to manage it before it shows.
Widget DogCreate(Widget parent, String name, ArgList args, Cardinal count) {
    return XtCreateWidget(name, dogWidgetClass, parent, args, count);
}
