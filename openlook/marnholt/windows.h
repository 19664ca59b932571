// The administration windows over the widget-set layer.
#pragma once
#include <X11/Intrinsic.h>

#include <string>

#include "listfile.h"
#include "olit.h"
#include "pfsl.h"

namespace marnholt {

struct AdminWindow {
    ListKind kind;
    std::string path;
    ListState st;
    Pfsl list;
    OlPopupWindow* popup = nullptr;
    OlScrollingList* slist = nullptr;
    Widget footer = nullptr;
    std::string footer_text = " ";  // what the footer shows
    Widget fields[3] = {};
    int nfields = 0;
    Widget insert = nullptr, del = nullptr, apply_edit = nullptr;
    Widget before = nullptr, after = nullptr;
    OlNotice* notice = nullptr;
    bool counted = false;
};

// Builds, loads and pops up one window under its own application shell.
AdminWindow* build_window(Widget base, ListKind kind, const std::string& path,
                          const std::string& help_file);
// The window's actions, as its buttons run them.
void do_insert(AdminWindow* w, Where where);
void do_delete(AdminWindow* w);
void do_apply_edit(AdminWindow* w);
void do_apply(AdminWindow* w);
void do_reset(AdminWindow* w);
// How the program ends; tests replace it.
extern void (*end_program)(int status);
extern const char* program_name;
int window_count();

}  // namespace marnholt
