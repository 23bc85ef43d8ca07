// SPDX-License-Identifier: Apache-2.0
// The pop-up menu on the real viewer binary, driven with real X pointer events, on an X display
// of the test's own, bare and under openbox: a click in the scene far from the open menu closes
// it and runs nothing (GLUT's own hit-test would take some such clicks for an entry, Quit among
// them), and
// a press of the middle button, a drag onto an entry and the release there chooses that entry.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/private_display.hpp"
#include "tests/support/viewer_process.hpp"

using namespace tolvane::test;

namespace {

const std::string kAnglesZero =
    "Angles: [S1=  0.0 S2=  0.0 S3=  0.0] [E1=  0.0 E2=  0.0] [W1=  0.0 W2=  0.0]\n";

// Where the menu opens (window pixels), and its entries' height.
const int kOpenX = 50;
const int kOpenY = 20;
const int kEntryHeight = 25;
// Arm 2 stands here in the start-up view, clear of the menus opened at kOpenX, kOpenY.
const PixelRect kArm2{460, 110, 550, 420};

// The display, with openbox or without a window manager, and the viewer on it.
class MenuPointer : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(display_.ok());
        if (GetParam()) {
            ASSERT_TRUE(display_.startWindowManager());
        }
        viewer_ = std::make_unique<ViewerProcess>(builtBinary("tolvane"));
        ASSERT_NE(viewer_->waitForWindow(), 0UL);
        viewer_->moveTo(kOpenX, kOpenY);
        closed_ = captureWindow(viewer_->window());
    }

    // The capture once the menu (and, with `more`, something beyond it) has come up in `area`.
    WindowImage shownIn(PixelRect area, int minChanged) {
        return captureUntil(viewer_->window(), [&](const WindowImage& now) {
            return changedPixels(closed_, now, area) > minChanged;
        });
    }

    PrivateDisplay display_;
    std::unique_ptr<ViewerProcess> viewer_;
    WindowImage closed_; // the window before the menu opened
};

// The first x right of `x` on row `y` where `shown` is as `closed` was: the right edge of what
// opened at `x`.
int rightEdge(const WindowImage& closed, const WindowImage& shown, int x, int y) {
    while (x < shown.width && shown.pixel(x, y) != closed.pixel(x, y)) {
        ++x;
    }
    return x;
}

TEST_P(MenuPointer, AClickFarFromTheOpenMenuClosesItAndRunsNothing) {
    ViewerProcess& viewer = *viewer_;
    const PixelRect menu{kOpenX, kOpenY, kOpenX + 150, kOpenY + 8 * kEntryHeight};
    const WindowGeometry at = windowGeometry(viewer.window());
    // GLUT takes the click's window coordinates for screen coordinates: a click this far from
    // the menu, offset by the window's place on the screen, is where it finds the entry on
    // `row`: Quit (the eighth), and Action (the fourth), which would only open its sub-menu.
    for (int row : {7, 3}) {
        SCOPED_TRACE("row " + std::to_string(row));
        viewer.moveTo(kOpenX, kOpenY);
        viewer.mouseDown(2);
        viewer.mouseUp(2);
        ASSERT_GT(changedPixels(closed_, shownIn(menu, 150 * 150), menu), 150 * 150)
            << "the menu did not open";
        viewer.moveTo(at.x + kOpenX + 150, at.y + kOpenY + 2 + row * kEntryHeight + 12);
        viewer.mouseDown(1);
        viewer.mouseUp(1);
        // The menu has closed, and the viewer still answers.
        const WindowImage gone = captureUntil(viewer.window(), [&](const WindowImage& now) {
            return changedPixels(closed_, now, menu) < 150 * 150 / 10;
        });
        EXPECT_LT(changedPixels(closed_, gone, menu), 150 * 150 / 10) << "the menu stayed open";
        viewer.key("numbersign");
        EXPECT_TRUE(viewer.waitForOutput(kAnglesZero, 60, row == 7 ? 1 : 2))
            << "the viewer does not answer";
    }
    viewer.key("Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
    EXPECT_EQ(viewer.output(), kAnglesZero + kAnglesZero);
}

TEST_P(MenuPointer, PressDragAndReleaseOnAnEntryChoosesIt) {
    ViewerProcess& viewer = *viewer_;
    viewer.mouseDown(2);
    const PixelRect menu{kOpenX, kOpenY, kOpenX + 150, kOpenY + 8 * kEntryHeight};
    const WindowImage open = shownIn(menu, 150 * 150);
    ASSERT_GT(changedPixels(closed_, open, menu), 150 * 150) << "the menu did not open";
    const int edge = rightEdge(closed_, open, kOpenX, kOpenY + 2 * kEntryHeight);
    ASSERT_LT(edge, 500);
    // Onto "Hide/Show", whose sub-menu opens to the right of it, then onto its "Model".
    const int firstRow = kOpenY + 2 + kEntryHeight / 2;
    viewer.moveTo(kOpenX + 60, firstRow);
    const PixelRect sub{edge + 2, kOpenY + 4, edge + 40, kOpenY + 3 * kEntryHeight};
    ASSERT_GT(changedPixels(closed_, shownIn(sub, 38 * 50), sub), 38 * 50)
        << "the sub-menu did not open";
    viewer.moveTo(edge + 30, firstRow);
    viewer.mouseUp(2);
    // Both arms are hidden: arm 2's place shows the background.
    const WindowImage hidden = captureUntil(viewer.window(), [&](const WindowImage& now) {
        return changedPixels(closed_, now, kArm2) > 3000;
    });
    EXPECT_TRUE(writePng(viewer.workDir() + "/hidden.png", hidden));
    EXPECT_GT(changedPixels(closed_, hidden, kArm2), 3000) << "the model is still shown";
    viewer.key("Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, MenuPointer, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Openbox" : "NoWindowManager");
                         });

} // namespace
