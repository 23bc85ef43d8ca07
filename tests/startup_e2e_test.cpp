// SPDX-License-Identifier: Apache-2.0
// The real viewer binary on the X display: its window, its background and its exit.
#include <gtest/gtest.h>

#include "tests/support/viewer_process.hpp"

using namespace tolvane::test;

TEST(StartupE2E, OpensTheWindowClearsToTheBackgroundAndEscapeExitsZero) {
    ViewerProcess viewer(builtBinary("tolvane"));
    ASSERT_NE(viewer.waitForWindow("Tolvane"), 0UL);
    const WindowGeometry g = windowGeometry(viewer.window());
    EXPECT_EQ(g.x, 400);
    EXPECT_EQ(g.y, 300);
    EXPECT_EQ(g.width, 800);
    EXPECT_EQ(g.height, 600);
    EXPECT_EQ(runCommand("xdotool getwindowname " + std::to_string(viewer.window())), "Tolvane");

    const WindowImage img = captureWindow(viewer.window());
    ASSERT_EQ(img.width, 800);
    // The top-left corner shows only the cleared background (0.1, 0.1, 0.2).
    const unsigned px = img.pixel(5, 5);
    EXPECT_NEAR(int(px >> 16), 26, 1);
    EXPECT_NEAR(int((px >> 8) & 0xff), 26, 1);
    EXPECT_NEAR(int(px & 0xff), 51, 1);

    viewer.key("Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
    EXPECT_EQ(viewer.output().find("Program Ended"), std::string::npos);
}
