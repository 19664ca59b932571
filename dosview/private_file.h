// The files valo writes in a shared directory (the trace log, the message
// copy in /tmp) are opened one way, so that a name planted by someone else
// is never written through.
#pragma once

#include <cstdio>

// Opens `path` for appending. The file must end up a regular file of the
// effective user's, reached without following a link; a directory or a
// link at the path is refused. With `fresh`, a file already there is
// removed first (only when it is ours or open to anyone; otherwise refused)
// and a new one made, mode 0600. Null when refused or on failure.
FILE* open_private_file(const char* path, bool fresh);
