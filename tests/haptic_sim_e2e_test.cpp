// SPDX-License-Identifier: Apache-2.0
// The demonstration viewer with two simulated styluses, driven through real X events:
// continuous tracking switched on from the pop-up menu makes both arms follow the styluses, and
// a held button of stylus 1 shows the dark-red hand direction marker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/viewer_process.hpp"

using namespace tolvane::test;

namespace {

// Pixels of the lit dark-red marker: a clear red well short of the pure red of the axis lines,
// with hardly any green or blue.
int darkRedPixels(const WindowImage& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const unsigned p = img.pixel(x, y);
            const int r = int(p >> 16), g = int((p >> 8) & 0xff), b = int(p & 0xff);
            n += (r >= 60 && r <= 215 && g <= 40 && b <= 70 && r >= 3 * b) ? 1 : 0;
        }
    }
    return n;
}

// The pop-up menu opens at the pointer; each main-menu entry is 25 pixels tall.
// False when the menu never opened.
bool pickMenuEntry(ViewerProcess& viewer, int index) {
    viewer.moveTo(100, 100);
    const WindowImage closed = captureWindow(viewer.window());
    viewer.mouseDown(2);
    viewer.mouseUp(2);
    const PixelRect menuArea{100, 100, 260, 260};
    auto open = [&](const WindowImage& now) {
        return changedPixels(closed, now, menuArea) > 160 * 160 / 2;
    };
    if (!open(captureUntil(viewer.window(), open))) {
        return false;
    }
    viewer.moveTo(150, 100 + 25 * index + 12);
    viewer.mouseDown(2);
    viewer.mouseUp(2);
    viewer.moveTo(780, 580); // out of the way of the arms
    return true;
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(pos, end - pos);
        if (line.compare(0, prefix.size(), prefix) == 0) {
            lines.push_back(line);
        }
        pos = end + 1;
    }
    return lines;
}

const char* const kZeroAngles =
    "Angles: [S1=  0.0 S2=  0.0 S3=  0.0] [E1=  0.0 E2=  0.0] [W1=  0.0 W2=  0.0]";
const int kContinuousTrackingEntry = 6; // "Toggle Continuous Tracking (Phantom)"

TEST(HapticSimE2E, ContinuousTrackingFromTheMenuMovesBothArmsWithTheStyluses) {
    ViewerProcess viewer(builtBinary("tolvane-sim"));
    ASSERT_NE(viewer.waitForWindow("Tolvane"), 0UL);
    viewer.moveTo(780, 580);
    viewer.key("numbersign");
    const WindowImage before = captureWindow(viewer.window());

    ASSERT_TRUE(pickMenuEntry(viewer, kContinuousTrackingEntry)) << "the menu did not open";
    // Both arms leave the upright start pose for the styluses' targets, and keep following.
    const WindowImage tracking = captureUntil(
        viewer.window(), [&](const WindowImage& now) { return changedPixels(before, now) > 3000; });
    const WindowImage later = captureUntil(viewer.window(), [&](const WindowImage& now) {
        return changedPixels(tracking, now) > 300;
    });
    viewer.key("numbersign");
    const std::string dir = viewer.workDir();
    writePng(dir + "/before.png", before);
    writePng(dir + "/tracking.png", tracking);
    EXPECT_GT(changedPixels(before, tracking), 3000);
    EXPECT_GT(changedPixels(tracking, later), 300);

    viewer.key("Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
    const std::vector<std::string> angles = linesStartingWith(viewer.output(), "Angles: ");
    ASSERT_EQ(angles.size(), 2u) << viewer.output();
    EXPECT_EQ(angles[0], kZeroAngles);
    EXPECT_NE(angles[1], kZeroAngles);
}

TEST(HapticSimE2E, HeldButtonOfStylusOneShowsTheHandDirectionMarker) {
    ViewerProcess viewer(builtBinary("tolvane-sim"));
    ASSERT_NE(viewer.waitForWindow("Tolvane"), 0UL);
    viewer.moveTo(780, 580);
    // Stylus 1 holds button 1 for two seconds of every six: watch until the marker has been
    // seen both shown and gone.
    int most = 0, least = 1 << 30;
    captureUntil(
        viewer.window(),
        [&](const WindowImage& now) {
            const int n = darkRedPixels(now);
            most = n > most ? n : most;
            least = n < least ? n : least;
            return most > 5 && least == 0;
        },
        60);
    EXPECT_GT(most, 5) << "the marker never appeared";
    EXPECT_EQ(least, 0) << "the marker never went away";
    viewer.key("Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
}

} // namespace
