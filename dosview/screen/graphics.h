// The graphics image of the DOS session. Not built yet: graphics.cc leaves
// the window blank at its graphics size, so no stale text stays on it.
#pragma once

#include <X11/Intrinsic.h>

void GX_init(unsigned char* base);
void BG_process(unsigned dirty);
void Scrn_put(Widget w, int x, int y, int width, int height);
void SetCGAColors(Widget w);
