// SPDX-License-Identifier: Apache-2.0
// The viewer's window under window managers that break the rules, each a stand-in of the test's
// own on an X display of its own: one that takes the window in but ignores its being mapped
// again after the viewer withdrew it, and one that never sets WM_STATE. Whatever the manager
// does, the window of the viewer and of the studio is shown soon after it is first mapped, with
// its title, size, position and class, and the start waits on the manager only briefly.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <tuple>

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

std::string quirkName(Quirk quirk) {
    return quirk == Quirk::IgnoresRemap ? "IgnoresTheRemap" : "NeverSetsWmState";
}

// A program whose window is handed to the manager, and how it looks and quits.
struct Program {
    const char* name;
    std::string binary;
    const char* title;
    const char* windowClass; // "instance/class"
    WindowGeometry place;    // where it opens, and its size
    const char* quitKey;
};

const Program kPrograms[] = {
    {"Viewer",
     builtBinary("tolvane"),
     "Tolvane",
     "tolvane/Tolvane",
     {400, 300, 800, 600},
     "Escape"},
    {"Studio",
     TOLVANE_STUDIO,
     "Tolvane Studio",
     "tolvane-studio/Tolvane-studio",
     {120, 80, 1680, 800},
     "ctrl+q"},
};

using Case = std::tuple<Program, Quirk>;

class OddWindowManager : public ::testing::TestWithParam<Case> {};

} // namespace

namespace tolvane::test {
void PrintTo(StandInManager::Quirk quirk, std::ostream* os) {
    *os << quirkName(quirk);
}
} // namespace tolvane::test

namespace {

void PrintTo(const Program& program, std::ostream* os) {
    *os << program.name;
}

TEST_P(OddWindowManager, ShowsTheWindowSoonAfterItsFirstMapAndStartsAtOnce) {
    const auto& [program, quirk] = GetParam();
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    StandInManager manager(quirk);
    ASSERT_TRUE(manager.ok());
    ViewerProcess viewer(program.binary);
    ASSERT_TRUE(waitFor([&] { return manager.firstWindow() != 0; }));
    const Window window = manager.firstWindow();
    const Clock::time_point firstMap = manager.seen(window).firstMapRequest;

    // Shown, and drawn into: the program's frames have begun, its start is over.
    ASSERT_TRUE(waitFor(
        [&] {
            return manager.seen(window).mapped && viewable(window) &&
                   hasDrawnPixel(captureWindow(window));
        },
        20))
        << "the window was never shown";
    const StandInManager::Seen seen = manager.seen(window);
    EXPECT_GT(seen.unmaps, 0) << "the window was never handed back";
    // The start waited on the manager (the hand-over, which ends when the window is mapped for
    // the last time, shown from then on) under 0.3 s after the first map, so the window was
    // shown well within half a second of it. The first frame's own cost, which a loaded machine
    // stretches, is in neither figure.
    EXPECT_LT(secondsBetween(firstMap, seen.lastMapped), 0.3);

    const WindowGeometry g = windowGeometry(window);
    EXPECT_EQ(g.x, program.place.x);
    EXPECT_EQ(g.y, program.place.y);
    EXPECT_EQ(g.width, program.place.width);
    EXPECT_EQ(g.height, program.place.height);
    EXPECT_EQ(runCommand("xdotool getwindowname " + std::to_string(window)), program.title);
    EXPECT_EQ(classHint(window), program.windowClass);

    ASSERT_EQ(viewer.waitForWindow(program.title), window);
    if (std::string(program.name) == "Viewer") {
        viewer.key("numbersign");
        EXPECT_TRUE(viewer.waitForOutput("Angles: "));
    }
    viewer.key(program.quitKey);
    EXPECT_EQ(viewer.waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Quirks, OddWindowManager,
                         ::testing::Combine(::testing::ValuesIn(kPrograms),
                                            ::testing::Values(Quirk::IgnoresRemap,
                                                              Quirk::NeverSetsState)),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    quirkName(std::get<1>(info.param));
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
