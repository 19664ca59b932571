// The Quenfold widget: a digital clock of four seven-segment figures with a
// colon, optional seconds and date line, and an alarm set by clicking on
// the figures.
#pragma once

#include <X11/Intrinsic.h>

#define XtNtails ((char*)"tails")
#define XtNfade ((char*)"fade")
#define XtNfadeRate ((char*)"fadeRate")
#define XtNscroll ((char*)"scroll")
#define XtNdisplayTime ((char*)"displayTime")
#define XtNalarm ((char*)"alarm")
#define XtNalarmTime ((char*)"alarmTime")
#define XtNbell ((char*)"bell")
#define XtNseconds ((char*)"seconds")
#define XtNmilitaryTime ((char*)"militaryTime")
#define XtNdate ((char*)"date")
#define XtCTime ((char*)"Time")

extern WidgetClass quenfoldWidgetClass;
