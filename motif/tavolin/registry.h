// The action registry's callback, attached to callbacks switched on in the
// resource editor.
#pragma once

#include <Xm/Xm.h>

namespace tv {

// client_data: the callback resource's name.
void registry_callback(Widget w, XtPointer client_data, XtPointer call_data);

}  // namespace tv
