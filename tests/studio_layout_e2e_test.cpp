// SPDX-License-Identifier: Apache-2.0
// The studio's window on small desktops and at a larger UI scale, each on an X server of the
// case's own: under openbox on a laptop-sized screen the whole frame, title bar included, lies
// within the work area; the UI scale (Ctrl with +, and the X server's Xft.dpi at the start)
// draws the panels' text taller. And the view's labels: two statuses that would share a line
// are drawn on two.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>

#include "tests/support/private_display.hpp"
#include "tests/support/studio_test.hpp"
#include "tests/support/viewer_process.hpp"
#include "tests/support/wait_until.hpp"

// Last: Xlib's macros (None, Bool, Status) would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace tolvane::test;

namespace {

constexpr const char* kTitle = "Tolvane Studio";

// The CARDINAL property `name` of `window` on the current display: up to 4 values; how many.
int cardinals(Window window, const char* name, long values[4]) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        return 0;
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int n = 0;
    if (XGetWindowProperty(d, window == 0 ? DefaultRootWindow(d) : window,
                           XInternAtom(d, name, False), 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        for (; type == XA_CARDINAL && format == 32 && n < int(count) && n < 4; ++n) {
            values[n] = reinterpret_cast<const long*>(data)[n];
        }
        XFree(data);
    }
    XCloseDisplay(d);
    return n;
}

// The window's frame as its manager drew it, root coordinates: x, y, width, height.
struct Frame {
    long x = 0, y = 0, w = 0, h = 0;
};
bool frameOf(Window window, Frame& frame) {
    long e[4] = {};
    if (cardinals(window, "_NET_FRAME_EXTENTS", e) != 4) {
        return false;
    }
    const WindowGeometry g = windowGeometry(window);
    if (g.width == 0) {
        return false;
    }
    frame = Frame{g.x - e[0], g.y - e[2], g.width + e[0] + e[1], g.height + e[2] + e[3]};
    return true;
}

// The height, pixels, of the first band of rows from the top of the window whose left part
// holds text-white pixels: the left panel's title (its text and arrow) at the UI scale.
int titleTextHeight(Window window) {
    const WindowImage img = captureWindow(window);
    int first = -1;
    for (int y = 0; y < img.height && y < 200; ++y) {
        bool lit = false;
        for (int x = 0; x < 160 && x < img.width && !lit; ++x) {
            const unsigned p = img.pixel(x, y);
            lit = ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
        }
        if (lit && first < 0) {
            first = y;
        } else if (!lit && first >= 0) {
            return y - first;
        }
    }
    return 0;
}

// The bands of rows of the 3-D view (the default window's: 400 to 1280 across, 610 high) that
// hold pixels of `colour` (0xRRGGBB): one for each line of text drawn in it.
int rowBands(const WindowImage& img, unsigned colour) {
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < 610 && y < img.height; ++y) {
        bool lit = false;
        for (int x = 400; x < 1280 && x < img.width && !lit; ++x) {
            lit = img.pixel(x, y) == colour;
        }
        bands += lit && !inBand ? 1 : 0;
        inBand = lit;
    }
    return bands;
}

// Sets the X server's resources (what xrdb would load) to `text`.
void setResources(const std::string& text) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.c_str()), int(text.size()));
    XCloseDisplay(d);
}

} // namespace

TEST(StudioLayoutE2E, TheWholeFrameFitsALaptopsDesktopUnderOpenbox) {
    for (const char* screen : {"1366x768x24", "1280x720x24"}) {
        SCOPED_TRACE(screen);
        PrivateDisplay display(screen);
        ASSERT_TRUE(display.ok());
        ASSERT_TRUE(display.startWindowManager());
        // The manager names the work area a moment after it takes the screen.
        long work[4] = {};
        ASSERT_TRUE(waitFor([&] { return cardinals(0, "_NET_WORKAREA", work) == 4; }));
        ViewerProcess studio(TOLVANE_STUDIO);
        const Window window = studio.waitForWindow(kTitle);
        ASSERT_NE(window, 0UL);
        ASSERT_TRUE(display.waitManaged(window));
        Frame f;
        const auto fits = [&] {
            return frameOf(window, f) && f.x >= work[0] && f.y >= work[1] &&
                   f.x + f.w <= work[0] + work[2] && f.y + f.h <= work[1] + work[3];
        };
        EXPECT_TRUE(waitFor(fits)) << "frame " << f.w << " x " << f.h << " at " << f.x << ", "
                                   << f.y << "; work area " << work[2] << " x " << work[3];
        // As large as the work area lets it be, not a token window.
        EXPECT_GT(f.w, work[2] * 3 / 4);
        EXPECT_GT(f.h, work[3] * 3 / 4);
        ASSERT_TRUE(studio.signal(SIGTERM));
        studio.waitForExit();
    }
}

TEST(StudioLayoutE2E, TheUiScaleDrawsTheTextTaller) {
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    int plain = 0;
    {
        ViewerProcess studio(TOLVANE_STUDIO);
        const Window window = studio.waitForWindow(kTitle);
        ASSERT_NE(window, 0UL);
        ASSERT_TRUE(studio.waitUntilDrawn());
        plain = titleTextHeight(window);
        ASSERT_GE(plain, 7); // the 13-pixel font's capitals
        ASSERT_LE(plain, 13);
        // Four steps of Ctrl and + (the = key it shares): twice the size.
        studio.key("ctrl+equal ctrl+equal ctrl+equal ctrl+equal");
        ASSERT_TRUE(studio.waitUntilDrawn());
        const int larger = titleTextHeight(window);
        EXPECT_GE(larger, plain * 17 / 10) << plain << " then " << larger;
        EXPECT_LE(larger, plain * 23 / 10) << plain << " then " << larger;
        // Ctrl and - takes it back.
        studio.key("ctrl+minus ctrl+minus ctrl+minus ctrl+minus");
        ASSERT_TRUE(studio.waitUntilDrawn());
        EXPECT_EQ(titleTextHeight(window), plain);
        studio.key("ctrl+q");
        EXPECT_EQ(studio.waitForExit(), 0);
    }
    // A server set to 192 dpi starts the studio at twice the size.
    setResources("Xft.dpi:\t192\n");
    ViewerProcess studio(TOLVANE_STUDIO);
    const Window window = studio.waitForWindow(kTitle);
    ASSERT_NE(window, 0UL);
    ASSERT_TRUE(studio.waitUntilDrawn());
    const int atDpi = titleTextHeight(window);
    EXPECT_GE(atDpi, plain * 17 / 10) << plain << " then " << atDpi;
    EXPECT_LE(atDpi, plain * 23 / 10) << plain << " then " << atDpi;
    studio.key("ctrl+q");
    EXPECT_EQ(studio.waitForExit(), 0);
}

class StudioLabelsE2E : public StudioTest {};

TEST_F(StudioLabelsE2E, BothArmsStatusesAreDrawnOnLinesOfTheirOwn) {
    start();
    // Both targets at the same height side by side in the Home view, zoomed out: after "@"
    // their statuses, each below its target, would run into one another on one line.
    studio().moveTo(840, 300);
    runCommand("xdotool click --repeat 6 --delay 30 5");
    studio().key("at");
    ASSERT_TRUE(studio().waitForOutput("CCD Algorithm - Solved in ", 60, 2));
    ASSERT_TRUE(studio().waitUntilDrawn());
    const unsigned reachedGreen = 0x6EE678; // the status colour of a reached target
    EXPECT_EQ(rowBands(captureWindow(studio().window()), reachedGreen), 2)
        << "the two statuses are not on two lines of their own";
}
