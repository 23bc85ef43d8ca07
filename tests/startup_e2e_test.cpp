// SPDX-License-Identifier: Apache-2.0
// The real viewer binary on the X display: its window, its background, its size and its exit.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/gl_window.hpp"
#include "tests/support/private_display.hpp"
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

TEST(StartupE2E, WindowResizedBeyondWhatTheRendererDrawsIsSizedBackAndKeepsDrawing) {
    // The renderer's limit, from a GL context of the test's own on the shared display.
    openTestWindow();
    GLint largest[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
    ASSERT_GT(largest[0], 0);
    ASSERT_GT(largest[1], 0);
    const int wantWidth = std::min(32767, int(largest[0]));
    const int wantHeight = std::min(32767, int(largest[1]));

    // On a display of its own: a window this large would cover the other tests' windows.
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    ViewerProcess viewer(builtBinary("tolvane"));
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    // The largest size X allows; Mesa's software renderer crashed drawing into it.
    runCommand("xdotool windowsize " + std::to_string(viewer.window()) + " 32767 32767");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    WindowGeometry g = windowGeometry(viewer.window());
    while ((g.width != wantWidth || g.height != wantHeight) &&
           std::chrono::steady_clock::now() < deadline && viewer.signal(0)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        g = windowGeometry(viewer.window());
    }
    EXPECT_EQ(g.width, wantWidth);
    EXPECT_EQ(g.height, wantHeight);
    ASSERT_TRUE(viewer.waitUntilDrawn()) << "no frames drawn at the new size";
    viewer.key("Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
}
