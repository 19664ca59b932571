// A GoogleTest fixture whose cases share one private X server, started for
// the suite and stopped after it.
#pragma once

#include <gtest/gtest.h>

#include "xharness.h"

namespace xh {

class XvfbSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        xvfb = new Xvfb;
        ASSERT_TRUE(xvfb->start());
    }
    static void TearDownTestSuite() {
        delete xvfb;
        xvfb = nullptr;
    }
    static inline Xvfb* xvfb = nullptr;
};

}  // namespace xh
