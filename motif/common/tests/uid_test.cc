// A UID file built by add_uid, read through the UIL run time: the integer
// tag arrives as a pointer, a tagged compound string still reads, and a
// class registered through the one cast is created.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <Mrm/MrmPublic.h>
#include <Xm/PushB.h>

#include "uil.h"
#include "xharness.h"
#include "xmtext.h"

namespace {

std::vector<XtPointer> tags;
void on_tag(Widget, XtPointer tag, XtPointer) { tags.push_back(tag); }

int created = 0;
Widget probe_create(Widget parent, String name, ArgList args, Cardinal n) {
    created++;
    return XmCreatePushButton(parent, name, args, n);
}

TEST(Uid, TagsStringsAndRegisteredClassesComeThrough) {
    xh::Xvfb x;
    ASSERT_TRUE(x.start());
    setenv("UIDPATH", (std::string(SUITE_UID_DIR) + "/%U").c_str(), 1);
    MrmInitialize();
    XtAppContext app;
    int argc = 1;
    char arg0[] = "uid_test";
    char* argv[] = {arg0, nullptr};
    XtToolkitInitialize();
    app = XtCreateApplicationContext();
    Display* dpy = XtOpenDisplay(app, x.display().c_str(), "uid_test", "UidTest", nullptr, 0,
                                 &argc, argv);
    ASSERT_NE(dpy, nullptr);
    Widget top = XtAppCreateShell("uid_test", "UidTest", applicationShellWidgetClass, dpy,
                                  nullptr, 0);
    MrmRegisterArg names[] = {{const_cast<char*>("on_tag"), reinterpret_cast<XtPointer>(on_tag)}};
    ASSERT_EQ(MrmRegisterNames(names, 1), static_cast<Cardinal>(MrmSUCCESS));
    ASSERT_EQ(mc::register_class("ProbeClass", "probe_create", probe_create,
                                 xmPushButtonWidgetClass),
              static_cast<Cardinal>(MrmSUCCESS));
    MrmHierarchy h;
    char file[] = "probe.uid";  // UIDPATH %U stands for the name as given
    char* files[] = {file};
    ASSERT_EQ(MrmOpenHierarchy(1, files, nullptr, &h), static_cast<Cardinal>(MrmSUCCESS));
    Widget w = nullptr, custom = nullptr;
    MrmType cls;
    ASSERT_EQ(MrmFetchWidget(h, const_cast<char*>("top"), top, &w, &cls),
              static_cast<Cardinal>(MrmSUCCESS));
    ASSERT_EQ(MrmFetchWidget(h, const_cast<char*>("custom"), top, &custom, &cls),
              static_cast<Cardinal>(MrmSUCCESS));
    EXPECT_EQ(created, 1);

    XmString label = nullptr;
    XtVaGetValues(w, XmNlabelString, &label, nullptr);
    EXPECT_EQ(mc::xmstring_first(label), "tagged text");
    XmStringFree(label);

    XtCallCallbacks(w, XmNactivateCallback, nullptr);
    XtCallCallbacks(w, XmNarmCallback, nullptr);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_NE(tags[0], nullptr);  // tag 0, yet not a null pointer
    EXPECT_EQ(mc::uil_int_tag(tags[0]), 0);
    EXPECT_EQ(mc::uil_int_tag(tags[1]), 7);
    MrmCloseHierarchy(h);
}

}  // namespace
