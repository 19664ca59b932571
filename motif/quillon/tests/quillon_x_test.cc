// quillon end to end: the form filled in from outside, the recorder standing
// at /bin/mail and a private /tmp, both through nsrun.
#include <dirent.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "launch.h"
#include "xinput.h"
#include "xmotif.h"
#include "xvfb_suite.h"
#include "xwin.h"

namespace {

const std::string kFakes = SUITE_FAKES_DIR;
const std::string kInner = "/opt/quillon-test-build";

// Where a path of the build is seen inside the program's namespace.
std::string inner(const std::string& path) {
    const std::string build = SUITE_BUILD_DIR;
    return path.compare(0, build.size(), build) == 0 ? kInner + path.substr(build.size()) : path;
}

std::string make_dir(const std::string& base) {
    std::string t = base + "/quillon-test.XXXXXX";
    return mkdtemp(&t[0]) ? t : "";
}

std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') out.push_back(e->d_name);
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}


class Quillon : public xh::XvfbSuite {
  protected:
    static void SetUpTestSuite() {
        XvfbSuite::SetUpTestSuite();
        xh::tolerate_vanished_windows();
    }
    void SetUp() override {
        // Nothing of the test may live under /tmp, which the program sees
        // as a directory of its own.
        base_ = make_dir(SUITE_BUILD_DIR);
        ASSERT_FALSE(base_.empty());
        setenv("TMPDIR", base_.c_str(), 1);
        rec_ = base_ + "/rec";
        tmp_ = base_ + "/tmp";
        ASSERT_EQ(mkdir(rec_.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(tmp_.c_str(), 01777), 0);
        in_ = std::make_unique<xh::Input>(xvfb->display());
    }
    void TearDown() override {
        app_.reset();
        xh::run({"rm", "-rf", base_});
    }

    // `mailer`: what stands at /bin/mail (default the recorder).
    bool start(const std::vector<std::string>& args, std::string mailer = "",
               const std::string& rc = "0") {
        if (mailer.empty()) mailer = kFakes + "/recorder";
        xh::AppOptions o;
        // The build is shown outside /tmp first, since it may itself live
        // under the /tmp that the program gets a private copy of.
        o.argv = {std::string(SUITE_SOURCE_DIR) + "/testing/nsrun/nsrun", "--bind",
                  SUITE_BUILD_DIR, kInner, "--bind", mailer, "/bin/mail", "--bind", tmp_,
                  "/tmp", "--", inner(std::string(SUITE_BIN_DIR) + "/quillon")};
        o.argv.insert(o.argv.end(), args.begin(), args.end());
        o.display = xvfb->display();
        o.env = {"REC_DIR=" + inner(rec_), "REC_RC=" + rc,
                 "XFILESEARCHPATH=" + inner(xh::build_share_dir()) + "/app-defaults/%N",
                 "UIDPATH=" + inner(xh::build_share_dir()) + "/uid/%U"};
        app_ = std::make_unique<xh::App>();
        if (!app_->start(o)) return false;
        top_ = xh::find_window(xvfb->dpy(), "Quillon");
        return top_ != 0 && xh::wait_mapped(xvfb->dpy(), top_);
    }

    // The form's parts among its children: four fields top to bottom,
    // the toggle table (the one child with children of its own beside the
    // message's scrolled window, which is lower) and the message text.
    struct Parts {
        std::vector<Window> fields, toggles;
        Window msg = 0;
    };
    static std::vector<Window> kids(Display* dpy, Window w) {
        Window root, parent, *list = nullptr;
        unsigned n = 0;
        std::vector<Window> out;
        if (XQueryTree(dpy, w, &root, &parent, &list, &n)) out.assign(list, list + n);
        if (list) XFree(list);
        return out;
    }
    // Windows sorted top to bottom, then left to right.
    static void by_position(Display* dpy, std::vector<Window>& ws) {
        std::sort(ws.begin(), ws.end(), [dpy](Window a, Window b) {
            xh::Geometry ga = xh::root_geometry(dpy, a), gb = xh::root_geometry(dpy, b);
            return ga.y != gb.y ? ga.y < gb.y : ga.x < gb.x;
        });
    }
    Parts form_parts() {
        Display* dpy = xvfb->dpy();
        Parts p;
        for (const xh::WindowNode& n : xh::descendants(dpy, top_)) {
            std::vector<Window> k = kids(dpy, n.id);
            if (k.size() != 11) continue;
            std::vector<Window> tables;
            for (Window c : k) {
                xh::Geometry g = xh::root_geometry(dpy, c);
                if (!kids(dpy, c).empty())
                    tables.push_back(c);
                else if (g.width > 200)
                    p.fields.push_back(c);
            }
            by_position(dpy, p.fields);
            by_position(dpy, tables);
            if (tables.size() != 2) break;
            p.toggles = kids(dpy, tables[0]);
            by_position(dpy, p.toggles);
            int best = 0;
            for (Window c : kids(dpy, tables[1])) {
                xh::Geometry g = xh::root_geometry(dpy, c);
                if (g.width * g.height > best) {
                    best = g.width * g.height;
                    p.msg = c;
                }
            }
        }
        return p;
    }

    void type_into(Window w, const std::string& text) {
        in_->click_at(w, 10, 8);
        in_->type(text);
        in_->sync();
    }

    // Opens File and picks item `n` (0 Send, 1 Clear, 3 Quit).
    void file_item(int n) {
        Display* dpy = xvfb->dpy();
        in_->click_at(top_, 20, 14);
        Window item = xh::posted_menu_item(dpy, n, 4);
        ASSERT_NE(item, 0u);
        in_->click_at(item, 10, 5);
        in_->sync();
    }

    // The OK (0) or Cancel (1) button of the confirmation dialog.
    void answer_valid(int which) {
        Display* dpy = xvfb->dpy();
        Window d = xh::find_window_named(dpy, "Send this message?");
        ASSERT_NE(d, 0u);
        ASSERT_TRUE(xh::wait_mapped(dpy, d));
        // The buttons are gadgets: OK at the bottom left, Cancel at the
        // bottom right of the dialog.
        xh::Geometry g = xh::root_geometry(dpy, d);
        in_->click_at(d, which == 0 ? 40 : g.width - 45, g.height - 33);
        in_->sync();
    }

    // Fills To and the three caller fields, sets tog1 and types the text.
    void fill(const std::string& to, const std::string& text = "aaaa bbb cccc") {
        Parts p = form_parts();
        ASSERT_EQ(p.fields.size(), 4u);
        ASSERT_EQ(p.toggles.size(), 7u);
        ASSERT_NE(p.msg, 0u);
        type_into(p.fields[0], to);
        type_into(p.fields[1], "Ann");
        type_into(p.fields[2], "Acme");
        type_into(p.fields[3], "555");
        in_->click_at(p.toggles[1], 6, 8);
        type_into(p.msg, text);
    }

    std::string rec(int n) { return xh::slurp(rec_ + "/mail." + std::to_string(n)); }
    bool wait_rec(int n) {
        return xh::eventually(10000, [&] { return !rec(n).empty(); });
    }
    // What is left in the program's /tmp.
    std::vector<std::string> leftovers() { return files_in(tmp_); }

    std::string base_, rec_, tmp_;
    std::unique_ptr<xh::Input> in_;
    std::unique_ptr<xh::App> app_;
    Window top_ = 0;
};

const char kFullMessage[] =
    "To: bob\nSubject: ***** Message From Ann *****\n\nMessage From Ann\nOf Acme\n"
    "Phone 555\n====\nPlease call\n====\naaaa bbb\ncccc\n";

TEST_F(Quillon, NoVerifyMailsAtOnceAndClears) {
    ASSERT_TRUE(start({"-noverify", "-xrm", "*msgwidth: 9"}));
    fill("bob");
    file_item(0);
    ASSERT_TRUE(wait_rec(1)) << app_->err();
    EXPECT_EQ(rec(1), std::string("mail\nbob\n") + kFullMessage);
    EXPECT_TRUE(xh::eventually(5000, [&] { return leftovers().empty(); }));
    bool ok = false;
    EXPECT_EQ(xh::motif_text(*in_, xvfb->dpy(), form_parts().fields[0], 10, 8, &ok), "");

    // The cleared form sends the empty message.
    file_item(0);
    ASSERT_TRUE(wait_rec(2)) << app_->err();
    EXPECT_EQ(rec(2), "mail\n\nTo: \nSubject: ***** Message *****\n\n====\n====\n\n");
    EXPECT_TRUE(leftovers().empty());
}

}  // namespace

