// The resource list of the active widget: one row per resource of its
// class, each with an editor chosen by the resource's type.
#pragma once

#include <Xm/Xm.h>

#include <string>
#include <vector>

#include "restypes.h"

namespace tv {

constexpr size_t kMaxResources = 100;

struct ValueText {
    std::string text;
    long number = 0;
};

// A value and who made it: values read from the widget may be its own
// storage and are never freed here; values the editor made are.
struct Value {
    XtArgVal v = 0;
    bool owned = false;
    long count = 0;  // items, for an XmStringTable
};

struct ResourceEntry {
    std::string name, type, defining_class;
    size_t size = 0;
    Value value, saved;
    Pixel row_colour = 0;
    Widget editor = nullptr;
    TypeGroup group = kReadOnly;
    bool editable = false;
    bool has_value_text = false;
    ValueText value_text;
};

struct ResourceList {
    std::vector<ResourceEntry> e;  // at most kMaxResources
    std::string class_name;
    Widget region = nullptr;
    Widget active_label = nullptr;
    std::vector<Widget> hierarchy;
    // Replaced values the editor made. The widget may still point at one
    // until its next set-values or its destruction, so they are freed only
    // when the list goes.
    struct Retired {
        Value value;
        TypeGroup group;
        bool table;
    };
    std::vector<Retired> retired;
};

// Builds the list and the editors for `w` (the active widget).
ResourceList* build_list(Widget w);
// Destroys the list's widgets; with `free_values` also the values it made.
void destroy_list(ResourceList* l, bool free_values);

// Shows `v` in resource i's editor and makes it the value and the saved value.
void set_editor(ResourceList* l, size_t i, const Value& v);
void apply_changes(Widget, XtPointer, XtPointer);
void cancel_changes(Widget, XtPointer, XtPointer);

// Sets resource i's pixel from the colour dialog, with its value text.
void set_pixel(ResourceList* l, size_t i, Pixel p, const std::string& name);

// The compound strings of `text` (see split_compound_text), in an XtMalloc'd
// array the caller owns with the strings in it; null for none.
XmString* parse_compound_text(const std::string& text, int* count);
void free_table(XmString* t, long count);

}  // namespace tv
