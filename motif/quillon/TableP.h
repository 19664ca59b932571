// The Table widget's class and instance records.
#pragma once

#include <Xm/BulletinBP.h>

#include <vector>

#include "Table.h"
#include "table_layout.h"

using TblPositionProc = void (*)(Widget, int, int, int, int, int);
using TblFindProc = Boolean (*)(Widget, int*, int*, int*, int*, int*);

struct TableClassPart {
    TblPositionProc position_child;
    TblFindProc find_child;
};

struct TableClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    XmBulletinBoardClassPart bulletin_board_class;
    TableClassPart table_class;
};

extern TableClassRec tableClassRec;

// A layout table as the converter makes it; the widget that receives one
// owns it.
struct TblLayout {
    std::vector<tbl::Location> entries;
};

struct TblPlacement {
    Widget child;
    tbl::Location loc;
};

// Xt allocates the record with malloc, so C++ members live behind pointers
// made in initialize and freed in destroy.
struct TablePart {
    Dimension internal_width, internal_height;
    Dimension row_spacing, col_spacing;
    int default_options;
    TblLayout* layout;                   // pending value of the resource
    TblLayout* table;                    // name-keyed locations
    std::vector<TblPlacement>* placed;   // explicit placements
    Boolean computed;
    tbl::Axis* rows;
    tbl::Axis* cols;
};

struct TableRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    XmBulletinBoardPart bulletin_board;
    TablePart table;
};

using TableWidget = TableRec*;
