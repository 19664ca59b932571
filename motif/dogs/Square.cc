// The Square widget: a bulletin board with one resource of its own and a
// constraint that keeps a child square. Part and constraint part are found
// through resolved offsets.
#include "Square.h"

#include <Xm/BulletinBP.h>
#include <Xm/XmP.h>

namespace {

struct SquarePart {
    int major_dimension;  // 0: a square child's side is its width, 1: its height
};
// Held in each child's constraint record, not in the board, so one board can mix square and free
// children.
struct SquareConstraintPart {
    Boolean make_square;
};
struct SquareClassPart {
    XtPointer extension;
};
// The parts run from Core down to Square in inheritance order. Xt reads the record through a
// WidgetClass pointer, so this order must stay.
struct SquareClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    XmBulletinBoardClassPart bulletin_board_class;
    SquareClassPart square_class;
};

}  // namespace

// One past the bulletin board's index, the next level in the class chain. The Motif offset macros
// paste SquareIndex, SquarePart and SquareConstraintPart together from the word Square, so these
// names must keep their form.
#define SquareIndex (XmBulletinBIndex + 1)

namespace {

// Filled by class_initialize; SQUARE and MAKE_SQUARE read through them and must not be used
// earlier.
XmOffsetPtr square_offsets, square_constraint_offsets;

// SQUARE takes the board, MAKE_SQUARE takes a child of a board; swapping them would read unrelated
// memory.
#define SQUARE(w) XmField(w, square_offsets, Square, major_dimension, int)
#define MAKE_SQUARE(w) XmConstraintField(w, square_constraint_offsets, Square, make_square, Boolean)

// The resource tables pass these by address, with the resource's own type as default type, so no
// converter is needed.
int default_major = 0;
Boolean default_make_square = False;

XmPartResource resources[] = {
    {const_cast<char*>(SquareNmajorDimension), const_cast<char*>(SquareCMajorDimension),
     const_cast<char*>(XmRInt), sizeof(int), XmPartOffset(Square, major_dimension),
     const_cast<char*>(XmRInt), &default_major},
};
XmPartResource constraint_resources[] = {
    {const_cast<char*>(SquareNmakeSquare), const_cast<char*>(SquareCMakeSquare),
     const_cast<char*>(XmRBoolean), sizeof(Boolean), XmConstraintPartOffset(Square, make_square),
     const_cast<char*>(XmRBoolean), &default_make_square},
};

bool valid_major(int m) { return m == 0 || m == 1; }

void warn_major(Widget w) {
    XtAppWarning(XtWidgetToApplicationContext(w), "Square: invalid majorDimension");
}

// Xt runs this once, before the first Square is created. It turns the part sizes in the class
// record into full sizes and fills both offset tables.
void class_initialize() {
    XmResolveAllPartOffsets(squareWidgetClass, &square_offsets, &square_constraint_offsets);
}

// There is no earlier value to return to at creation, so a bad one becomes 0: majorDimension 5
// warns and reads back as 0.
void initialize(Widget, Widget w, ArgList, Cardinal*) {
    if (!valid_major(SQUARE(w))) {
        warn_major(w);
        SQUARE(w) = 0;
    }
}

// A bad value falls back to the old one, which has already passed this check: after 1, setting -3
// warns and leaves 1.
Boolean set_values(Widget old, Widget, Widget w, ArgList, Cardinal*) {
    if (!valid_major(SQUARE(w))) {
        warn_major(w);
        SQUARE(w) = SQUARE(old);
    }
    // No redraw is needed. Children keep their sizes; the new value is read when a child is
    // created or its makeSquare flips.
    return False;
}

// Runs after the child's own initialize methods, so its default size is already set. With
// majorDimension 0, a 120x50 child becomes 120x120.
void constraint_initialize(Widget, Widget child, ArgList, Cardinal*) {
    if (!MAKE_SQUARE(child)) return;
    Dimension side = SQUARE(XtParent(child)) == 0 ? child->core.width : child->core.height;
    XtResizeWidget(child, side, side, child->core.border_width);
}

// Acts only when makeSquare flips. It writes the core fields directly, and XtSetValues then sees
// the changed size and makes the geometry request to the board.
Boolean constraint_set_values(Widget old, Widget, Widget child, ArgList, Cardinal*) {
    if (MAKE_SQUARE(old) == MAKE_SQUARE(child)) return False;
    bool by_width = SQUARE(XtParent(child)) == 0;
    if (MAKE_SQUARE(child)) {
        if (by_width) child->core.height = child->core.width;
        else child->core.width = child->core.height;
    } else {
        // Leaving square, the side that had been derived is halved as a first proposal: 200x200 by
        // width asks for 200x100.
        if (by_width) child->core.height /= 2;
        else child->core.width /= 2;
        XtWidgetGeometry ask = {}, answer = {};
        ask.request_mode = CWWidth | CWHeight;
        ask.width = child->core.width;
        ask.height = child->core.height;
        // Almost means the child offers another size, and request_mode tells which fields of the
        // answer are valid. On Yes or No the proposal stands.
        if (XtQueryGeometry(child, &ask, &answer) == XtGeometryAlmost) {
            if (answer.request_mode & CWWidth) child->core.width = answer.width;
            if (answer.request_mode & CWHeight) child->core.height = answer.height;
        }
    }
    return True;
}

// The widget and constraint sizes here are those of the parts alone, as XmResolveAllPartOffsets
// expects; it adds the superclass sizes itself.
SquareClassRec squareClassRec = {
    {
        reinterpret_cast<WidgetClass>(&xmBulletinBoardClassRec),
        const_cast<char*>("Square"),
        sizeof(SquarePart),
        class_initialize,
        nullptr,
        False,
        initialize,
        nullptr,
        XtInheritRealize,
        nullptr, 0,                                         // no actions
        reinterpret_cast<XtResourceList>(resources),
        XtNumber(resources),
        NULLQUARK,
        False,
        XtExposeCompressMaximal,
        False,
        False,
        nullptr,                                            // destroy
        XtInheritResize,
        XtInheritExpose,
        set_values,
        nullptr,
        XtInheritSetValuesAlmost,
        nullptr,
        nullptr,
        XtVersion,
        nullptr,
        XtInheritTranslations,
        XtInheritQueryGeometry,
        nullptr,
        nullptr,
    },
    {XtInheritGeometryManager, XtInheritChangeManaged, XtInheritInsertChild,
     XtInheritDeleteChild, nullptr},
    {
        reinterpret_cast<XtResourceList>(constraint_resources),
        XtNumber(constraint_resources),
        sizeof(SquareConstraintPart),
        constraint_initialize,
        nullptr,
        constraint_set_values,
        nullptr,
    },
    {XtInheritTranslations, nullptr, 0, nullptr, 0, XmInheritParentProcess, nullptr},
    {False, XmInheritGeoMatrixCreate, XmInheritFocusMovedProc, nullptr},
    {nullptr},
};

}  // namespace

WidgetClass squareWidgetClass = reinterpret_cast<WidgetClass>(&squareClassRec);

Widget SquareCreate(Widget parent, String name, ArgList args, Cardinal count) {
    return XtCreateWidget(name, squareWidgetClass, parent, args, count);
}
