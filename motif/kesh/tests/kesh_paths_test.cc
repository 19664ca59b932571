// kesh's interface files against what the program asks of them: every
// object and literal it fetches by name, every widget path it looks up. And
// on screen, as a user meets them: the command area's messages, the Edit
// button on each type of line, the colour form's typed names, a busy
// clipboard, New and Open.
#include <gtest/gtest.h>
// gtest before the X headers, whose macros clash with its names.
#include <Mrm/MrmPublic.h>
#include <X11/IntrinsicP.h>
#include <Xm/Command.h>
#include <Xm/CutPaste.h>
#include <Xm/Label.h>
#include <Xm/PanedW.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kesh_driver.h"
#include "launch.h"
#include "textread.h"
#include "xmotif.h"
#include "xvfb_suite.h"

namespace {

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += x + "\n";
    return s;
}

// The interface files opened in process as the program opens them, with
// the callback names it registers standing for no-ops: a name the files use
// but the program does not register shows as a warning. This binary names
// Motif's classes, so libXm is loaded ahead of libXt and its VendorShell is
// the one every shell gets; with libXt's, Motif's dialogs crash.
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
        shell =
            XtVaAppCreateShell("kesh", "resourceeditor", applicationShellWidgetClass, dpy, nullptr);
        char kesh_uid[] = "kesh.uid", menu_uid[] = "kesh_menu.uid";
        char* files[] = {kesh_uid, menu_uid};
        ASSERT_EQ(MrmOpenHierarchyPerDisplay(dpy, 2, files, nullptr, &hierarchy), MrmSUCCESS)
            << joined(warnings());
        std::vector<MrmRegisterArg> names;
        for (const char* n : kCallbackNames)
            names.push_back({const_cast<char*>(n), reinterpret_cast<XtPointer>(noop)});
        // Where the program places its next colour form or font dialog.
        for (const char* n : {"stagger_x", "stagger_y"}) names.push_back({const_cast<char*>(n), nullptr});
        ASSERT_EQ(MrmRegisterNames(names.data(), names.size()), MrmSUCCESS);
    }
    static void TearDownTestSuite() {
        if (hierarchy) MrmCloseHierarchy(hierarchy);
        XvfbSuite::TearDownTestSuite();
    }
    void SetUp() override { warnings().clear(); }

    // Under the application shell, as the program fetches them.
    static Widget fetch(const char* name) {
        Widget w = nullptr;
        MrmType cls;
        if (MrmFetchWidget(hierarchy, const_cast<char*>(name), shell, &w, &cls) != MrmSUCCESS)
            return nullptr;
        return w;
    }

    // The names the program registers, in its order.
    static constexpr const char* kCallbackNames[] = {"setbg_button_pressed",
                                                     "setcolor_button_pressed",
                                                     "color_selection_made",
                                                     "create_colorform",
                                                     "destroy_colorform",
                                                     "destroy_parent",
                                                     "destroy_self",
                                                     "set_file_resource",
                                                     "set_generic_resource",
                                                     "view_sort",
                                                     "display_one_font",
                                                     "prepare_main_selection_box",
                                                     "main_restriction",
                                                     "prepare_font_selection_box",
                                                     "restrict_point_size",
                                                     "restrict_family",
                                                     "restrict_weight",
                                                     "restrict_slant",
                                                     "cancel_button_pressed",
                                                     "display_fonts_from_list",
                                                     "font_refilter",
                                                     "font_select_button",
                                                     "ok_button_pressed",
                                                     "command_toggle_proc",
                                                     "command_issue_proc",
                                                     "enumeration_chosen",
                                                     "set_enum_resource",
                                                     "edit_copy_proc",
                                                     "edit_paste_proc",
                                                     "save_the_file",
                                                     "write_listbox_to_process",
                                                     "write_selection_to_process",
                                                     "file_save_proc",
                                                     "file_save_as_proc",
                                                     "file_new_proc",
                                                     "file_new_confirmed",
                                                     "file_open_proc",
                                                     "file_open_confirmed",
                                                     "open_the_file",
                                                     "edit_resource",
                                                     "add_resource",
                                                     "delete_resource",
                                                     "scale_value_changed",
                                                     "load_rgb_text",
                                                     "help_proc",
                                                     "confirm_exit",
                                                     "cancel_selection_box",
                                                     "kill_global",
                                                     "dump_db",
                                                     "dump_hierarchy",
                                                     "system_cb",
                                                     "unmanage_parent",
                                                     "exit"};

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
         {{"ed_label", xmLabelWidgetClass},
          {"ed_rc", xmRowColumnWidgetClass},
          {"ed_text", xmTextFieldWidgetClass}}},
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
        {"font_dialog",
         {{"font_selection_box", xmSelectionBoxWidgetClass},
          {"font_spec_mask", xmTextFieldWidgetClass},
          {"font_toggle_box", xmRowColumnWidgetClass},
          {"font_toggle_box.ft2.font_rb2", xmRowColumnWidgetClass},
          {"font_toggle_box.ft3.font_rb3", xmRowColumnWidgetClass},
          {"font_toggle_box.ft4.font_rb4", xmRowColumnWidgetClass},
          {"font_toggle_box.ft7.font_rb7", xmRowColumnWidgetClass}}},
        {"one_font_shell", {{"one_font_stextSW.one_font_stext", xmTextWidgetClass}}},
        {"multiple_fonts_shell", {{"mf_sw.ClipWindow.mf_paned_window", xmPanedWindowWidgetClass}}},
        {"form_template", {}}, {"button_template", {}}, {"name_template", {}}, {"text_template", {}},
    };
    for (const ObjectCase& c : cases) {
        Widget w = fetch(c.object);
        EXPECT_TRUE(w) << c.object;
        if (!w) continue;
        for (const auto& [path, cls] : c.paths) {
            Widget at = XtNameToWidget(w, path);
            EXPECT_TRUE(at) << c.object << ": " << path;
            if (at) {
                EXPECT_EQ(XtClass(at), cls)
                    << c.object << ": " << path << " is a " << XtClass(at)->core_class.class_name;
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
        {"fail_cant_open", "s"},
        {"fail_cant_output", "s"},
        {"fail_cant_xrdb", ""},
        {"fail_not_resource", "s"},
        {"fail_missing_main", ""},
        {"fail_cant_fetch", "s"},
        {"fail_cant_read", "s"},
        {"fail_resource_string", "s"},
        {"fail_bad_expression", "s"},
        {"fail_no_parent", ""},
        {"fail_resource_type", "s"},
        {"fail_clipboard", ""},
        {"fail_alloc_colors", ""},
        {"fail_unknown_colour", "s"},
        {"fail_cant_find_radiobox", ""},
        {"fail_empty_font_name", ""},
        {"fail_font_no_match", "s"},
        {"fail_font_load", "s"},
        {"fail_paned_window", ""},
        {"fail_form", ""},
        {"fail_button", ""},
        {"fail_label", ""},
        {"fail_text", ""},
        {"info_saving_file", "s"},
        {"info_pass_string", "s"},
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
        XtFree(value);
    }
}

}  // namespace

