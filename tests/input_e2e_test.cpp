// SPDX-License-Identifier: Apache-2.0
// Input on the real viewer binary: real X key and mouse events sent through XTEST (xdotool),
// console output read from the captured standard output, window pixels from the X server.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/viewer_process.hpp"

using namespace tolvane::test;

namespace {

const PixelRect kWholeWindow{0, 0, 800, 600};

// Captures the window until more than `minChanged` pixels of `area` differ from `before` (the
// viewer may take a few frames to react); returns the last capture.
WindowImage captureUntilChanged(unsigned long window, const WindowImage& before, PixelRect area,
                                int minChanged) {
    return captureUntil(window, [&](const WindowImage& now) {
        return changedPixels(before, now, area) > minChanged;
    });
}

TEST(InputE2E, JogKeysAndTheAngleFileShowInTheAngleLine) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    ASSERT_TRUE(dir.write("ri10vod.txt", "0 30 0\n60 0 45 0\n"));
    ViewerProcess viewer(builtBinary("tolvane"), dir.path());
    ASSERT_NE(viewer.waitForWindow(), 0UL);

    viewer.type("11111234q");
    viewer.key("numbersign"); // '#'
    viewer.key("e");          // ignored: only the capital E jogs
    viewer.key("g");
    viewer.key("numbersign");
    viewer.key("Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);

    const std::string out = viewer.output();
    EXPECT_NE(out.find("Angles: [S1=  8.0 S2=  0.0 S3=  0.0] [E1=  0.0 E2=  0.0] "
                       "[W1=  0.0 W2=  2.0]\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Angles: [S1=  0.0 S2= 30.0 S3=  0.0] [E1= 60.0 E2=  0.0] "
                       "[W1= 45.0 W2=  0.0]\n"),
              std::string::npos)
        << out;
}

TEST(InputE2E, Character27WithCtrlHeldDoesNotQuitButEscapeDoes) {
    ViewerProcess viewer(builtBinary("tolvane"));
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    // Ctrl+3 and Ctrl+[ arrive as character 27, as Escape does; with Ctrl held none of them quits
    // (and Ctrl+3 jogs nothing either).
    viewer.key("ctrl+3 ctrl+bracketleft ctrl+Escape");
    viewer.key("numbersign");
    EXPECT_TRUE(viewer.waitForOutput("Angles: ")) << "the viewer quit";
    viewer.key("Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
    EXPECT_EQ(viewer.output(),
              "Angles: [S1=  0.0 S2=  0.0 S3=  0.0] [E1=  0.0 E2=  0.0] [W1=  0.0 W2=  0.0]\n");
}

TEST(InputE2E, MissingAngleFileIsReported) {
    ViewerProcess viewer(builtBinary("tolvane"));
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    viewer.key("g");
    viewer.key("Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
    EXPECT_NE(viewer.output().find("No [ri10vod.txt] file\n"), std::string::npos);
}

TEST(InputE2E, DotPrintsTheTransformsOnTheNextFrame) {
    ViewerProcess viewer(builtBinary("tolvane"));
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    viewer.key("period");
    // The printout runs on the frame after the key; Escape must not come before that frame.
    EXPECT_TRUE(viewer.waitForOutput("Get Open GL Transform\n"));
    viewer.key("Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
    const std::string out = viewer.output();
    EXPECT_EQ(count(out, "Get Open GL Transform\n"), 1u) << out;
    // The upright arm 1: the end point and the wrist centre on the z axis.
    EXPECT_NE(out.find("Graphic End point:(xyz) ("), std::string::npos) << out;
    EXPECT_NE(out.find("134.50)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("126.50)\n"), std::string::npos) << out;
}

TEST(InputE2E, AtPrintsOneSolverReportPerArm) {
    ViewerProcess viewer(builtBinary("tolvane"));
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    // The animated solve runs inside the key's handler (a redraw and 250 ms a pass), so Escape
    // is handled only after both reports.
    viewer.key("at");
    viewer.key("Escape");
    EXPECT_EQ(viewer.waitForExit(60), 0);
    const std::string out = viewer.output();
    EXPECT_EQ(count(out, "CCD Algorithm - Solved in "), 2u) << out;
    EXPECT_EQ(count(out, "TARGET:(xyz)         ( 42.00    0.00  50.00)\n"), 2u) << out;
}

TEST(InputE2E, MiddleButtonOpensThePopUpMenu) {
    TempDir dir;
    ViewerProcess viewer(builtBinary("tolvane"), dir.path());
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    viewer.moveTo(100, 100);
    const WindowImage before = captureWindow(viewer.window());
    viewer.mouseDown(2);
    const PixelRect menuArea{100, 100, 260, 260};
    const WindowImage open = captureUntilChanged(viewer.window(), before, menuArea, 160 * 160 / 2);
    EXPECT_TRUE(writePng(dir.path() + "/menu.png", open));
    // The menu opens at the pointer and extends right and down from it.
    const int changed = changedPixels(before, open, menuArea);
    EXPECT_GT(changed, 160 * 160 / 2) << "menu not shown; screenshot " << dir.path() << "/menu.png";
    EXPECT_LT(changedPixels(before, open, {0, 400, 800, 600}), 100) << "far from the menu";

    // Releasing outside the menu closes it without choosing an entry.
    viewer.moveTo(700, 550);
    viewer.mouseUp(2);
    const WindowImage closed = captureUntil(viewer.window(), [&](const WindowImage& now) {
        return changedPixels(before, now, menuArea) < 160 * 160 / 10;
    });
    EXPECT_LT(changedPixels(before, closed, menuArea), 160 * 160 / 10);
    viewer.key("Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
}

TEST(InputE2E, LeftDragOrbitsTheView) {
    ViewerProcess viewer(builtBinary("tolvane"));
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    viewer.moveTo(300, 300);
    const WindowImage before = captureWindow(viewer.window());
    viewer.mouseDown(1);
    for (int x = 320; x <= 500; x += 20) {
        viewer.moveTo(x, 300);
    }
    viewer.mouseUp(1);
    ASSERT_TRUE(viewer.waitUntilDrawn());
    const WindowImage after = captureWindow(viewer.window());
    EXPECT_GT(changedPixels(before, after, kWholeWindow), 2000);
    // Without a held button the pointer leaves the view alone.
    viewer.moveTo(100, 100);
    ASSERT_TRUE(viewer.waitUntilDrawn());
    const WindowImage still = captureWindow(viewer.window());
    EXPECT_LT(changedPixels(after, still, kWholeWindow), 50);
    viewer.key("Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
}

} // namespace
