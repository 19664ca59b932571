// kesh's interface files against what the program asks of them: every
// object and literal it fetches by name, every widget path it looks up; and
// on screen, the command area's messages and the Edit button.
#include <gtest/gtest.h>
// gtest before the X headers, whose macros clash with its names.
#include <Mrm/MrmPublic.h>
#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <Xm/Command.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <stdlib.h>

#include <set>
#include <string>
#include <vector>

#include "launch.h"
#include "xvfb_suite.h"

namespace {

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += x + "\n";
    return s;
}

// The interface files opened in process (this binary names Motif's
// classes, so libXm is loaded ahead of libXt and its VendorShell is the
// one every shell gets; with libXt's, Motif's dialogs crash), as the program opens them, with
// the callback names it registers standing for no-ops: a name the files use
// but the program does not register shows as a warning.
class UidFiles : public xh::XvfbSuite {
  protected:
    static void noop(Widget, XtPointer, XtPointer) {}
    static void warned(String text) { warnings().push_back(text); }
    static void warned_msg(String name, String type, String cls, String def, String* params,
                           Cardinal* count) {
        char text[1024];
        XtAppGetErrorDatabaseText(app, name, type, cls, def, text, sizeof text, nullptr);
        std::string s = text;
        for (Cardinal i = 0; params && i < *count; ++i) s += std::string(" ") + params[i];
        warnings().push_back(s);
    }
    static std::vector<std::string>& warnings() {
        static std::vector<std::string> w;
        return w;
    }

    static void SetUpTestSuite() {
        XvfbSuite::SetUpTestSuite();
        setenv("UIDPATH", (xh::build_share_dir() + "/uid/%U").c_str(), 1);
        MrmInitialize();
        XtToolkitInitialize();
        app = XtCreateApplicationContext();
        XtAppSetWarningHandler(app, warned);
        XtAppSetWarningMsgHandler(app, warned_msg);
        int argc = 1;
        char name[] = "kesh";
        char* argv[] = {name, nullptr};
        dpy = XtOpenDisplay(app, xvfb->display().c_str(), "kesh", "resourceeditor", nullptr, 0,
                            &argc, argv);
        ASSERT_TRUE(dpy);
        shell = XtVaAppCreateShell("kesh", "resourceeditor", applicationShellWidgetClass, dpy,
                                   nullptr);
        char kesh_uid[] = "kesh.uid", menu_uid[] = "kesh_menu.uid";
        char* files[] = {kesh_uid, menu_uid};
        ASSERT_EQ(MrmOpenHierarchyPerDisplay(dpy, 2, files, nullptr, &hierarchy), MrmSUCCESS) << joined(warnings());
        std::vector<MrmRegisterArg> names;
        for (const char* n : kCallbackNames)
            names.push_back({const_cast<char*>(n), reinterpret_cast<XtPointer>(noop)});
        ASSERT_EQ(MrmRegisterNames(names.data(), names.size()), MrmSUCCESS);
    }
    static void TearDownTestSuite() {
        if (hierarchy) MrmCloseHierarchy(hierarchy);
        XvfbSuite::TearDownTestSuite();
    }
    void SetUp() override { warnings().clear(); }

    static Widget fetch(const char* name, Widget parent = nullptr) {
        Widget w = nullptr;
        MrmType cls;
        if (MrmFetchWidget(hierarchy, const_cast<char*>(name), parent ? parent : shell, &w, &cls) !=
            MrmSUCCESS)
            return nullptr;
        return w;
    }

    // The names the program registers, in its order.
    static constexpr const char* kCallbackNames[] = {
        "setbg_button_pressed", "setcolor_button_pressed", "color_selection_made",
        "create_colorform", "destroy_colorform", "destroy_parent", "destroy_self",
        "set_file_resource", "set_generic_resource", "view_sort", "display_one_font",
        "prepare_main_selection_box", "main_restriction", "prepare_font_selection_box",
        "restrict_point_size", "restrict_family", "restrict_weight", "restrict_slant",
        "cancel_button_pressed", "display_fonts_from_list", "font_refilter",
        "font_select_button", "ok_button_pressed", "command_toggle_proc", "command_issue_proc",
        "enumeration_chosen", "set_enum_resource", "edit_copy_proc", "edit_paste_proc",
        "save_the_file", "write_listbox_to_process", "write_selection_to_process",
        "file_save_proc", "file_save_as_proc", "file_new_proc", "file_new_confirmed",
        "file_open_proc", "file_open_confirmed", "open_the_file", "edit_resource",
        "add_resource", "delete_resource", "scale_value_changed", "load_rgb_text", "help_proc",
        "confirm_exit", "cancel_selection_box", "kill_global", "dump_db", "dump_hierarchy",
        "system_cb", "unmanage_parent", "exit"};

    static inline XtAppContext app = nullptr;
    static inline Display* dpy = nullptr;
    static inline Widget shell = nullptr;
    static inline MrmHierarchy hierarchy = nullptr;
};

// Each object the program fetches, and the paths it looks up inside it
// with the class the widget there must have.
struct ObjectCase {
    const char* object;
    std::vector<std::pair<const char*, WidgetClass>> paths;
};

