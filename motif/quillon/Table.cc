/*
 * Arranges the children of a Motif bulletin board in a grid of rows and columns. A child's cell
 * comes from an explicit placement, or else from a layout value matched by widget name, or else
 * from a default location. compute() turns the children's wanted sizes into a column axis and a
 * row axis, resize_request() asks the parent for room to match, and layout() shares out spare
 * space and configures the children. The Xt class procedures combine these three steps, with the
 * axes kept in the widget between calls. The Tbl functions reach the table through the class
 * record of the child's parent.
 */
#include "TableP.h"

#include <Xm/XmP.h>

#include <cstring>

namespace {

// A representation of its own, so the layout converter does not take over
// every Pointer resource of the application.
constexpr const char kRLayout[] = "TableLayout";

#define OFF(f) XtOffsetOf(TableRec, table.f)
// The layout value is a pointer that the widget takes over and later deletes, so one TblLayout
// must not be given to two tables. Null means that no layout is pending.
XtResource resources[] = {
    {(char*)XtNlayout, (char*)XtCLayout, (char*)kRLayout, sizeof(XtPointer), OFF(layout),
     XtRImmediate, nullptr},
    {(char*)XtNinternalHeight, (char*)XtCHeight, XtRDimension, sizeof(Dimension),
     OFF(internal_height), XtRImmediate, (XtPointer)0},
    {(char*)XtNinternalWidth, (char*)XtCWidth, XtRDimension, sizeof(Dimension),
     OFF(internal_width), XtRImmediate, (XtPointer)0},
    {(char*)XtNcolumnSpacing, (char*)"Spacing", XtRDimension, sizeof(Dimension),
     OFF(col_spacing), XtRImmediate, (XtPointer)0},
    {(char*)XtNrowSpacing, (char*)"Spacing", XtRDimension, sizeof(Dimension),
     OFF(row_spacing), XtRImmediate, (XtPointer)0},
    {(char*)XtNdefaultOptions, (char*)XtCOptions, (char*)XtROptions, sizeof(int),
     OFF(default_options), XtRImmediate, (XtPointer)0},
};
#undef OFF

TablePart& tp(Widget w) { return reinterpret_cast<TableWidget>(w)->table; }

// The Xt error handler is not expected to return, so callers go straight on as if the condition
// they tested holds.
void fatal(Widget w, const char* name, const char* type, const char* text) {
    XtAppErrorMsg(XtWidgetToApplicationContext(w), name, type, "XtToolkitError", text, nullptr,
                  nullptr);
}

// The test is on the exact class name, so a parent whose class has another name is refused even if
// it derives from Table. Code that reads the table part of a parent relies on this check.
void check_parent(Widget child, const char* op) {
    Widget p = XtParent(child);
    if (!p || std::strcmp(XtClass(p)->core_class.class_name, "Table") != 0)
        fatal(child, op, "badParent", "Parent of widget is not a tableClassWidget");
}

// Returns a value under Xt's converter rules. Storage given by the caller is filled if it is large
// enough; if not, the needed size is reported with False so that the caller can retry. Without
// storage, the result points at a static, one for each T, which the next conversion of that type
// overwrites.
template <typename T>
Boolean done(XrmValue* to, T value) {
    if (to->addr) {
        if (to->size < sizeof(T)) {
            to->size = sizeof(T);
            return False;
        }
        *reinterpret_cast<T*>(to->addr) = value;
    } else {
        static T kept;
        kept = value;
        to->addr = reinterpret_cast<XPointer>(&kept);
    }
    to->size = sizeof(T);
    return True;
}

Boolean cvtStrToDefLoc(Display* dpy, XrmValue*, Cardinal* nargs, XrmValue* from, XrmValue* to,
                       XtPointer*) {
    if (*nargs != 0)
        XtAppErrorMsg(XtDisplayToApplicationContext(dpy), "cvtStrToDefLoc", "wrongParameters",
                      "XtToolkitError", "String to layout takes no additional arguments",
                      nullptr, nullptr);
    tbl::Parsed p = tbl::parse_layout(from->addr ? (const char*)from->addr : "");
    // A malformed component only causes a warning; the entries that did parse are still used.
    for (const std::string& bad : p.malformed)
        XtDisplayStringConversionWarning(
            dpy, bad.c_str(), "layout component: name [col] [row] [h_span] [v_span] [lrtbwhWH]");
    TblLayout* t = nullptr;
    // With no usable entry the result stays null, which the rest of the code treats as no layout
    // at all.
    if (!p.entries.empty()) t = new TblLayout{std::move(p.entries)};
    // When done() fails, the caller never receives the pointer, so it has to be freed here.
    if (!done<XtPointer>(to, t)) {
        delete t;
        return False;
    }
    return True;
}

Boolean cvtStrToOpts(Display* dpy, XrmValue*, Cardinal* nargs, XrmValue* from, XrmValue* to,
                     XtPointer*) {
    if (*nargs != 0)
        XtAppErrorMsg(XtDisplayToApplicationContext(dpy), "cvtStrToOpts", "wrongParameters",
                      "XtToolkitError", "String to options takes no additional arguments",
                      nullptr, nullptr);
    return done<int>(to, tbl::parse_options(from->addr ? (const char*)from->addr : ""));
}

XtActionList bb_actions;  // kept for the class's lifetime

void ClassInitialize() {
    // Results are owned by the widget that receives them, so never cached.
    XtSetTypeConverter(XtRString, kRLayout, cvtStrToDefLoc, nullptr, 0, XtCacheNone, nullptr);
    XtSetTypeConverter(XtRString, XtROptions, cvtStrToOpts, nullptr, 0, XtCacheNone, nullptr);
    // The bulletin board's action procedures are declared in no header, so
    // its own table is taken over.
    Cardinal n = 0;
    // XtGetActionList yields nothing for a class that is not yet initialized, so this call must
    // come first.
    XtInitializeWidgetClass(xmBulletinBoardWidgetClass);
    XtGetActionList(xmBulletinBoardWidgetClass, &bb_actions, &n);
    tableClassRec.core_class.actions = bb_actions;
    tableClassRec.core_class.num_actions = n;
}

// Folds a pending layout value into the layout table.
void fold_layout(Widget w) {
    TablePart& t = tp(w);
    // Entries are matched by name: a known name is overwritten and a new one is appended. A table
    // with a and b that receives b and c ends as a, the new b, c. The pending value is then
    // deleted and cleared, so folding twice does no harm.
    if (!t.layout) return;
    if (!t.table) t.table = new TblLayout;
    for (tbl::Location& in : t.layout->entries) {
        bool found = false;
        for (tbl::Location& have : t.table->entries)
            if (have.name == in.name) {
                have = in;
                found = true;
                break;
            }
        if (!found) t.table->entries.push_back(in);
    }
    delete t.layout;
    t.layout = nullptr;
}

// The result points into the placed vector, so it holds only until the next push_back.
tbl::Location* placement_of(Widget table, Widget child) {
    for (TblPlacement& p : *tp(table).placed)
        if (p.child == child) return &p.loc;
    return nullptr;
}

// An explicit placement wins over a layout entry of the same child. A pending layout is folded
// only when a lookup gets past the placements, so it can stay pending for a while. Null means that
// neither source knows the child.
const tbl::Location* location_of(Widget table, Widget child) {
    if (const tbl::Location* p = placement_of(table, child)) return p;
    fold_layout(table);
    if (!tp(table).table) return nullptr;
    for (const tbl::Location& l : tp(table).table->entries)
        if (l.name == XtName(child)) return &l;
    return nullptr;
}

void PositionChild(Widget child, int col, int row, int hspan, int vspan, int options) {
    check_parent(child, "TblPositionChild");
    // The casts to short also refuse cells too large for 16 bits: 40000 becomes -25536 and fails
    // like a negative value. Spans must be at least 1.
    if (short(col) < 0 || short(row) < 0 || hspan <= 0 || vspan <= 0)
        fatal(child, "TblPositionChild", "wrongParameters",
              "Bad value for row, column, hspan, or vspan");
    Widget w = XtParent(child);
    tbl::Location loc;
    loc.col = col;
    loc.row = row;
    loc.hspan = hspan;
    loc.vspan = vspan;
    // The default is copied into the placement now, so a later change of defaultOptions does not
    // reach this child.
    loc.options = options == -1 ? tp(w).default_options : options;
    if (tbl::Location* have = placement_of(w, child))
        *have = loc;
    else
        tp(w).placed->push_back({child, loc});
    // Marks the axes as stale. An unrealized table stops here and leaves the work to a later
    // resize, size query or change of managed children.
    tp(w).computed = False;
    if (XtIsRealized(w)) XtClass(w)->core_class.resize(w);
}

// Any of the out pointers may be null. Nothing is written when the child has no place, so callers
// set their defaults beforehand.
Boolean FindChild(Widget child, int* col, int* row, int* hspan, int* vspan, int* options) {
    check_parent(child, "TblFindChild");
    const tbl::Location* l = location_of(XtParent(child), child);
    if (!l) return False;
    if (col) *col = l->col;
    if (row) *row = l->row;
    if (hspan) *hspan = l->hspan;
    if (vspan) *vspan = l->vspan;
    if (options) *options = l->options;
    return True;
}

struct Managed {
    Widget w;
    tbl::Location loc;
};

std::vector<Managed> managed_children(Widget w) {
    std::vector<Managed> out;
    CompositeWidget cw = reinterpret_cast<CompositeWidget>(w);
    for (Cardinal i = 0; i < cw->composite.num_children; ++i) {
        Widget c = cw->composite.children[i];
        if (!XtIsManaged(c) || !XtIsRectObj(c)) continue;
        const tbl::Location* l = location_of(w, c);
        // The location is copied, so the list stays valid if the placements or the layout table
        // change afterwards.
        out.push_back({c, l ? *l : tbl::Location{}});
    }
    return out;
}

void compute(Widget w) {
    std::vector<tbl::Extent> xs, ys;
    for (const Managed& m : managed_children(w)) {
        XtWidgetGeometry reply{};
        // A null request asks for the child's preferred size. Where the reply leaves a field's bit
        // unset, the child's current value is used.
        XtQueryGeometry(m.w, nullptr, &reply);
        int width = (reply.request_mode & CWWidth) ? reply.width : m.w->core.width;
        int height = (reply.request_mode & CWHeight) ? reply.height : m.w->core.height;
        int bw = (reply.request_mode & CWBorderWidth) ? reply.border_width
                                                       : m.w->core.border_width;
        // Cells hold the outer size of a child: a width of 100 with a border of 2 asks for 104.
        xs.push_back({m.loc.col, m.loc.hspan, (m.loc.options & tbl::kFixedWidth) != 0,
                      width + 2 * bw});
        ys.push_back({m.loc.row, m.loc.vspan, (m.loc.options & tbl::kFixedHeight) != 0,
                      height + 2 * bw});
    }
    TablePart& t = tp(w);
    *t.cols = tbl::compute_axis(xs, t.col_spacing);
    *t.rows = tbl::compute_axis(ys, t.row_spacing);
    t.computed = True;
}

// Reads the axis as the last compute() left it and does not refresh it; pref_height() does the
// same for the rows.
Dimension pref_width(Widget w) {
    TablePart& t = tp(w);
    return Dimension(tbl::preferred_length(*t.cols, t.internal_width, t.col_spacing));
}
Dimension pref_height(Widget w) {
    TablePart& t = tp(w);
    return Dimension(tbl::preferred_length(*t.rows, t.internal_height, t.row_spacing));
}

void resize_request(Widget w) {
    Dimension pw = pref_width(w), ph = pref_height(w), rw = 0, rh = 0;
    if (pw == 0 || ph == 0) return;  // a zero-sized window is a protocol error
    // A compromise from the parent is accepted only if neither side falls short. For a wish of 200
    // by 100, an offer of 240 by 100 is taken and 240 by 90 is not. After a refusal, layout()
    // works with the size the table has.
    if (XtMakeResizeRequest(w, pw, ph, &rw, &rh) == XtGeometryAlmost && rw >= pw && rh >= ph)
        XtMakeResizeRequest(w, rw, rh, nullptr, nullptr);
}

void layout(Widget w) {
    TablePart& t = tp(w);
    // With either axis empty there are no cells to place children in.
    if (t.cols->size.empty() || t.rows->size.empty()) return;
    int nc = int(t.cols->size.size()), nr = int(t.rows->size.size());
    // The extra is what remains after margins, gaps and column totals. A width of 200 with margins
    // of 10, three columns totalling 150 and a spacing of 5 leaves 200 - 20 - 10 - 150 = 20. It is
    // negative when the table is too narrow.
    std::vector<int> cw = tbl::share_extra(
        *t.cols, w->core.width - 2 * t.internal_width - (nc - 1) * t.col_spacing - t.cols->total);
    std::vector<int> rh = tbl::share_extra(
        *t.rows, w->core.height - 2 * t.internal_height - (nr - 1) * t.row_spacing - t.rows->total);
    for (const Managed& m : managed_children(w)) {
        const tbl::Location& l = m.loc;
        tbl::Cell cx = tbl::cell_of(cw, t.internal_width, t.col_spacing, l.col, l.hspan);
        tbl::Cell cy = tbl::cell_of(rh, t.internal_height, t.row_spacing, l.row, l.vspan);
        int bw = m.w->core.border_width;
        // A child normally fills its cell, less both borders: a cell of 60 with a border of 2
        // gives a width of 56. The keep options leave the current size instead.
        int nw = (l.options & tbl::kKeepWidth) ? m.w->core.width : cx.len - 2 * bw;
        int nh = (l.options & tbl::kKeepHeight) ? m.w->core.height : cy.len - 2 * bw;
        // A window cannot have a zero size, and a Dimension holds 16 bits. If either side is out
        // of range, both go back to the current size.
        if (nw <= 0 || nh <= 0 || nw > 65535 || nh > 65535) {
            nw = m.w->core.width;
            nh = m.w->core.height;
        }
        int x = cx.pos + tbl::justify(cx.len, nw + 2 * bw, l.options & tbl::kLeft,
                                      l.options & tbl::kRight);
        int y = cy.pos + tbl::justify(cy.len, nh + 2 * bw, l.options & tbl::kTop,
                                      l.options & tbl::kBottom);
        XmeConfigureObject(m.w, Position(x), Position(y), Dimension(nw), Dimension(nh),
                           Dimension(bw));
    }
}

void Initialize(Widget, Widget w, ArgList, Cardinal*) {
    TablePart& t = tp(w);
    t.table = t.layout;  // the converted value becomes the widget's own table
    // Cleared so that the object now held by table is not deleted a second time through layout.
    t.layout = nullptr;
    t.placed = new std::vector<TblPlacement>;
    t.computed = False;
    // The axes exist from the start, though empty, because Resize() and GeometryManager() read
    // their totals before calling compute().
    t.rows = new tbl::Axis;
    t.cols = new tbl::Axis;
}

void Destroy(Widget w) {
    TablePart& t = tp(w);
    // A pending value may never have been folded, so it is deleted alongside the table; either may
    // be null.
    delete t.layout;
    delete t.table;
    delete t.placed;
    delete t.rows;
    delete t.cols;
}

void Resize(Widget w) {
    TablePart& t = tp(w);
    // The totals compared here leave out margins and gaps, while the request itself includes them.
    if (w->core.width < t.cols->total || w->core.height < t.rows->total) resize_request(w);
    if (!t.computed) compute(w);
    layout(w);
}

void ChangeManaged(Widget w) {
    // Computed without looking at the computed flag, since the set of managed children has just
    // changed.
    compute(w);
    resize_request(w);
    layout(w);
    XmeNavigChangeManaged(w);
}

Boolean SetValues(Widget cur, Widget, Widget w, ArgList, Cardinal*) {
    TablePart& o = tp(cur);
    TablePart& t = tp(w);
    // Each conversion makes a new object, so differing pointers are enough to show that a layout
    // was set.
    bool new_layout = t.layout != o.layout;
    if (new_layout && o.layout) {
        // Two values before a lookup: the older one is folded first.
        TblLayout* newer = t.layout;
        t.layout = o.layout;
        // Both records point to the same layout table, so folding through w keeps the older
        // entries. If the older value places a and the newer one b, the table ends up with both
        // once the newer is folded by a later lookup.
        fold_layout(w);
        t.layout = newer;
    }
    // A change of defaultOptions alone needs no new arrangement, because it is read only when a
    // child is positioned.
    if (new_layout || t.internal_width != o.internal_width ||
        t.internal_height != o.internal_height || t.row_spacing != o.row_spacing ||
        t.col_spacing != o.col_spacing) {
        compute(w);
        resize_request(w);
        layout(w);
    }
    return False;
}

XtGeometryResult QueryGeometry(Widget w, XtWidgetGeometry* want, XtWidgetGeometry* reply) {
    if (!tp(w).computed) compute(w);
    reply->request_mode = CWWidth | CWHeight;
    reply->width = pref_width(w);
    reply->height = pref_height(w);
    // With a preferred size of 200 by 100, a proposal of 150 by 100, or one naming only a width,
    // gets Almost with the preferred size. Exactly 200 by 100 gets No, and 250 by 100 gets Yes.
    if ((want->request_mode & (CWWidth | CWHeight)) != (CWWidth | CWHeight) ||
        want->width < reply->width || want->height < reply->height)
        return XtGeometryAlmost;
    if (want->width == reply->width && want->height == reply->height) return XtGeometryNo;
    return XtGeometryYes;
}

XtGeometryResult GeometryManager(Widget child, XtWidgetGeometry* req, XtWidgetGeometry* reply) {
    check_parent(child, "TblGeometryManager");
    Widget w = XtParent(child);
    constexpr XtGeometryMask kSize = CWWidth | CWHeight | CWBorderWidth;
    if (!(req->request_mode & kSize)) return XtGeometryNo;
    // The table decides positions itself, so a request that mixes them or stacking with a size is
    // answered with the size part alone, which the child may then ask for.
    if (req->request_mode & (CWX | CWY | CWSibling | CWStackMode)) {
        reply->request_mode = req->request_mode & kSize;
        reply->width = req->width;
        reply->height = req->height;
        reply->border_width = req->border_width;
        return XtGeometryAlmost;
    }
    // A query must change nothing, so it is answered before the child's record is touched.
    if (req->request_mode & XtCWQueryOnly) return XtGeometryYes;
    Dimension ow = child->core.width, oh = child->core.height;
    Dimension nw = (req->request_mode & CWWidth) ? req->width : ow;
    Dimension nh = (req->request_mode & CWHeight) ? req->height : oh;
    bool took = nw != 0 && nh != 0;
    if (took) {
        // The asked size is in the record only while the axes are worked out, since compute()
        // falls back on it when the child's query reply names no size.
        child->core.width = nw;
        child->core.height = nh;
    }
    TablePart& t = tp(w);
    int tw = t.cols->total, th = t.rows->total;
    compute(w);
    if (t.cols->total != tw || t.rows->total != th) resize_request(w);
    // The old size returns before layout(), because configuring a child compares against its
    // recorded size; a record already holding the new one would hide the change from the window.
    child->core.width = ow;
    child->core.height = oh;
    if (took) {
        layout(w);
        // Done tells Xt that the child has already been configured here, possibly to a size other
        // than the one requested.
        return XtGeometryDone;
    }
    // Reached only when the resulting width or height is 0. The counter-offer is the current size:
    // a child 50 wide that asks for width 0 is offered 50.
    reply->request_mode = req->request_mode & CWBorderWidth;
    reply->border_width = req->border_width;
    if ((req->request_mode & CWWidth) && req->width != ow) {
        reply->request_mode |= CWWidth;
        reply->width = ow;
    }
    if ((req->request_mode & CWHeight) && req->height != oh) {
        reply->request_mode |= CWHeight;
        reply->height = oh;
    }
    return XtGeometryAlmost;
}

}  // namespace

