/*
 * Decides the menu's entries, names and position, the warning's text and whether a zoom is
 * allowed, from plain arguments with no X calls or shared state. init_zoomable combines
 * display_is_local with the zoom table, while the menu and the dialogs use the rest.
 */
#include "menu_model.h"

#include "adapters.h"

std::vector<MenuItem> menu_items(bool zoomed, bool focused, bool refreshbutton, bool dos_colormap) {
    std::vector<MenuItem> items;
    if (zoomed) return {MI_UNZOOM, MI_QUIT};
    items.push_back(MI_ZOOM);
    items.push_back(focused ? MI_UNFOCUS : MI_FOCUS);
    if (refreshbutton) items.push_back(MI_REFRESH);
    items.push_back(dos_colormap ? MI_XCOLORS : MI_DOSCOLORS);
    items.push_back(MI_QUIT);
    return items;
}

// The names stand in the order of the MenuItem enumerators, so the two must change together.
const char* menu_item_name(MenuItem item) {
    static const char* const kNames[] = {"zoom", "unzoom", "focus", "unfocus", "refresh", "X colors", "DOS colors", "quit"};
    return kNames[item];
}

void menu_position(int root_x, int root_y, int* x, int* y) {
    *x = root_x > 40 ? root_x - 40 : root_x;
    *y = (root_y > 40 ? root_y - 40 : root_y) + 25;
}

std::string warning_text(const char* const* lines) {
    std::string s;
    for (; lines && *lines; lines++) {
        s += *lines;
        s += '\n';
    }
    // The limit counts line feeds too, so a cut text may lose its last one.
    if (s.size() > 255) s.resize(255);
    return s;
}

bool display_is_local(const std::string& display, const std::string& node, std::string* host) {
    size_t colon = display.find(':');
    // Each branch sets host, which the caller traces even when the answer is no.
    if (display.compare(0, 5, "unix:") == 0 || colon == 0) *host = node;
    else *host = display.substr(0, colon);
    return *host == node;
}

int zoom_table_row(int adapter) {
    switch (adapter) {
    case ADAPTER_MONO: return 0;
    case ADAPTER_HERC: return 1;
    case ADAPTER_CGA: return 2;
    case ADAPTER_EGA: return 3;
    case ADAPTER_VGA: return 4;
    default: return -1;
    }
}

int zoom_allowed(int adapter, int disptype) {
    // Rows by session adapter, columns by console type.
    static const int kTable[5][5] = {
        {1, 1, 1, 1, 1},  // mono
        {0, 1, 0, 0, 0},  // herc
        {0, 0, 1, 1, 1},  // cga
        {0, 0, 0, 1, 1},  // ega
        {0, 0, 0, 0, 1},  // vga
    };
    int row = zoom_table_row(adapter);
    // The -1 is nonzero, so a caller testing for truth must check the ranges first.
    if (row < 0 || disptype < 1 || disptype > 5) return -1;
    return kTable[row][disptype - 1];
}