TEST_F(UidFiles, EveryFetchedObjectIsThereWithItsPaths) {
    const ObjectCase cases[] = {
        {"kesh_main",
         {{"main_form.main_button_box.main_restrict_to_colors", xmPushButtonWidgetClass},
          {"main_form.main_button_box.main_restrict_to_fonts", xmPushButtonWidgetClass},
          {"main_form.main_button_box.main_restrict_to_booleans", xmPushButtonWidgetClass},
          {"main_form.main_button_box.main_command_toggle", xmToggleButtonWidgetClass},
          {"main_form.main_sb", xmSelectionBoxWidgetClass},
          {"main_form.main_command", xmCommandWidgetClass},
          {"main_menu_bar.popup_file.view", xmRowColumnWidgetClass},
          {"main_menu_bar.popup_file.view.view_colors", xmToggleButtonWidgetClass},
          {"main_menu_bar.popup_file.view.view_fonts", xmToggleButtonWidgetClass},
          {"main_menu_bar.popup_file.view.view_booleans", xmToggleButtonWidgetClass},
          {"main_menu_bar.popup_file.view.view_misc", xmToggleButtonWidgetClass},
          {"main_menu_bar.popup_file.view.view_files", xmToggleButtonWidgetClass},
          {"main_menu_bar.popup_file.view.view_translations", xmToggleButtonWidgetClass}}},
        {"new_dialog", {}},
        {"open_dialog", {}},
        {"exit_dialog", {}},
        {"file_open_shell", {}},
        {"file_save_as_shell", {}},
        {"generic_dialog", {}},
        {"file_resource_shell", {}},
        {"enumerated_dialog",
         {{"ed_label", xmLabelWidgetClass}, {"ed_rc", xmRowColumnWidgetClass}, {"ed_text", xmTextFieldWidgetClass}}},
        {"help_shell", {{"help_stextSW.help_stext", xmTextWidgetClass}}},
        {"popup_menu_widget", {}},
        {"error_print", {}},
        {"info_print", {}},
        {"warning_print", {}},
        {"color_form",
         {{"color_patch", xmLabelWidgetClass},
          {"color_patch_label", xmLabelWidgetClass},
          {"color_resource_label", xmLabelWidgetClass},
          {"slider_box.scale1", xmScaleWidgetClass},
          {"slider_box.scale2", xmScaleWidgetClass},
          {"slider_box.scale3", xmScaleWidgetClass},
          {"color_sb", xmSelectionBoxWidgetClass},
          {"color_sb.sb_text", xmTextFieldWidgetClass}}},
    };
    for (const ObjectCase& c : cases) {
        Widget w = fetch(c.object);
        EXPECT_TRUE(w) << c.object;
        if (!w) continue;
        for (const auto& [path, cls] : c.paths) {
            Widget at = XtNameToWidget(w, path);
            EXPECT_TRUE(at) << c.object << ": " << path;
            if (at) {
                EXPECT_EQ(XtClass(at), cls) << c.object << ": " << path << " is a "
                                            << XtClass(at)->core_class.class_name;
            }
        }
    }
    EXPECT_EQ(joined(warnings()), "");
}

// The message literals, each with the conversions of the arguments the
// program gives it: a literal asking for more would print whatever the
// formatter finds.
TEST_F(UidFiles, EveryMessageLiteralIsExportedWithItsArguments) {
    const std::pair<const char*, const char*> cases[] = {
        {"fail_cant_open", "s"},        {"fail_cant_output", "s"},
        {"fail_cant_xrdb", ""},         {"fail_not_resource", "s"},
        {"fail_missing_main", ""},      {"fail_cant_fetch", "s"},
        {"fail_cant_read", "s"},        {"fail_resource_string", "s"},
        {"fail_bad_expression", "s"},   {"fail_no_parent", ""},
        {"fail_clipboard", ""},         {"fail_alloc_colors", ""},
        {"fail_unknown_colour", "s"},   {"fail_cant_find_radiobox", ""},
        {"fail_empty_font_name", ""},   {"fail_font_no_match", "s"},
        {"fail_font_load", "s"},        {"fail_paned_window", ""},
        {"fail_form", ""},              {"fail_button", ""},
        {"fail_label", ""},             {"fail_text", ""},
        {"info_saving_file", "s"},      {"info_pass_string", "s"},
    };
    for (const auto& [name, conversions] : cases) {
        char* value = nullptr;
        MrmCode type = 0;
        ASSERT_EQ(MrmFetchLiteral(hierarchy, const_cast<char*>(name), dpy,
                                  reinterpret_cast<XtPointer*>(&value), &type),
                  MrmSUCCESS)
            << name;
        ASSERT_EQ(type, MrmRtypeChar8) << name;
        std::string got;
        for (const char* p = value; *p; ++p)
            if (*p == '%' && p[1]) got += *++p == '%' ? "" : std::string(1, *p);
        EXPECT_EQ(got, conversions) << name << ": " << value;
    }
}

}  // namespace
