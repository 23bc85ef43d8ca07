// SPDX-License-Identifier: Apache-2.0
// Tolvane Studio's statuses and traces end to end: the real executable on the X display, driven
// by real key and mouse events (xdotool). What the window shows is judged by its pixels (the
// colours of the statuses, the solver view's chain) and its console (the reports), never by a
// flag inside: a status goes out of date after each kind of edit, live tracking never says
// "reached" off the target, a jog clears the trace, Step ends a solve on its last counted pass,
// detached styluses leave nothing running and turn no hand, a slice's last cells are drawn.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/studio_test.hpp"
#include "tests/support/viewer_process.hpp"
#include "tests/support/wait_until.hpp"

using namespace tolvane::test;

namespace {

// The studio's 1680 x 800 window (pixels from the top left).
constexpr int kSliderCentre = 166, kRow = 23; // the joint sliders; 23 pixels a row
constexpr int kArm2JointY = 404;              // arm 2 S1's row
constexpr int kSolveInstantlyX = 107;         // each arm's "Solve instantly"
constexpr int kArm1ButtonsY = 318, kArm2ButtonsY = 622;
constexpr int kLoadAnglesX = 204, kArm2LoadY = 645; // arm 2's "Load ri10vod.txt"
constexpr int kLiveTrackingX = 16, kLiveTrackingY = 783;
constexpr int kViewLeft = 400, kViewWidth = 880, kViewHeight = 610;
constexpr int kStepX = 1391, kSolverButtonsY = 105; // Solver: "Step: one pass"
constexpr int kTabsY = 60, kReachTabX = 1364, kStylusTabX = 1422;
constexpr int kShowSliceX = 1297, kShowSliceY = 82, kGrid64X = 1430, kGridY = 197; // Reach
constexpr int kDetachX = 1548, kStylus1RowY = 167, kStylus2RowY = 280;             // Styluses

// Each arm's status line in the arms panel, and the 3-D view.
const PixelRect kArm1Status{0, 70, 390, 90};
const PixelRect kArm2Status{0, 375, 390, 395};
const PixelRect kView{kViewLeft, 0, kViewLeft + kViewWidth, kViewHeight};
const PixelRect kViewLeftPart{kViewLeft, 0, 930, kViewHeight};
const PixelRect kViewBelowOverlay{930, 110, kViewLeft + kViewWidth, kViewHeight};
const PixelRect kInsight{kViewLeft + kViewWidth, 0, 1680, 800};

// The statuses' colours: reached, out of date, anything else (not reached, stopped ...).
constexpr unsigned kReached = 0x6EE678, kOutOfDate = 0xA0AAFF, kOther = 0xFFB446;
// The solver view's chain of the pass shown.
constexpr unsigned kChain = 0xFF59D9;

// Pixels of exactly `colour` inside `area`.
int pixelsOf(const WindowImage& image, unsigned colour, PixelRect area) {
    int n = 0;
    for (int y = std::max(0, area.y0); y < std::min(image.height, area.y1); ++y) {
        for (int x = std::max(0, area.x0); x < std::min(image.width, area.x1); ++x) {
            n += image.pixel(x, y) == colour ? 1 : 0;
        }
    }
    return n;
}

// Pixels within 3 of `colour` in each channel inside `area` (blended lines land near it).
int pixelsNear(const WindowImage& image, unsigned colour, PixelRect area) {
    int n = 0;
    auto channel = [](unsigned c, int shift) { return int((c >> shift) & 0xFF); };
    for (int y = std::max(0, area.y0); y < std::min(image.height, area.y1); ++y) {
        for (int x = std::max(0, area.x0); x < std::min(image.width, area.x1); ++x) {
            const unsigned p = image.pixel(x, y);
            bool near = true;
            for (int shift : {0, 8, 16}) {
                near = near && std::abs(channel(p, shift) - channel(colour, shift)) <= 3;
            }
            n += near ? 1 : 0;
        }
    }
    return n;
}

// A click at (x, y) once a frame has shown the pointer there.
void click(ViewerProcess& studio, int x, int y) {
    studio.moveTo(x, y);
    ASSERT_TRUE(studio.waitUntilDrawn());
    runCommand("xdotool click 1");
}

// Gives the 3-D view the keyboard: a click on its background, away from the targets.
void focusView(ViewerProcess& studio) {
    click(studio, kViewLeft + 60, kViewHeight - 60);
    ASSERT_TRUE(studio.waitUntilDrawn());
}

// Writes the pose file the studio loads with Ctrl+O.
bool writePose(const ViewerProcess& studio, const std::string& arm1Target,
               const std::string& arm2Target) {
    std::FILE* f = std::fopen((studio.workDir() + "/tolvane-pose.txt").c_str(), "w");
    if (f == nullptr) {
        return false;
    }
    std::fprintf(f,
                 "tolvane-studio pose 1\narm1 angles 0 0 0 0 0 0 0\narm1 target %s\n"
                 "arm2 angles 0 0 0 0 0 0 0\narm2 target %s\nhand 0 0 0\n",
                 arm1Target.c_str(), arm2Target.c_str());
    return std::fclose(f) == 0;
}

// The window's pixels once `done` holds for them.
WindowImage shownOnce(ViewerProcess& studio, const std::function<bool(const WindowImage&)>& done) {
    return captureUntil(studio.window(), done, 30);
}

class StudioStatusE2E : public StudioTest {};

// After a solve that reached, each kind of edit of the arm shows its status out of date at once,
// in the panel and beside the target: no "reached" left anywhere.
TEST_F(StudioStatusE2E, EachKindOfEditShowsTheStatusOutOfDate) {
    start();
    {
        std::FILE* f = std::fopen((studio().workDir() + "/ri10vod.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("10 20 30 40 0 0 0\n", f);
        std::fclose(f);
    }
    // Target 2 in the front view (the eye along +x, +y to the right): 50 cm right of the
    // centre, 164.16 cm deep, where a pixel spans 2 * 164.16 * tan(32.5) / 610 cm.
    const double pixel = 2 * 164.155 * std::tan(32.5 * M_PI / 180) / kViewHeight;
    const int target2X = int(std::lround(kViewLeft + kViewWidth / 2 + 50 / pixel));
    const struct {
        const char* edit;
        std::function<void()> make;
    } cases[] = {
        {"15 jogs of arm 2's S1", [&] { studio().type("!!!!!!!!!!!!!!!"); }},
        {"arm 2's S2 slider",
         [&] {
             drag(studio(), kSliderCentre, kArm2JointY + kRow, kSliderCentre + 30,
                  kArm2JointY + kRow);
         }},
        {"Load ri10vod.txt", [&] { click(studio(), kLoadAnglesX, kArm2LoadY); }},
        {"target 2 dragged",
         [&] {
             studio().key("f");
             ASSERT_TRUE(studio().waitUntilDrawn());
             drag(studio(), target2X, kViewHeight / 2, target2X + 60, kViewHeight / 2);
         }},
    };
    int solves = 0;
    for (const auto& c : cases) {
        focusView(studio());
        studio().key("Home");
        click(studio(), kSolveInstantlyX, kArm2ButtonsY);
        ASSERT_TRUE(studio().waitForOutput("CCD Algorithm - Solved in ", 60, ++solves)) << c.edit;
        const WindowImage solved = shownOnce(
            studio(), [](const WindowImage& i) { return pixelsOf(i, kReached, kArm2Status) > 0; });
        ASSERT_GT(pixelsOf(solved, kReached, kArm2Status), 0) << c.edit;
        ASSERT_GT(pixelsOf(solved, kReached, kView), 0) << c.edit << ": no label by the target";
        focusView(studio());
        c.make();
        const WindowImage edited = shownOnce(studio(), [](const WindowImage& i) {
            return pixelsOf(i, kOutOfDate, kArm2Status) > 0 && pixelsOf(i, kReached, kView) == 0;
        });
        EXPECT_GT(pixelsOf(edited, kOutOfDate, kArm2Status), 0) << c.edit;
        EXPECT_EQ(pixelsOf(edited, kReached, kArm2Status), 0) << c.edit;
        EXPECT_EQ(pixelsOf(edited, kReached, kView), 0) << c.edit << ": still reached in the view";
        EXPECT_GT(pixelsOf(edited, kOutOfDate, kView), 0) << c.edit;
    }
}

// Live tracking with target 1 pushed far out of reach (Ctrl+Up 100 times): the status is the
// tracking solves' "not reached", never the "reached" it began with.
TEST_F(StudioStatusE2E, LiveTrackingOffTheTargetIsNotReached) {
    start();
    click(studio(), kLiveTrackingX, kLiveTrackingY);
    const WindowImage tracking = shownOnce(
        studio(), [](const WindowImage& i) { return pixelsOf(i, kReached, kArm1Status) > 0; });
    ASSERT_GT(pixelsOf(tracking, kReached, kArm1Status), 0);
    focusView(studio());
    std::string keys;
    for (int i = 0; i < 100; ++i) {
        keys += i == 0 ? "ctrl+Up" : " ctrl+Up";
    }
    studio().key(keys);
    ASSERT_TRUE(studio().waitUntilDrawn());
    const WindowImage far = shownOnce(
        studio(), [](const WindowImage& i) { return pixelsOf(i, kOther, kArm1Status) > 0; });
    EXPECT_GT(pixelsOf(far, kOther, kArm1Status), 0);
    EXPECT_EQ(pixelsOf(far, kReached, kArm1Status), 0);
    EXPECT_EQ(pixelsOf(far, kOutOfDate, kArm1Status), 0) << "the tracking solve is the status";
}

// The solver view's chain of a traced solve is drawn until a jog moves the arm, then not.
TEST_F(StudioStatusE2E, AJogAfterATracedSolveClearsTheTrace) {
    start();
    ASSERT_TRUE(writePose(studio(), "-60 -25 85", "42 0 50"));
    focusView(studio());
    studio().key("ctrl+o");
    ASSERT_TRUE(studio().waitForOutput("Pose loaded from tolvane-pose.txt"));
    click(studio(), kSolveInstantlyX, kArm1ButtonsY);
    ASSERT_TRUE(studio().waitForOutput("CCD Algorithm - Solved in "));
    const WindowImage traced =
        shownOnce(studio(), [](const WindowImage& i) { return pixelsNear(i, kChain, kView) > 50; });
    ASSERT_GT(pixelsNear(traced, kChain, kView), 50) << "no chain drawn";
    focusView(studio());
    studio().key("3");
    ASSERT_TRUE(studio().waitUntilDrawn());
    const WindowImage jogged =
        shownOnce(studio(), [](const WindowImage& i) { return pixelsNear(i, kChain, kView) == 0; });
    EXPECT_EQ(pixelsNear(jogged, kChain, kView), 0);
}

// A solve of 20 counted passes (its 21st step reaches by the elbow step alone) stepped 20 times
// prints its report after the 20th press, and nothing says "stopped" on the way.
TEST_F(StudioStatusE2E, ATwentyPassSolveSteppedTwentyTimesPrintsItsReport) {
    start();
    ASSERT_TRUE(writePose(studio(), "-60 -25 85", "42 0 50"));
    focusView(studio());
    studio().key("ctrl+o");
    ASSERT_TRUE(studio().waitForOutput("Pose loaded from tolvane-pose.txt"));
    for (int press = 1; press <= 20; ++press) {
        EXPECT_EQ(studio().output().find("CCD Algorithm"), std::string::npos)
            << "ended before press " << press;
        click(studio(), kStepX, kSolverButtonsY);
        ASSERT_TRUE(studio().waitUntilDrawn());
    }
    ASSERT_TRUE(studio().waitForOutput("CCD Algorithm - Solved in 20 iterations (Error   0.097)"))
        << studio().output();
    EXPECT_EQ(studio().output().find("stopped"), std::string::npos) << studio().output();
}

// The report of arm 2's solve toward (10, -60, 90) after its pose file is loaded, from
// "Arm 2:" on.
std::string arm2Report(ViewerProcess& studio) {
    EXPECT_TRUE(writePose(studio, "42 0 50", "10 -60 90"));
    focusView(studio);
    studio.key("ctrl+o");
    EXPECT_TRUE(studio.waitForOutput("Pose loaded from tolvane-pose.txt"));
    click(studio, kSolveInstantlyX, kArm2ButtonsY);
    EXPECT_TRUE(studio.waitForOutput("              : Z=("));
    EXPECT_TRUE(studio.waitUntilDrawn());
    const std::string out = studio.output();
    const size_t at = out.find("Arm 2:\n");
    if (at == std::string::npos) {
        return "";
    }
    // Up to the angle lines the wait printed after it.
    const size_t end = out.find("Angles: ", at);
    return out.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Both styluses given on the command line, then detached: no frame is drawn while nothing
// moves, and a solve is a fresh studio's, hand and report alike.
TEST_F(StudioStatusE2E, DetachedStylusesLeaveNothingRunningAndTurnNoHand) {
    start();
    const std::string fresh = arm2Report(studio());
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(fresh.find("Phantom"), std::string::npos);
    studio().key("ctrl+q");
    ASSERT_EQ(studio().waitForExit(), 0);

    start({"--styluses", "scripted"});
    click(studio(), kStylusTabX, kTabsY);
    click(studio(), kDetachX, kStylus2RowY);
    click(studio(), kDetachX, kStylus1RowY);
    ASSERT_TRUE(studio().waitForOutput("Stylus 1 detached"));
    ASSERT_TRUE(studio().waitForOutput("Stylus 2 detached")) << studio().output();
    EXPECT_TRUE(quietForASecond()) << framesDrawn() << " frames and counting";
    EXPECT_EQ(arm2Report(studio()), fresh);
}

// A 64 x 64 slice: once its last cells are solved the window shows them with no input; a frame
// drawn afterwards for a pointer's move shows nothing new.
TEST_F(StudioStatusE2E, TheLastCellsOfASliceAreDrawnWithNoInput) {
    start();
    click(studio(), kReachTabX, kTabsY);
    click(studio(), kGrid64X, kGridY);
    click(studio(), kShowSliceX, kShowSliceY);
    // Off the tab's controls at once, so that no hover changes them later; no input after it.
    studio().moveTo(kViewLeft + 5, kViewHeight - 5);
    ASSERT_TRUE(studio().waitForOutput("Reach slice of arm 1: 64 x 64 cells"));
    const size_t printed = framesDrawn();
    // Idle: the frames owed drawn, none more.
    ASSERT_TRUE(quietForASecond());
    EXPECT_GT(framesDrawn(), printed) << "no frame after the last cells";
    const WindowImage idle = captureWindow(studio().window());
    studio().moveTo(kViewLeft + 6, kViewHeight - 6); // frames for the move, nothing else
    ASSERT_TRUE(studio().waitUntilDrawn());
    const WindowImage moved = captureWindow(studio().window());
    // The tab, and the view but for its overlay (the frame's time) at the top right.
    EXPECT_EQ(changedPixels(idle, moved, kInsight), 0) << "the tab changed once the pointer moved";
    EXPECT_EQ(changedPixels(idle, moved, kViewLeftPart), 0) << "the view changed after a move";
    EXPECT_EQ(changedPixels(idle, moved, kViewBelowOverlay), 0) << "the view changed after a move";
}

} // namespace
