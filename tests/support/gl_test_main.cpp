// SPDX-License-Identifier: Apache-2.0
// gtest main for tests that need a GL context: opens the test window before any case runs.
#include <gtest/gtest.h>

#include "tests/support/gl_window.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!::testing::GTEST_FLAG(list_tests)) {
        tolvane::test::openTestWindow();
    }
    return RUN_ALL_TESTS();
}
