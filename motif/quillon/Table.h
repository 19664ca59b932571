// Table: a Motif geometry manager placing its children in a grid of cells
// by a layout string or by calls at run time.
#pragma once

#include <X11/Intrinsic.h>

#define XtNlayout "layout"
#define XtCLayout "Layout"
#define XtNdefaultOptions "defaultOptions"
#define XtCOptions "Options"
#define XtROptions "Options"
#ifndef XtNinternalWidth
#define XtNinternalWidth "internalWidth"
#define XtNinternalHeight "internalHeight"
#endif
#define XtNcolumnSpacing "columnSpacing"
#define XtNrowSpacing "rowSpacing"

extern WidgetClass tableWidgetClass;

Widget TblCreateTable(Widget parent, const char* name, ArgList args, Cardinal count);
// Options -1 stand for the table's default options.
void TblPositionChild(Widget child, int col, int row, int hspan, int vspan, int options);
// Any output may be null.
Boolean TblFindChild(Widget child, int* col, int* row, int* hspan, int* vspan, int* options);
void TblMoveChild(Widget child, int col, int row);
void TblSpanChild(Widget child, int hspan, int vspan);
void TblOptionChild(Widget child, int options);
void TblPlaceChild(Widget child, int col, int row, int hspan, int vspan, int options);
