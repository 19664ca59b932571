// One layer per test process: a private two-screen server (depth 8 and
// depth 24), the layer started on it, and a loop pump for the test.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

#include <Xm/Xm.h>

#include "impl.h"
#include "xharness.h"
#include "xwin.h"
#include "xview.h"

class XvTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = new xh::Xvfb;
        ASSERT_TRUE(server->start({"-screen", "1", "800x600x24"}, "1152x900x8"));
        static std::string d = server->display();
        static char a0[] = "xview_test", a1[] = "-display";
        static char* argv[] = {a0, a1, &d[0], nullptr};
        int argc = 3;
        xv_init(&argc, argv);
    }
    // The layer's connection outlives the server, but the process ends
    // right after; the server must not.
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // The test's own connection, to look from outside.
    Display* outside() { return server->dpy(); }
    // Serves the layer's loop until `cond` holds.
    static bool pump(const std::function<bool()>& cond, int timeout_ms = 5000) {
        for (int waited = 0; waited < timeout_ms; waited += 5) {
            XFlush(xv().dpy);
            while (XtAppPending(xv().app)) XtAppProcessEvent(xv().app, XtIMAll);
            if (cond()) return true;
            usleep(5000);
        }
        return cond();
    }
    static inline xh::Xvfb* server = nullptr;
};
