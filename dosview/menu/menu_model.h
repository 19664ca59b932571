// What the DOS menu holds and where it goes, decided apart from X: its
// items for a state, its place at the pointer, the warning text, and the
// zoom permission.
#pragma once

#include <string>
#include <vector>

enum MenuItem { MI_ZOOM, MI_UNZOOM, MI_FOCUS, MI_UNFOCUS, MI_REFRESH, MI_XCOLORS, MI_DOSCOLORS, MI_QUIT };

// The push buttons after the label and the separator, in order.
std::vector<MenuItem> menu_items(bool zoomed, bool focused, bool refreshbutton, bool dos_colormap);
const char* menu_item_name(MenuItem item);

// The menu's place for the pointer at root (x, y).
void menu_position(int root_x, int root_y, int* x, int* y);

// The dialog's text: each line followed by a line feed, cut at 255
// characters.
std::string warning_text(const char* const* lines);

// Whether the display named `display` is on the node `node`: "unix:..."
// and ":N" are local; otherwise the text before the first ":" (all of it
// without one) must be the node name.
bool display_is_local(const std::string& display, const std::string& node, std::string* host);

// The zoom permission for a session adapter (1-5) on a console display
// type (1 MONO, 2 HERCULES, 3 CGA, 4 EGA, 5 VGA); -1 when either is out of
// range.
int zoom_allowed(int adapter, int disptype);
// The table's row (0-4) for a session adapter, -1 outside it.
int zoom_table_row(int adapter);