// Entries marked as inherited are filled in from the bulletin board when the class is initialized,
// and ClassInitialize() supplies the actions left null here, so the record must stay writable. The
// last row holds the procedures that TblPositionChild() and TblFindChild() call.
TableClassRec tableClassRec = {
    {
        /* superclass */ (WidgetClass)&xmBulletinBoardClassRec,
        /* class_name */ (char*)"Table",
        /* widget_size */ sizeof(TableRec),
        /* class_initialize */ ClassInitialize,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ Initialize,
        /* initialize_hook */ nullptr,
        /* realize */ XtInheritRealize,
        /* actions */ nullptr,
        /* num_actions */ 0,
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ False,
        /* compress_exposure */ XtExposeCompressSeries,
        /* compress_enterleave */ False,
        /* visible_interest */ False,
        /* destroy */ Destroy,
        /* resize */ Resize,
        /* expose */ XmeRedisplayGadgets,
        /* set_values */ SetValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ nullptr,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ XtInheritTranslations,
        /* query_geometry */ QueryGeometry,
        /* display_accelerator */ nullptr,
        /* extension */ nullptr,
    },
    {GeometryManager, ChangeManaged, XtInheritInsertChild, XtInheritDeleteChild, nullptr},
    {nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {XtInheritTranslations, nullptr, 0, nullptr, 0, XmInheritParentProcess, nullptr},
    {False, nullptr, XmInheritFocusMovedProc, nullptr},
    {PositionChild, FindChild},
};

WidgetClass tableWidgetClass = (WidgetClass)&tableClassRec;

// The table is returned unmanaged, so the caller still has to manage it.
Widget TblCreateTable(Widget parent, const char* name, ArgList args, Cardinal count) {
    return XtCreateWidget(name, tableWidgetClass, parent, args, count);
}

// The check must precede the cast, as only a Table's class record is known to end with the table
// part.
static TableClassRec* table_class(Widget child, const char* op) {
    check_parent(child, op);
    return reinterpret_cast<TableClassRec*>(XtClass(XtParent(child)));
}

void TblPositionChild(Widget child, int col, int row, int hspan, int vspan, int options) {
    table_class(child, "TblPositionChild")->table_class.position_child(child, col, row, hspan,
                                                                       vspan, options);
}

Boolean TblFindChild(Widget child, int* col, int* row, int* hspan, int* vspan, int* options) {
    return table_class(child, "TblFindChild")->table_class.find_child(child, col, row, hspan,
                                                                      vspan, options);
}

// Like the two functions below, this reads the child's present place, changes part of it and
// stores the whole. A child without a place gets the preset values, here one cell and the default
// options. A child known only from the layout value gains an explicit placement, which later
// layout values no longer override.
void TblMoveChild(Widget child, int col, int row) {
    int h = 1, v = 1, o = -1;
    TblFindChild(child, nullptr, nullptr, &h, &v, &o);
    TblPositionChild(child, col, row, h, v, o);
}

// A child without a place goes to column 0, row 0.
void TblSpanChild(Widget child, int hspan, int vspan) {
    int c = 0, r = 0, o = -1;
    TblFindChild(child, &c, &r, nullptr, nullptr, &o);
    TblPositionChild(child, c, r, hspan, vspan, o);
}

// Passing -1 selects the table's default options, just as in PositionChild().
void TblOptionChild(Widget child, int options) {
    int c = 0, r = 0, h = 1, v = 1;
    TblFindChild(child, &c, &r, &h, &v, nullptr);
    TblPositionChild(child, c, r, h, v, options);
}

void TblPlaceChild(Widget child, int col, int row, int hspan, int vspan, int options) {
    TblPositionChild(child, col, row, hspan, vspan, options);
}
