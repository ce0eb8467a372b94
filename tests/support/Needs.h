#pragma once
// What a test needs from the machine: RHVoice, root (to mount a small file system), the word
// processor. Without it the test is skipped, and says so; on CI (ZV_CI set), which has them
// all, a missing one fails the test instead, so that no stage passes with it untested.
#include <QtGlobal>
#include <gtest/gtest.h>

namespace zv::test {

inline bool onCi() { return !qEnvironmentVariableIsEmpty("ZV_CI"); }

}  // namespace zv::test

// In a test body or SetUp: skips the test (a failure on CI) unless `have` holds.
#define ZV_NEED(have, what)                                                                        \
    if (have) {                                                                                    \
    } else if (::zv::test::onCi())                                                                 \
        FAIL() << "CI lacks what this test needs: " << what;                                       \
    else                                                                                           \
        GTEST_SKIP() << what
