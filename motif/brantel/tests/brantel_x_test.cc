// brantel end to end: menus and keys from outside, the file on disk, a
// recorder standing in for lp.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "launch.h"
#include "xinput.h"
#include "xmotif.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

using namespace std::string_literals;

const std::string kFakes = SUITE_FAKES_DIR;


class Brantel : public xh::XvfbSuite {
  protected:
    static void SetUpTestSuite() {
        XvfbSuite::SetUpTestSuite();
        xh::tolerate_vanished_windows();
    }
    void SetUp() override { in_ = std::make_unique<xh::Input>(xvfb->display()); }
    void TearDown() override { stop(); }

    // Ends the program and waits until the server has dropped its windows,
    // so the next start cannot find them.
    void stop() {
        app_.reset();
        xh::eventually(5000, [&] { return xh::find_window(xvfb->dpy(), "Brevmoss", 50) == 0; });
    }

    bool start(const std::string& lp_rc = "0") {
        stop();
        xh::AppOptions o;
        o.argv = {"brantel"};
        o.display = xvfb->display();
        o.fakes_dir = kFakes;
        o.env = {"REC_RC=" + lp_rc};
        app_ = std::make_unique<xh::App>();
        if (!app_->start(o)) return false;
        top_ = xh::find_window(xvfb->dpy(), "Brevmoss");
        return top_ != 0 && xh::wait_mapped(xvfb->dpy(), top_);
    }
    std::string path(const std::string& name) { return app_->work() + "/" + name; }
    void put(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
        std::ofstream(path(name), std::ios::binary) << bytes;
        chmod(path(name).c_str(), mode);
    }

    // Opens menu `x` (File at 20, Edit at 64) and picks item `n`.
    void menu_item(int x, int n) {
        Display* dpy = xvfb->dpy();
        in_->click_at(top_, x, 14);
        Window item = xh::posted_menu_item(dpy, n);
        ASSERT_NE(item, 0u);
        in_->click_at(item, 10, 5);
        in_->sync();
    }
    Window dialog(const char* title) {
        Window d = xh::find_window_named(xvfb->dpy(), title);
        return d && xh::wait_mapped(xvfb->dpy(), d) ? d : 0;
    }
    // Types a name into the prompt dialog `title` and takes it.
    void answer_prompt(const char* title, const std::string& text) {
        Window d = dialog(title);
        ASSERT_NE(d, 0u) << title;
        click_field(d);
        in_->type(text);
        in_->chord("Return");
        in_->sync();
    }
    // Clicks into the dialog's text field: the lowest of its widest short
    // windows (a file selection box has the filter above the selection).
    void click_field(Window d) {
        std::vector<xh::WindowNode> fields;
        int wide = 0;
        for (const xh::WindowNode& n : xh::descendants(xvfb->dpy(), d))
            if (n.geo.viewable && n.geo.height < 40 && n.geo.height > 15) {
                fields.push_back(n);
                wide = std::max(wide, n.geo.width);
            }
        Window field = 0;
        int lowest = -1;
        for (const xh::WindowNode& n : fields)
            if (n.geo.width * 10 >= wide * 9 && n.geo.y > lowest) {
                lowest = n.geo.y;
                field = n.id;
            }
        ASSERT_NE(field, 0u);
        in_->click_at(field, 10, 8);
        in_->sync();
    }
    // The text's window: the largest below the top level.
    Window text_window() {
        Window best = 0;
        int area = 0;
        for (const xh::WindowNode& n : xh::descendants(xvfb->dpy(), top_))
            if (n.geo.viewable && n.geo.width * n.geo.height > area && n.depth >= 3) {
                area = n.geo.width * n.geo.height;
                best = n.id;
            }
        return best;
    }
    // Typing waits for a file to be in the text: under load the dialog's
    // answer may still be on its way.
    bool text_becomes(Window t, const std::string& want) {
        return xh::eventually(10000, [&] {
            bool ok = false;
            return xh::motif_text(*in_, xvfb->dpy(), t, 200, 200, &ok) == want && ok;
        });
    }
    bool err_has(const std::string& s) {
        return xh::eventually(5000, [&] { return app_->err().find(s) != std::string::npos; });
    }

    std::unique_ptr<xh::Input> in_;
    std::unique_ptr<xh::App> app_;
    Window top_ = 0;
};

TEST_F(Brantel, F3WithNoFileExits) {
    ASSERT_TRUE(start());
    in_->move_to(top_, 100, 100);
    in_->chord("F3");
    EXPECT_EQ(app_->wait(5000), 0);
}

TEST_F(Brantel, NewOnAnExistingFileEditSave) {
    ASSERT_TRUE(start());
    put("hello.txt", "hello\n");
    menu_item(20, 1);
    answer_prompt("new file dialog_popup", "hello.txt");
    Window t = text_window();
    ASSERT_TRUE(text_becomes(t, "hello\n"));
    in_->click_at(t, 200, 200);
    in_->chord("ctrl+End");
    in_->type("more");
    menu_item(20, 3);
    EXPECT_TRUE(xh::eventually(5000, [&] {
        return xh::slurp(path("hello.txt")) == "hello\nmore\0"s;
    })) << xh::slurp(path("hello.txt")) << app_->err();
}