namespace {

// Every widget draws in "fixed", so what a user sees can be read back.
// Text cursors would hide the letters they stand on.
const std::vector<std::string> kFixedFont = {"-xrm", "*fontList: fixed", "-xrm",
                                             "*cursorPositionVisible: false"};

class KeshScreen : public xh::XvfbSuite {
  protected:
    void SetUp() override { xh::tolerate_vanished_windows(); }
    // The server a test's kesh runs on: the suite's, or one of its own.
    xh::Xvfb* display() { return own_ ? own_ : xvfb; }
    void use(xh::Xvfb* own) {
        own_ = own;
        font_.reset();
    }

    // Starts kesh on `text` with `args` before the file name.
    bool start(keshx::Kesh& k, const std::string& text, std::vector<std::string> args = {}) {
        args.insert(args.begin(), kFixedFont.begin(), kFixedFont.end());
        args.push_back("in.res");
        return k.start(args, text) && k.main_window();
    }
    // The lines a window shows inside its border, from `left` on.
    std::vector<std::string> lines(Window w, int left = 4) {
        if (!font_) font_ = std::make_unique<xh::CellFont>(display()->dpy(), "fixed");
        xh::Image img = xh::grab(display()->dpy(), w);
        if (img.width < 8 || img.height < 8) return {};
        return xh::read_text_lines(img, *font_, left, 4, img.width - left - 4, img.height - 8);
    }
    std::string text(Window w, int left = 4) {
        std::string s;
        for (const std::string& l : lines(w, left)) s += (s.empty() ? "" : "\n") + l;
        return s;
    }
    // Waits until the window at `path` shows `want` as its last line.
    bool last_line_is(keshx::Kesh& k, const std::string& path, const std::string& want) {
        std::string got;
        bool ok = xh::eventually(5000, [&] {
            std::vector<std::string> l = lines(k.widget(path, 0));
            got = l.empty() ? "" : l.back();
            return got == want;
        });
        if (!ok) ADD_FAILURE() << path << " shows " << got << ", not " << want;
        return ok;
    }
    // Waits until the window at `path` shows a text beginning with `want`;
    // with `skip`, the text may start anywhere up to that far from the left
    // (right of a message box's symbol).
    bool shows_text(keshx::Kesh& k, const std::string& path, const std::string& want,
                    int skip = 0) {
        std::string got;
        bool ok = xh::eventually(5000, [&] {
            Window w = k.widget(path, 0);
            for (int left = 4; w && left <= 4 + skip; ++left)
                if (!(got = text(w, left)).empty()) break;
            return w && got.compare(0, want.size(), want) == 0;
        });
        if (!ok) ADD_FAILURE() << path << " shows\n" << got;
        return ok;
    }
    // A message box's text, right of its symbol.
    bool says(keshx::Kesh& k, const std::string& box, const std::string& want) {
        return shows_text(k, box + "_popup." + box, want, 60);
    }
    // Replaces the text of the field at `path`, then presses Return there
    // unless told not to.
    bool retype(keshx::Kesh& k, xh::Input& in, const std::string& path, const std::string& text,
                bool enter = true) {
        Window f = k.widget(path);
        if (!f) return false;
        k.click(in, f);
        in.chord("ctrl+slash");
        in.type(text);
        if (enter) in.chord("Return");
        in.sync();
        return true;
    }
    // Selects the list's row and sees its `line` in the selection. With no
    // window manager, the first click into the main window after a dialog
    // has gone only gives it back its focus.
    bool pick(keshx::Kesh& k, xh::Input& in, int row, const std::string& line) {
        for (int tries = 0; tries < 2; ++tries) {
            if (!k.select(in, row)) return false;
            if (xh::eventually(tries ? 5000 : 1000,
                               [&] { return text(k.widget("main_sb.Text")) == line; }))
                return true;
        }
        ADD_FAILURE() << "row " << row << " not selected";
        return false;
    }
    // The selection box's buttons (Edit, Add, Delete, Help) are gadgets,
    // with no windows of their own: its bottom row, spread evenly, each
    // button's middle 41 pixels in from its end of the row.
    enum Button { EDIT, ADD, DELETE };
    bool click_button(keshx::Kesh& k, xh::Input& in, Button b) {
        Window sb = k.widget("main_form.main_sb");
        if (!sb) return false;
        xh::Geometry g = xh::root_geometry(display()->dpy(), sb);
        in.click_at(sb, 41 + b * (g.width - 82) / 3, g.height - 30);
        in.sync();
        return true;
    }
    bool click_edit(keshx::Kesh& k, xh::Input& in) { return click_button(k, in, EDIT); }

