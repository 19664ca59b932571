// kesh's richer windows on a private server: the font dialog and its font
// windows, the colour form's popup menu and root background, the hierarchy
// and property windows, and the restrict buttons' pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kesh_driver.h"
#include "rgbgrab.h"
#include "textread.h"
#include "xmotif.h"
#include "xvfb_suite.h"

namespace {

using keshx::Kesh;

class KeshWindows : public xh::XvfbSuite {
  protected:
    void SetUp() override { xh::tolerate_vanished_windows(); }
};

// What these tests ask of kesh's windows beyond the driver: every match of
// a path, counts, a child by its place, a text field's text and where a
// dialog stands.
class Look {
  public:
    Look(xh::Xvfb* x, Kesh& k) : dpy_(x->dpy()), er_(x->display()), k_(k) {}
    std::vector<xh::EditresWidget> tree() { return er_.tree(k_.top); }
    // The shown windows of every widget whose path ends with `suffix`.
    std::vector<Window> widgets(const std::string& suffix) {
        std::vector<Window> found;
        for (const xh::EditresWidget& w : tree()) {
            const std::string& p = w.path;
            if (w.window > 2 && p.size() >= suffix.size() &&
                p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                xh::root_geometry(dpy_, w.window).viewable)
                found.push_back(w.window);
        }
        return found;
    }
    // Whether the dialog titled `title` goes away.
    bool gone(const char* title) {
        return xh::eventually(5000, [&] { return xh::find_window_named(dpy_, title, 0) == 0; });
    }
    // The shown widgets named `name`.
    int count(const std::string& name) {
        int n = 0;
        for (const xh::EditresWidget& w : tree())
            n += w.name == name && w.window > 2 && xh::root_geometry(dpy_, w.window).viewable;
        return n;
    }
    // The n-th (0 first) shown child of the widget whose path ends with
    // `parent`, top to bottom.
    Window child(const std::string& parent, size_t n) {
        Window p = k_.widget(parent);
        std::vector<xh::EditresWidget> all = tree();
        std::string prefix;
        for (const xh::EditresWidget& w : all)
            if (w.window == p) prefix = w.path + ".";
        std::vector<std::pair<int, Window>> kids;
        for (const xh::EditresWidget& w : all)
            if (!prefix.empty() && w.path.compare(0, prefix.size(), prefix) == 0 &&
                w.path.find('.', prefix.size()) == std::string::npos && w.window > 2)
                kids.emplace_back(xh::root_geometry(dpy_, w.window).y, w.window);
        std::sort(kids.begin(), kids.end());
        return n < kids.size() ? kids[n].second : 0;
    }
    // The text of the text field whose path ends with `suffix`.
    std::string text(xh::Input& in, const std::string& suffix) {
        Window w = k_.widget(suffix);
        return w ? xh::motif_text(in, dpy_, w) : "?";
    }
    // Where the dialog titled `title` stands from the main window.
    std::pair<int, int> offset(const char* title) {
        xh::Geometry d = xh::root_geometry(dpy_, k_.dialog(title)), m = xh::root_geometry(dpy_, k_.top);
        return {d.x - m.x, d.y - m.y};
    }