TEST_F(Brantel, PrintThroughLpAndItsFailure) {
    for (const char* rc : {"0", "1"}) {
        ASSERT_TRUE(start(rc));
        put("doc.txt", "page\n");
        menu_item(20, 0);
        Window d = dialog("file selection dialog_popup");
        ASSERT_NE(d, 0u);
        click_field(d);
        // The whole path replaces what the selection field holds.
        in_->chord("ctrl+slash");
        in_->type(path("doc.txt"));
        in_->chord("Return");
        menu_item(20, 5);
        std::string rec = app_->work() + "/lp.1";
        EXPECT_TRUE(xh::eventually(5000, [&] {
            return xh::slurp(rec).rfind("lp\n" + path("doc.txt") + "\n", 0) == 0;
        })) << xh::slurp(rec) << app_->err();
        if (rc[0] == '1')
            EXPECT_TRUE(err_has("print failed\n")) << app_->err();
        else
            EXPECT_EQ(app_->err(), "");
    }
}

TEST_F(Brantel, InnerZeroByteOpensReadOnly) {
    ASSERT_TRUE(start());
    put("z.bin", "ab\0cd\0"s);
    menu_item(20, 1);
    answer_prompt("new file dialog_popup", "z.bin");
    EXPECT_TRUE(err_has("Warning: file opened read only.\n")) << app_->err();
    menu_item(20, 3);
    EXPECT_TRUE(err_has("Warning: unable to save file.\n")) << app_->err();
    EXPECT_EQ(xh::slurp(path("z.bin")), "ab\0cd\0"s);
}

TEST_F(Brantel, OpenWithChangesAsksFirst) {
    ASSERT_TRUE(start());
    put("f.txt", "x\n");
    menu_item(20, 1);
    answer_prompt("new file dialog_popup", "f.txt");
    Window t = text_window();
    ASSERT_TRUE(text_becomes(t, "x\n"));
    in_->click_at(t, 200, 200);
    in_->type("y");
    menu_item(20, 0);
    Window d = dialog("save_warning_popup");
    ASSERT_NE(d, 0u);
    // Nothing is written until the question is answered.
    EXPECT_EQ(xh::slurp(path("f.txt")), "x\n");
}

TEST_F(Brantel, WindowManagerCloseWithChangesAsks) {
    ASSERT_TRUE(start());
    put("f.txt", "x\n");
    menu_item(20, 1);
    answer_prompt("new file dialog_popup", "f.txt");
    Window t = text_window();
    ASSERT_TRUE(text_becomes(t, "x\n"));
    in_->click_at(t, 200, 200);
    in_->type("y");
    xh::send_wm_delete(xvfb->dpy(), top_);
    EXPECT_NE(dialog("exit warning_popup"), 0u);
    EXPECT_TRUE(app_->running());
}

}  // namespace

namespace {

class BrantelEdit : public Brantel {
  protected:
    // Opens "f.txt" holding `bytes` through New and selects its first word.
    void open_and_select_first_word(const std::string& bytes) {
        ASSERT_TRUE(start());
        put("f.txt", bytes);
        menu_item(20, 1);
        answer_prompt("new file dialog_popup", "f.txt");
        // Selected from the keyboard, until the loaded text owns PRIMARY
        // with the word: each round starts again from the text's start.
        in_->click_at(text_window(), 200, 200);
        ASSERT_TRUE(xh::eventually(8000, [&] {
            in_->chord("ctrl+Home");
            for (int i = 0; i < 3; ++i) in_->chord("shift+Right");
            in_->sync();
            bool ok = false;
            return xh::read_selection(xvfb->dpy(), "PRIMARY", "STRING", &ok, 500) == "abc";
        }));
    }
    void save_and_expect(const std::string& bytes) {
        menu_item(20, 3);
        EXPECT_TRUE(xh::eventually(5000, [&] { return xh::slurp(path("f.txt")) == bytes; }))
            << xh::slurp(path("f.txt")) << app_->err();
    }
};

TEST_F(BrantelEdit, ClearDeletesTheSelection) {
    open_and_select_first_word("abc def\n");
    menu_item(64, 3);
    save_and_expect(" def\n\0"s);
}

TEST_F(BrantelEdit, CopyThenShiftInsertPastesOnceAtTheCursor) {
    open_and_select_first_word("abc def\n");
    in_->chord("ctrl+Insert");
    std::string clip;
    EXPECT_TRUE(xh::eventually(5000, [&] {
        clip = xh::read_selection(xvfb->dpy(), "CLIPBOARD");
        return !clip.empty();
    }));
    EXPECT_EQ(std::string(clip.c_str()), "abc");
    in_->chord("ctrl+End");
    in_->chord("shift+Insert");
    save_and_expect("abc def\nabc\0"s);
}

}  // namespace
