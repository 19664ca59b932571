// Square: a bulletin board whose children can be kept square.
#pragma once

#include <Xm/Xm.h>

#define SquareNmajorDimension "majorDimension"
#define SquareCMajorDimension "MajorDimension"
#define SquareNmakeSquare "makeSquare"
#define SquareCMakeSquare "MakeSquare"

extern WidgetClass squareWidgetClass;

Widget SquareCreate(Widget parent, String name, ArgList args, Cardinal count);