  private:
    Display* dpy_;
    xh::Editres er_;
    Kesh& k_;
};

// The server's fonts matching `pattern`, in its order.
std::vector<std::string> server_fonts(Display* dpy, const char* pattern) {
    int n = 0;
    char** names = XListFonts(dpy, pattern, 1000, &n);
    std::vector<std::string> out(names, names + n);
    if (names) XFreeFontNames(names);
    return out;
}

// The font dialog lists the server's fonts through its mask: toggles change
// the mask, a picked font is shown alone, All Fonts gives each a row, OK
// makes the selection the value, and a full name sets the mask from itself.
TEST_F(KeshWindows, FontDialogListsShowsAndSetsAFont) {
    xh::Xvfb xf;
    ASSERT_TRUE(xf.start(xh::font_path_args()));
    const std::string bold = "-adobe-helvetica-bold-o-normal--14-140-75-75-p-82-iso8859-1";
    Kesh k(&xf);
    ASSERT_TRUE(k.start({"in.res"}, "*labelFont: fixed\n*buttonFont: " + bold + "\n"));
    ASSERT_TRUE(k.main_window());
    Look look(&xf, k);
    xh::Input in(xf.display());

    // An alias: the first mask and its fonts; the value is the selection.
    ASSERT_TRUE(k.select(in, 0, 2));
    ASSERT_TRUE(k.dialog("Font"));
    EXPECT_EQ(look.offset("Font"), std::make_pair(50, 50));
    EXPECT_EQ(look.text(in, "font_dialog.font_spec_mask"), "*-*-Times-*-*-*-*-12-*-*");
    EXPECT_EQ(look.text(in, "font_selection_box.Text"), "fixed");
    ASSERT_EQ(server_fonts(xf.dpy(), "*-*-Times-*-*-*-*-12-*-*").size(), 8u);
    // The box's buttons are gadgets: F1 is its Help (All Fonts), Return
    // its OK, Escape its Cancel.
    k.click(in, k.widget("font_selection_box.Text"));
    in.chord("F1");
    ASSERT_TRUE(k.dialog("All fonts"));
    EXPECT_TRUE(xh::eventually(5000, [&] { return look.count("form_template") == 8; }));
    in.click_at(k.widget("font_selection_box.ItemsListSW.ItemsList"), 30, 8 + 16 * 2);
    in.sync();
    ASSERT_TRUE(k.dialog("One font"));
    EXPECT_EQ(look.text(in, "one_font_stextSW.one_font_stext"), "This is the selected font.");

    // Helvetica, then List: the first match is selected and OK takes it.
    k.click(in, look.child("font_rb2", 2));
    EXPECT_TRUE(xh::eventually(5000, [&] {
        return look.text(in, "font_dialog.font_spec_mask") == "*-*-Helvetica-*-*-*-*-12-*-*";
    }));
    k.click(in, k.widget("font_dialog.font_list"));
    std::vector<std::string> helvetica = server_fonts(xf.dpy(), "*-*-Helvetica-*-*-*-*-12-*-*");
    ASSERT_FALSE(helvetica.empty());
    EXPECT_TRUE(xh::eventually(5000, [&] { return look.text(in, "font_selection_box.Text") == helvetica[0]; }));
    k.click(in, k.widget("font_selection_box.Text"));
    in.chord("Return");
    EXPECT_TRUE(look.gone("Font"));
    EXPECT_TRUE(look.gone("One font"));
    EXPECT_TRUE(look.gone("All fonts"));
    EXPECT_TRUE(k.shows(in, "*labelFont: " + helvetica[0] + "\n*buttonFont: " + bold + "\n"));

    // A full name: its slant, weight, family and size set the mask, and
    // their toggles (whose texts the mask then shows); Cancel keeps the line.
    ASSERT_TRUE(k.select(in, 1, 2));
    ASSERT_TRUE(k.dialog("Font"));
    EXPECT_EQ(look.offset("Font"), std::make_pair(100, 100));
    EXPECT_TRUE(xh::eventually(5000, [&] {
        return look.text(in, "font_dialog.font_spec_mask") == "*-*-Helvetica-bold-o-*-*-14-*-*";
    }));
    k.click(in, k.widget("font_selection_box.Text"));
    in.chord("Escape");
    EXPECT_TRUE(look.gone("Font"));
    ASSERT_TRUE(k.command(in, "SAVE AS out.res"));
    EXPECT_TRUE(k.wait_file("out.res", "*labelFont: " + helvetica[0] + "\n*buttonFont: " + bold + "\n"))
        << k.file("out.res");

    // Two dialogs open: each OK takes its own selection for its own line.
    ASSERT_TRUE(k.select(in, 0, 2));
    ASSERT_TRUE(xh::eventually(5000, [&] { return look.widgets("font_selection_box.Text").size() == 1; }));
    Window first = k.widget("font_selection_box.Text");
    ASSERT_TRUE(k.select(in, 1, 2));
    ASSERT_TRUE(xh::eventually(5000, [&] { return look.widgets("font_selection_box.Text").size() == 2; }));
    // The newer dialog, moved off the older one.
    Window newer = 0;
    for (Window w : look.widgets("font_selection_box.Text"))
        if (w != first) newer = w;
    for (Window root = 0, parent = 0, *kids = nullptr; newer; newer = parent) {
        unsigned n = 0;
        XQueryTree(xf.dpy(), newer, &root, &parent, &kids, &n);
        if (kids) XFree(kids);
        if (parent == root) break;
    }
    XMoveWindow(xf.dpy(), newer, 620, 0);
    XSync(xf.dpy(), False);
    k.click(in, first);
    in.chord("ctrl+slash");
    in.type("fixed");
    in.chord("Return");
    EXPECT_TRUE(k.shows(in, "*labelFont: fixed\n*buttonFont: " + bold + "\n"));

    // A name the server lacks is told when it is to be shown.
    EXPECT_EQ(xh::find_window_named(xf.dpy(), "kesh error", 0), 0u);
    k.click(in, k.widget("font_selection_box.Text"));
    in.chord("ctrl+slash");
    in.type("-nosuch-font-*");
    k.click(in, k.widget("font_dialog.font_show"));
    EXPECT_TRUE(k.dialog("kesh error"));
    EXPECT_TRUE(k.app.running());
}

// At depth 8 the colour form's popup menu paints the patch: Set Foreground
// stores the edited colour into the patch's own foreground cell, while on
// the label, whose pixels are shared, it stores nothing and the program
// goes on; Set Background paints the root; an unknown name is told and
// changes nothing; the name list is the system's.
TEST_F(KeshWindows, ColourFormPopupPaintsThePatchAndTheRoot) {
    xh::Xvfb x8;
    ASSERT_TRUE(x8.start({}, "1024x768x8"));
    Kesh k(&x8);
    ASSERT_TRUE(k.start({"in.res"}, "*fgColor: red\n"));
    ASSERT_TRUE(k.main_window());
    Look look(&x8, k);
    xh::Input in(x8.display());
    ASSERT_TRUE(k.select(in, 0, 2));
    ASSERT_TRUE(k.dialog("Colour"));
    EXPECT_EQ(look.offset("Colour"), std::make_pair(50, 50));
    Window patch = k.widget("color_form.color_patch");
    ASSERT_TRUE(patch);
    // The patch's text is in the inverse colour until Set Foreground.
    const uint32_t cyan = 0x00ffff, red = 0xff0000;
    EXPECT_GT(xh::count_pixels(xh::grab_rgb(x8.dpy(), patch), cyan), 0);
    // Button 3 held on `on` posts the menu; it is let go on `item`.
    auto popup = [&](Window on, const char* item) {
        xh::Geometry g = xh::root_geometry(x8.dpy(), on);
        in.move_to(on, g.width / 2, g.height / 2);
        in.press(3);
        in.sync();
        Window b = k.widget(item);
        if (b) {
            xh::Geometry bg = xh::root_geometry(x8.dpy(), b);
            in.move_to(b, bg.width / 2, bg.height / 2);
        }
        in.release(3);
        in.sync();
        return b != 0;
    };
    ASSERT_TRUE(popup(k.widget("color_form.color_patch_label"), "popup_set_fg"));
    ASSERT_TRUE(popup(patch, "popup_set_fg"));
    EXPECT_TRUE(xh::eventually(5000, [&] {
        return xh::count_pixels(xh::grab_rgb(x8.dpy(), patch), cyan) == 0;
    }));
    EXPECT_TRUE(k.app.running());

    ASSERT_TRUE(popup(patch, "popup_set_bg"));
    EXPECT_TRUE(xh::eventually(10000, [&] { return xh::root_pixel(x8.dpy(), 1020, 760) == red; }));

    k.click(in, k.widget("color_sb.sb_text"));
    in.chord("ctrl+slash");
    in.type("no such colour");
    in.chord("Return");
    in.sync();
    EXPECT_TRUE(k.dialog("kesh error"));
    k.click(in, k.widget("color_form.color_ok"));
    EXPECT_TRUE(k.shows(in, "*fgColor: red\n"));
    EXPECT_TRUE(k.app.running());

    // The next form stands 50 further; its names come from the system's
    // database, wherever it lives, without its heading comment.
    ASSERT_TRUE(k.select(in, 0, 2));
    ASSERT_TRUE(k.dialog("Colour"));
    EXPECT_EQ(look.offset("Colour"), std::make_pair(100, 100));
    Window names = k.widget("color_sb.ItemsListSW.ItemsList");
    ASSERT_TRUE(names);
    EXPECT_EQ(xh::motif_list_item(in, x8.dpy(), names, 20, 8), "snow");
}

// The hierarchy window has a button for every widget of the program but
// its own; a button opens the widget's resources, and "ok" there sets a
// number, but refuses a pointer-typed resource.
TEST_F(KeshWindows, HierarchyWindowAndProperties) {
    Kesh k(xvfb);
    ASSERT_TRUE(k.start({"-xrm", "*printHierarchy: true", "-xrm", "*propsheet*label.fontList: fixed",
                         "-xrm", "*main_sb*ItemsList.translations: #override <Btn2Down>: print_hierarchy()",
                         "in.res"}));
    ASSERT_TRUE(k.main_window());
    Look look(xvfb, k);
    xh::Input in(xvfb->display());
    Window nesting = k.widget("hierarchy.sw.ClipWindow.nesting");
    ASSERT_TRUE(nesting);
    const std::string own = "kesh.hierarchy_popup", buttons = own + ".hierarchy.sw.ClipWindow.nesting.";
    auto listed = [&] {
        std::multiset<std::string> program, shown;
        for (const xh::EditresWidget& w : look.tree()) {
            if (w.path.compare(0, buttons.size(), buttons) == 0) shown.insert(w.name);
            // Motif makes its tool-tip shell when the pointer first rests,
            // maybe after the listing.
            else if (w.path.compare(0, own.size(), own) != 0 && w.path.find("TipShell") == std::string::npos)
                program.insert(w.name);
        }
        return std::make_pair(program, shown);
    };
    auto [program, shown] = listed();
    EXPECT_GT(program.size(), 50u);
    EXPECT_EQ(shown, program);

    // The first button is the application shell.
    in.click_at(nesting, 10, 10);
    in.sync();
    // What the scrolled window shows of the resource list.
    Window clip = k.widget("propsheet.sw.ClipWindow");
    ASSERT_TRUE(clip);
    xh::CellFont fixed(xvfb->dpy(), "fixed");
    auto lines = [&] { return xh::read_text_lines(xh::grab(xvfb->dpy(), clip), fixed); };
    EXPECT_TRUE(xh::eventually(5000, [&] { auto l = lines(); return !l.empty() && l[0] == "Resources"; }))
        << ::testing::PrintToString(lines());
    auto set = [&](const std::string& arg, const std::string& val) {
        for (auto [field, text] : {std::make_pair("propsheet.arg", arg), std::make_pair("propsheet.val", val)}) {
            k.click(in, k.widget(field));
            in.chord("ctrl+slash");
            in.type(text);
        }
        k.click(in, k.widget("propsheet.ok"));
    };
    set("width", "600");
    EXPECT_TRUE(xh::eventually(5000, [&] { return xh::root_geometry(xvfb->dpy(), k.top).width == 600; }));
    EXPECT_TRUE(xh::eventually(5000, [&] {
        auto l = lines();
        return std::find(l.begin(), l.end(), "width Dimension HorizontalDimension 0x258") != l.end();
    }));
    set("title", "1");
    EXPECT_TRUE(k.dialog("kesh error"));
    EXPECT_TRUE(k.app.running());

    // The action lists the widget it is invoked on, in a window replacing
    // the last.
    Window list = k.widget("main_sb.ItemsListSW.ItemsList");
    in.click_at(list, 20, 20, 2);
    in.sync();
    EXPECT_TRUE(xh::eventually(5000, [&] {
        return listed().second == std::multiset<std::string>{"ItemsList"};
    }));
}

// With internalPixmaps the restrict buttons show 32 x 32 pictures, not
// their texts.
TEST_F(KeshWindows, InternalPixmapsPictureTheRestrictButtons) {
    Kesh k(xvfb);
    ASSERT_TRUE(k.start({"-xrm", "*internalPixmaps: true", "in.res"}));
    ASSERT_TRUE(k.main_window());
    for (const char* b : {"main_restrict_to_colors", "main_restrict_to_fonts", "main_restrict_to_booleans"}) {
        Window w = k.widget(b);
        ASSERT_TRUE(w) << b;
        EXPECT_GE(xh::root_geometry(xvfb->dpy(), w).height, 32) << b;
        EXPECT_GT(xh::count_pixels(xh::grab(xvfb->dpy(), w), 0x000000), 100) << b;
    }
}

}  // namespace
