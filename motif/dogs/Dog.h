// Dog: a Motif primitive showing a dog that wags its tail on a timer and
// barks when activated.
#pragma once

#include <Xm/Xm.h>

#define DogNwagTime "wagTime"
#define DogCWagTime "WagTime"
#define DogNbarkTime "barkTime"
#define DogCBarkTime "BarkTime"
#define DogNbarkCallback "barkCallback"

extern WidgetClass dogWidgetClass;

// The creation procedure the UIL run time knows as DogCreate.
Widget DogCreate(Widget parent, String name, ArgList args, Cardinal count);
