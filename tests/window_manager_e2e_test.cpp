// SPDX-License-Identifier: Apache-2.0
// The viewer's window under window managers that break the rules, each a stand-in of the test's
// own on an X display of its own: one that takes the window in but ignores its being mapped
// again after the viewer withdrew it, and one that never sets WM_STATE. Whatever the manager
// does, the window is shown soon after the viewer first maps it, with its title, size, position
// and class, and the viewer's start waits on the manager only briefly.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "tests/support/private_display.hpp"
#include "tests/support/stand_in_manager.hpp"
#include "tests/support/viewer_process.hpp"
#include "tests/support/wait_until.hpp"

// Last: Xlib's macros (None, Bool, Status) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace tolvane::test;

namespace {

using Quirk = StandInManager::Quirk;
using Clock = StandInManager::Clock;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Whether `window` is viewable (mapped, as its ancestors are) on the current display.
bool viewable(Window window) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        return false;
    }
    XWindowAttributes a{};
    const bool shown = XGetWindowAttributes(d, window, &a) != 0 && a.map_state == IsViewable;
    XCloseDisplay(d);
    return shown;
}

// The window's class hint, "instance/class"; empty when it has none.
std::string classHint(Window window) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        return "";
    }
    XClassHint hint{};
    std::string found;
    if (XGetClassHint(d, window, &hint) != 0) {
        found = std::string(hint.res_name) + "/" + hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    XCloseDisplay(d);
    return found;
}

bool hasDrawnPixel(const WindowImage& img) {
    for (unsigned char c : img.rgb) {
        if (c != 0) {
            return true;
        }
    }
    return false;
}

class OddWindowManager : public ::testing::TestWithParam<Quirk> {};

std::string quirkName(Quirk quirk) {
    return quirk == Quirk::IgnoresRemap ? "IgnoresTheRemap" : "NeverSetsWmState";
}

} // namespace

namespace tolvane::test {
void PrintTo(StandInManager::Quirk quirk, std::ostream* os) {
    *os << quirkName(quirk);
}
} // namespace tolvane::test

namespace {

TEST_P(OddWindowManager, ShowsTheWindowSoonAfterItsFirstMapAndStartsAtOnce) {
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    StandInManager manager(GetParam());
    ASSERT_TRUE(manager.ok());
    ViewerProcess viewer(builtBinary("tolvane"));
    ASSERT_TRUE(waitFor([&] { return manager.firstWindow() != 0; }));
    const Window window = manager.firstWindow();
    const Clock::time_point firstMap = manager.seen(window).firstMapRequest;

    // Shown, and drawn into: the viewer's frames have begun, its start is over.
    ASSERT_TRUE(waitFor(
        [&] {
            return manager.seen(window).mapped && viewable(window) &&
                   hasDrawnPixel(captureWindow(window));
        },
        20))
        << "the window was never shown";
    const Clock::time_point drawn = Clock::now();
    const StandInManager::Seen seen = manager.seen(window);
    EXPECT_GT(seen.unmaps, 0) << "the viewer never handed the window back";
    EXPECT_LT(secondsBetween(firstMap, drawn), 0.5);
    // The hand-over ends when the window is mapped for the last time.
    EXPECT_LT(secondsBetween(firstMap, seen.lastMapped), 0.3);

    const WindowGeometry g = windowGeometry(window);
    EXPECT_EQ(g.x, 400);
    EXPECT_EQ(g.y, 300);
    EXPECT_EQ(g.width, 800);
    EXPECT_EQ(g.height, 600);
    EXPECT_EQ(runCommand("xdotool getwindowname " + std::to_string(window)), "Tolvane");
    EXPECT_EQ(classHint(window), "tolvane/Tolvane");

    ASSERT_EQ(viewer.waitForWindow(), window);
    viewer.key("numbersign");
    EXPECT_TRUE(viewer.waitForOutput("Angles: "));
    viewer.key("Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Quirks, OddWindowManager,
                         ::testing::Values(Quirk::IgnoresRemap, Quirk::NeverSetsState),
                         [](const ::testing::TestParamInfo<Quirk>& info) {
                             return quirkName(info.param);
                         });

// A quit signal while the viewer waits for the manager to show its window again ends that wait:
// the process ends by the signal without mapping the window once more.
TEST(OddWindowManagerSignal, SigtermDuringTheHandOverTakesTheExitPath) {
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    StandInManager manager(Quirk::IgnoresRemap);
    ASSERT_TRUE(manager.ok());
    ViewerProcess viewer(builtBinary("tolvane"));
    // Withdrawn by the viewer, and its map request since ignored.
    ASSERT_TRUE(waitFor([&] {
        const Window w = manager.firstWindow();
        return w != 0 && manager.seen(w).mapRequests >= 2 && !manager.seen(w).mapped;
    }));
    const Window window = manager.firstWindow();
    ASSERT_TRUE(viewer.signal(SIGTERM));
    EXPECT_EQ(viewer.waitForExit(), 128 + SIGTERM);
    EXPECT_FALSE(manager.seen(window).mapped) << "the window was mapped after the signal";
}

} // namespace
