// Until the settings and message part is linked: the session keeps the
// default code page and no tables are loaded.
#include "parts.h"

void init_code_page() {}