namespace {

std::string me() {
    struct passwd* pw = getpwuid(getuid());
    return pw ? pw->pw_name : "";
}

TEST_F(Quillon, BccAddsTheLoginName) {
    ASSERT_TRUE(start({"-noverify", "-bcc", "-xrm", "*msgwidth: 9"}));
    fill("bob");
    file_item(0);
    ASSERT_TRUE(wait_rec(1)) << app_->err();
    EXPECT_EQ(rec(1), "mail\nbob\n" + me() + "\n" + kFullMessage);
}

TEST_F(Quillon, ValidAsksFirstCancelSendsNothingOkSends) {
    ASSERT_TRUE(start({"-xrm", "*msgwidth: 9"}));
    fill("bob");
    file_item(0);
    answer_valid(1);
    // Nothing is mailed and the form keeps its text; its file is gone.
    EXPECT_TRUE(xh::eventually(5000, [&] { return leftovers().empty(); }));
    bool ok = false;
    EXPECT_EQ(xh::motif_text(*in_, xvfb->dpy(), form_parts().fields[0], 10, 8, &ok), "bob");
    EXPECT_TRUE(files_in(rec_).empty());
    file_item(0);
    answer_valid(0);
    ASSERT_TRUE(wait_rec(1)) << app_->err();
    EXPECT_EQ(rec(1), std::string("mail\nbob\n") + kFullMessage);
    EXPECT_TRUE(files_in(rec_) == std::vector<std::string>{"mail.1"});
}

TEST_F(Quillon, MailerFailuresAreReported) {
    ASSERT_TRUE(start({"-noverify"}, "", "1"));
    fill("bob");
    file_item(0);
    ASSERT_TRUE(wait_rec(1));
    EXPECT_TRUE(xh::eventually(5000, [&] {
        return app_->err().find("mail exited with status 1\n") != std::string::npos;
    })) << app_->err();
}

TEST_F(Quillon, MissingMailerKeepsTheForm) {
    // A file that cannot be run stands at /bin/mail.
    std::string dud = base_ + "/dud";
    FILE* f = fopen(dud.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    ASSERT_TRUE(start({"-noverify"}, dud));
    fill("bob");
    file_item(0);
    EXPECT_TRUE(xh::eventually(5000, [&] {
        return app_->err().find("big trouble!!\n") != std::string::npos;
    })) << app_->err();
    bool ok = false;
    EXPECT_EQ(xh::motif_text(*in_, xvfb->dpy(), form_parts().fields[0], 10, 8, &ok), "bob");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(Quillon, RecipientsThatLookLikeOptionsAreRefused) {
    ASSERT_TRUE(start({"-noverify"}));
    fill("-oi");
    file_item(0);
    EXPECT_TRUE(xh::eventually(5000, [&] {
        return app_->err().find("recipient may not begin with \"-\"") != std::string::npos;
    })) << app_->err();
    EXPECT_TRUE(files_in(rec_).empty());
    EXPECT_TRUE(leftovers().empty());
}

}  // namespace
