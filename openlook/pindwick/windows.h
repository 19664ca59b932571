// The help and properties windows, one set per screen, over the toolkit
// layer; the command procedures the stream calls.
#pragma once

#include "protocol.h"

// Makes the per-screen records and registers SHOWHELP and SHOWPROPS.
void windows_init(Parser* parser);