  private:
    xh::Xvfb* own_ = nullptr;
    std::unique_ptr<xh::CellFont> font_;
};

// What the command area answers, in its history as the user sees it: an
// error shows as the history's last line, a good command is the last line
// itself.
TEST_F(KeshScreen, CommandAreaShowsItsErrors) {
    keshx::Kesh k(xvfb);
    ASSERT_TRUE(start(k, keshx::kFixture));
    xh::Input in(xvfb->display());
    const std::pair<const char*, const char*> cases[] = {
        {"FOO", "Unrecognized command!"}, {"SORT", "Error!"},
        {"SORT BY R", "Error!"},          {"SORT BY NAME A", "Error!"},
        {"SORT RES A", "SORT RES A"},     {"sort by val d", "sort by val d"},
        {"SAVE FOO", "SAVE FOO"},         {"XYZZY", "Unrecognized command!"},
    };
    for (const auto& [command, last] : cases) {
        ASSERT_TRUE(k.command(in, command));
        EXPECT_TRUE(last_line_is(k, "main_command.ItemsListSW.ItemsList", last)) << command;
    }
    EXPECT_TRUE(k.app.running());
}

// HELP with a topic: the version in the information box, any other topic
// in the help window, in upper case.
TEST_F(KeshScreen, HelpCommandShowsTheVersionOrTheTopic) {
    keshx::Kesh k(xvfb);
    ASSERT_TRUE(start(k, keshx::kFixture));
    xh::Input in(xvfb->display());
    ASSERT_TRUE(k.command(in, "HELP colours"));
    EXPECT_TRUE(shows_text(k, "help_stextSW.help_stext", "Help on...\nCOLOURS"));
    Window close = k.widget("help_shell.help_close");
    ASSERT_TRUE(close);
    k.click(in, close);
    EXPECT_TRUE(xh::eventually(5000, [&] { return k.widget("help_stextSW.help_stext", 0) == 0; }));
    ASSERT_TRUE(k.command(in, "HELP"));
    EXPECT_TRUE(shows_text(k, "help_stextSW.help_stext", "Help on...\nMain"));
    ASSERT_TRUE(k.command(in, "HELP Version"));
    EXPECT_TRUE(says(k, "info_print", "KESH Demo (August 15, 1989)\nX Protocol Version 11 rev 0."));
}

// One line of each type, the file line past the 500th line of the file.
std::string edit_fixture() {
    std::string text =
        "*visualBell: Yes\n*shadowType: SHADOW_OUT\n*borderWidth: 7\n*title: hello\n";
    for (int i = 0; i < 600; ++i) text += "! filler\n";
    return text + "*iconPath: /usr/share/a.xbm\n";
}

// Edit, clicked with a line selected, opens what the line's type asks for.
TEST_F(KeshScreen, EditButtonOpensTheDialogOfTheLinesType) {
    keshx::Kesh k(xvfb);
    ASSERT_TRUE(start(k, edit_fixture()));
    xh::Input in(xvfb->display());
    std::string shown =
        "*visualBell: Yes\n*shadowType: SHADOW_OUT\n*borderWidth: 7\n*title: hello\n"
        "*iconPath: /usr/share/a.xbm\n";
    auto edit = [&](int row) {
        std::string line = shown;
        for (int i = 0; i < row; ++i) line.erase(0, line.find('\n') + 1);
        line.resize(line.find('\n'));
        return pick(k, in, row, line) && click_edit(k, in);
    };
    auto becomes = [&](const std::string& from, const std::string& to) {
        shown.replace(shown.find(from), from.size(), to);
        return k.shows(in, shown);
    };

    // A Boolean flips in place, and back.
    ASSERT_TRUE(edit(0));
    EXPECT_TRUE(becomes("Yes", "No"));
    ASSERT_TRUE(edit(0));
    EXPECT_TRUE(becomes("No", "Yes"));

    // A list of values: one toggle each, the current one set.
    ASSERT_TRUE(edit(1));
    Window rc = k.widget("enumerated_dialog.ed_rc");
    ASSERT_TRUE(rc);
    EXPECT_TRUE(shows_text(k, "enumerated_dialog.ed_text", "SHADOW_OUT"));
    xh::Geometry g = xh::root_geometry(xvfb->dpy(), rc);
    in.click_at(rc, 12, g.height * 5 / 8);  // the third of four
    in.sync();
    EXPECT_TRUE(shows_text(k, "enumerated_dialog.ed_text", "SHADOW_ETCHED_IN"));
    Window ok = k.widget("enumerated_dialog.ed_ok");
    ASSERT_TRUE(ok);
    k.click(in, ok);
    EXPECT_TRUE(becomes("SHADOW_OUT", "SHADOW_ETCHED_IN"));

    // A range: a scale from its low to its high end; a page up is a tenth.
    ASSERT_TRUE(edit(2));
    Window bar = k.widget("ed_rc.0-2000.Scrollbar");
    ASSERT_TRUE(bar);
    g = xh::root_geometry(xvfb->dpy(), bar);
    in.click_at(bar, g.width - 4, g.height / 2);
    in.sync();
    EXPECT_TRUE(shows_text(k, "enumerated_dialog.ed_text", "207"));
    ok = k.widget("enumerated_dialog.ed_ok");
    ASSERT_TRUE(ok);
    k.click(in, ok);
    EXPECT_TRUE(becomes("*borderWidth: 7", "*borderWidth: 207"));

    // Anything else: the generic dialog, with the value to retype.
    ASSERT_TRUE(edit(3));
    ASSERT_TRUE(retype(k, in, "generic_dialog.Text", "goodbye"));
    EXPECT_TRUE(becomes("hello", "goodbye"));

    // A file name: the file selection dialog, whatever the line's number.
    ASSERT_TRUE(edit(4));
    ASSERT_TRUE(retype(k, in, "file_resource_shell.Text", "/tmp/b.xbm"));
    EXPECT_TRUE(becomes("/usr/share/a.xbm", "/tmp/b.xbm"));
    EXPECT_EQ(k.app.out().find("invalid"), std::string::npos) << k.app.out();

    ASSERT_TRUE(k.command(in, "SAVE AS out.res"));
    std::string want = edit_fixture();
    for (auto [from, to] : {std::pair{"SHADOW_OUT", "SHADOW_ETCHED_IN"},
                            {": 7", ": 207"},
                            {"hello", "goodbye"},
                            {"/usr/share/a.xbm", "/tmp/b.xbm"}})
        want.replace(want.find(from), strlen(from), to);
    EXPECT_TRUE(k.wait_file("out.res", want)) << k.file("out.res");
}

// The colour form's text field takes a typed name; one the server does not
// know is reported and changes nothing, also when it is the line's value.
TEST_F(KeshScreen, ColourFormTakesATypedNameAndReportsAnUnknownOne) {
    xh::Xvfb x8;
    ASSERT_TRUE(x8.start({}, "1024x768x8"));
    keshx::Kesh k(&x8);
    use(&x8);
    ASSERT_TRUE(start(k, "*fgColor: nosuch\n*bgColor: red\n"));
    xh::Input in(x8.display());
    ASSERT_TRUE(k.select(in, 0, 2));
    EXPECT_TRUE(says(k, "error_print", "The server knows no colour nosuch"));
    Window cancel = k.widget("color_form.color_cancel");
    ASSERT_TRUE(cancel);
    k.click(in, cancel);
    ASSERT_TRUE(xh::eventually(5000, [&] { return k.widget("color_form", 0) == 0; }));

    ASSERT_TRUE(k.select(in, 1, 2));
    ASSERT_TRUE(shows_text(k, "color_sb.sb_text", "red"));
    ASSERT_TRUE(retype(k, in, "color_sb.sb_text", "no such"));
    EXPECT_TRUE(says(k, "error_print", "The server knows no colour no such"));
    // The box may lie over the staggered form: Return there puts it away.
    Window box = k.dialog("kesh error");
    ASSERT_TRUE(box);
    in.move_to(box, 10, 10);
    in.chord("Return");
    in.sync();
    ASSERT_TRUE(xh::eventually(5000, [&] { return xh::find_window_named(x8.dpy(), "kesh error", 0) == 0; }));
    EXPECT_TRUE(shows_text(k, "color_form.color_patch_label", "red"));
    ASSERT_TRUE(retype(k, in, "color_sb.sb_text", "blue"));
    EXPECT_TRUE(shows_text(k, "color_form.color_patch_label", "blue"));
    Window ok = k.widget("color_form.color_ok");
    ASSERT_TRUE(ok);
    k.click(in, ok);
    EXPECT_TRUE(k.shows(in, "*fgColor: nosuch\n*bgColor: blue\n"));
    EXPECT_TRUE(k.app.running());
}

// Another client holding the clipboard: Copy gives up with a message after
// a while instead of waiting for ever, and works once the clipboard is free.
TEST_F(KeshScreen, ABusyClipboardGivesAMessage) {
    keshx::Kesh k(xvfb);
    ASSERT_TRUE(start(k, "*one: 1\n"));
    xh::Input in(xvfb->display());
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    int argc = 0;
    Display* d =
        XtOpenDisplay(app, xvfb->display().c_str(), "holder", "Holder", nullptr, 0, &argc, nullptr);
    ASSERT_TRUE(d);
    Window holder = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    ASSERT_EQ(XmClipboardLock(d, holder), ClipboardSuccess);
    XSync(d, False);

    ASSERT_TRUE(k.select(in, 0));
    ASSERT_TRUE(k.menu(in, "edit_cascade", "edit_copy"));
    EXPECT_TRUE(says(k, "error_print", "The clipboard is busy; try again."));
    EXPECT_TRUE(k.app.running());

    ASSERT_EQ(XmClipboardUnlock(d, holder, True), ClipboardSuccess);
    XSync(d, False);
    ASSERT_TRUE(k.select(in, 0));
    ASSERT_TRUE(k.menu(in, "edit_cascade", "edit_copy"));
    ASSERT_TRUE(k.menu(in, "edit_cascade", "edit_paste"));
    EXPECT_TRUE(k.shows(in, "*one: 1\n*one: 1\n"));
    XtCloseDisplay(d);
    XtDestroyApplicationContext(app);
}

// Edit on a typed line: one whose name is not the selected line's is added
// first and edited; a text that is no resource line is refused.
TEST_F(KeshScreen, EditTakesATypedLine) {
    keshx::Kesh k(xvfb);
    ASSERT_TRUE(start(k, "*visualBell: Yes\n"));
    xh::Input in(xvfb->display());
    ASSERT_TRUE(k.select(in, 0));
    ASSERT_TRUE(shows_text(k, "main_sb.Text", "*visualBell: Yes"));
    ASSERT_TRUE(retype(k, in, "main_sb.Text", "*title: hi", false));
    ASSERT_TRUE(shows_text(k, "main_sb.Text", "*title: hi"));
    ASSERT_TRUE(click_edit(k, in));
    ASSERT_TRUE(shows_text(k, "generic_dialog.Text", "hi"));
    ASSERT_TRUE(retype(k, in, "generic_dialog.Text", "there"));
    EXPECT_TRUE(k.shows(in, "*title: there\n*visualBell: Yes\n"));

    ASSERT_TRUE(retype(k, in, "main_sb.Text", "no line here", false));
    ASSERT_TRUE(shows_text(k, "main_sb.Text", "no line here"));
    ASSERT_TRUE(click_edit(k, in));
    EXPECT_TRUE(says(k, "error_print", "Not a resource line: no line here"));
    EXPECT_TRUE(k.shows(in, "*title: there\n*visualBell: Yes\n"));
}

// New and Open ask first when the file is modified; New empties the list
// and forgets the name, so Save asks for one; Open reads the chosen file.
TEST_F(KeshScreen, NewAndOpenAskWhenModified) {
    keshx::Kesh k(xvfb);
    ASSERT_TRUE(start(k, "*visualBell: Yes\n"));
    xh::Input in(xvfb->display());
    std::ofstream(k.app.work() + "/other.res") << "*other: 2\n";
    // A question's OK is its default button: Return with the pointer on it.
    auto answer_yes = [&](const char* dialog) {
        Window d = k.widget(std::string(dialog) + "_popup." + dialog);
        if (!d) return false;
        in.move_to(d, 10, 10);
        in.chord("Return");
        in.sync();
        return xh::eventually(5000, [&] { return k.widget(dialog, 0) == 0; });
    };

    ASSERT_TRUE(k.select(in, 0));
    ASSERT_TRUE(click_edit(k, in));  // the Boolean flips: modified
    ASSERT_TRUE(k.shows(in, "*visualBell: No\n"));
    ASSERT_TRUE(k.menu(in, "file_cascade", "file_new"));
    ASSERT_TRUE(answer_yes("new_dialog"));
    EXPECT_TRUE(k.shows(in, ""));
    ASSERT_TRUE(k.command(in, "SAVE"));
    Window save_as = k.widget("file_save_as_shell_popup.file_save_as_shell");
    ASSERT_TRUE(save_as);
    in.move_to(save_as, 10, 10);
    in.chord("Escape");
    in.sync();
    EXPECT_TRUE(xh::eventually(5000, [&] { return k.widget("file_save_as_shell", 0) == 0; }));
    EXPECT_EQ(k.file("in.res"), "*visualBell: Yes\n");

    // Not modified now: Open shows its box at once.
    ASSERT_TRUE(k.menu(in, "file_cascade", "file_open"));
    ASSERT_TRUE(retype(k, in, "file_open_shell.Text", k.app.work() + "/other.res"));
    EXPECT_TRUE(k.shows(in, "*other: 2\n"));
    ASSERT_TRUE(pick(k, in, 0, "*other: 2"));
    ASSERT_TRUE(click_edit(k, in));
    ASSERT_TRUE(retype(k, in, "generic_dialog.Text", "3"));
    ASSERT_TRUE(k.shows(in, "*other: 3\n"));
    ASSERT_TRUE(k.menu(in, "file_cascade", "file_open"));
    EXPECT_TRUE(k.widget("open_dialog_popup.open_dialog"));
}

// Add puts the typed line before the selected one and selects it; Delete
// takes the selected line away and empties the text; a text that is no
// resource line is not added.
TEST_F(KeshScreen, AddAndDeleteButtons) {
    keshx::Kesh k(xvfb);
    ASSERT_TRUE(start(k, "*a: 1\n*b: 2\n"));
    xh::Input in(xvfb->display());
    ASSERT_TRUE(pick(k, in, 1, "*b: 2"));
    ASSERT_TRUE(retype(k, in, "main_sb.Text", "*c: 3", false));
    ASSERT_TRUE(shows_text(k, "main_sb.Text", "*c: 3"));
    ASSERT_TRUE(click_button(k, in, ADD));
    EXPECT_TRUE(k.shows(in, "*a: 1\n*c: 3\n*b: 2\n"));
    ASSERT_TRUE(click_button(k, in, DELETE));
    EXPECT_TRUE(k.shows(in, "*a: 1\n*b: 2\n"));
    EXPECT_TRUE(xh::eventually(5000, [&] { return text(k.widget("main_sb.Text")).empty(); }));
    ASSERT_TRUE(retype(k, in, "main_sb.Text", "no line", false));
    ASSERT_TRUE(click_button(k, in, ADD));
    ASSERT_TRUE(pick(k, in, 0, "*a: 1"));
    ASSERT_TRUE(click_button(k, in, DELETE));
    EXPECT_TRUE(k.shows(in, "*b: 2\n"));
    ASSERT_TRUE(k.command(in, "SAVE AS out.res"));
    EXPECT_TRUE(k.wait_file("out.res", "*b: 2\n")) << k.file("out.res");
}

}  // namespace
