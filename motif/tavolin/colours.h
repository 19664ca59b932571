// The colours of the program: the class colours, the colour list read from
// the colour-name database and the "List O' Colors" dialog.
#pragma once

#include <Xm/Xm.h>

#include <string>
#include <vector>

namespace tv {

struct ColourEntry {
    std::string name;
    Pixel pixel;
};
extern std::vector<ColourEntry> colour_list;

// Where the colour-name database is looked for, in order.
extern const char* const kRgbPaths[];

void alloc_class_colours();
void build_colour_list();
void build_colour_dialog();
// The first entry with pixel `p`, or null.
const ColourEntry* colour_by_pixel(Pixel p);
// The name for a pixel editor: the first entry's, else "<No Color Name>".
std::string colour_name(Pixel p);

// Opens the dialog for resource `index` of the current list.
void open_colour_dialog(size_t index);
void hide_colour_dialog();

}  // namespace tv
