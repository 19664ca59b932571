// The graphics image of the DOS session on its window: CGA-class and
// Hercules graphics drawn tile by tile (the tiles and conversion are
// gx_image's).
#pragma once

#include <X11/Intrinsic.h>

void GX_init(unsigned char* base);
void BG_process(unsigned dirty);
void Scrn_put(Widget w, int x, int y, int width, int height);
void SetCGAColors(Widget w);
void choose_cga_colors(Widget w);
