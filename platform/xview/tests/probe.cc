// Starts the layer with its command line and tells what it made of it.
#include <cstdio>

#include "xview.h"

int main(int argc, char** argv) {
    xv_init(&argc, argv);
    Frame f = xv_frame_create(FRAME_BASE, nullptr);
    printf("display %s\n", xv_display_name(nullptr));
    printf("size %dx%d\n", xv_get_width(f), xv_get_height(f));
    printf("left");
    for (int i = 1; i < argc; i++) printf(" %s", argv[i]);
    printf("\n");
    return 0;
}
