#include "registry.h"

#include <cstdio>

namespace tv {

// The registry holds no handles yet, so the search for "DEFAULT" ends every
// sequence here.
void registry_callback(Widget, XtPointer client_data, XtPointer) {
    const char* name = static_cast<const char*>(client_data);
    printf("callback activated, client data = %s\n", name);
    printf("in process sequence = %s\n", name);
    fflush(stdout);
}

}  // namespace tv
