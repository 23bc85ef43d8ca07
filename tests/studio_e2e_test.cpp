// SPDX-License-Identifier: Apache-2.0
// Tolvane Studio end to end: the real executable on the X display, driven by real key and mouse
// events (xdotool); the joints read back from its --angles file (one line a drawn frame), its
// console and its window's pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/call_log.hpp"
#include "tests/support/studio_test.hpp"
#include "tests/support/viewer_process.hpp"
#include "tests/support/wait_until.hpp"
#include "tests/support/x_clipboard.hpp"

using namespace tolvane::test;

namespace {

// The panel's layout in the studio's 1680 x 800 window (pixels from the top left).
constexpr int kSliderCentre = 166;                  // where a slider shows 0
constexpr int kFieldX = 340;                        // the joints' number fields
constexpr int kArm1JointY = 100, kArm2JointY = 404; // S1's row of each arm; 23 pixels a row
constexpr int kRow = 23;
constexpr int kArm1SolveX = 29, kArm1StopX = 198, kArm1ButtonsY = 318;
constexpr int kCopyAllX = 440, kCopyAllY = 647; // the log's Copy all button
// The 3-D view: right of the 400-pixel panel, above the 190-pixel log.
constexpr int kViewLeft = 400, kViewWidth = 880, kViewHeight = 610;

// Both arms' angles in the last line of the angle file (arm 1's seven, then arm 2's), read as
// the floats they were written from; empty before the first frame.
std::vector<float> lastAngles(const ViewerProcess& studio) {
    const std::vector<std::string> lines = readLines(studio.workDir() + "/angles.txt");
    std::vector<float> angles;
    if (lines.empty()) {
        return angles;
    }
    std::istringstream in(lines.back());
    std::string frame, word;
    in >> frame;
    while (in >> word) {
        angles.push_back(std::strtof(word.c_str(), nullptr));
    }
    return angles.size() == 14 ? angles : std::vector<float>{};
}

// The three numbers of the last "Target N dragged to (x, y, z) cm" line.
std::vector<double> lastDraggedTarget(const std::string& out) {
    const size_t at = out.rfind("dragged to (");
    std::vector<double> xyz(3, NAN);
    if (at != std::string::npos) {
        std::sscanf(out.c_str() + at, "dragged to (%lf, %lf, %lf)", &xyz[0], &xyz[1], &xyz[2]);
    }
    return xyz;
}

class StudioE2E : public StudioTest {};

TEST_F(StudioE2E, ASliderDragMovesItsJointAndCtrlMakesItFiner) {
    start();
    drag(studio(), kSliderCentre, kArm1JointY, kSliderCentre + 60, kArm1JointY);
    ASSERT_TRUE(studio().waitUntilDrawn());
    std::vector<float> a = lastAngles(studio());
    ASSERT_EQ(a.size(), 14u);
    const float plain = a[0];
    EXPECT_GT(plain, 60.0f); // about 360 degrees over the slider's 264 pixels
    for (int j = 1; j < 14; ++j) {
        EXPECT_EQ(a[j], 0.0f) << "joint " << j;
    }

    // The same 60 pixels on arm 2's S2 with Ctrl held: a tenth of the rate.
    runCommand("xdotool keydown ctrl");
    drag(studio(), kSliderCentre, kArm2JointY + kRow, kSliderCentre + 60, kArm2JointY + kRow);
    runCommand("xdotool keyup ctrl");
    ASSERT_TRUE(studio().waitUntilDrawn());
    a = lastAngles(studio());
    ASSERT_EQ(a.size(), 14u);
    EXPECT_NEAR(a[7 + 1], plain / 10, plain / 40);
    EXPECT_EQ(a[0], plain);
}

TEST_F(StudioE2E, ATypedValueIsTakenExactlyWithinTheRange) {
    start();
    const struct {
        const char* typed;
        int joint;
        float expected;
    } cases[] = {{"12.3456789", 2, std::strtof("12.3456789", nullptr)},
                 {"250", 3, -110.0f},
                 {"179.999", 5, std::strtof("179.999", nullptr)}};
    for (const auto& c : cases) {
        studio().moveTo(kFieldX, kArm1JointY + c.joint * kRow);
        runCommand("xdotool click 1");
        studio().key("ctrl+a");
        studio().type(c.typed);
        studio().key("Return");
        studio().moveTo(kViewLeft + 100, 100);
        ASSERT_TRUE(studio().waitUntilDrawn());
        const std::vector<float> a = lastAngles(studio());
        ASSERT_EQ(a.size(), 14u);
        EXPECT_EQ(a[c.joint], c.expected) << c.typed;
    }
}

// Both arms solved with "@" after the same target keys: the studio's reports are the viewer's,
// each preceded by the arm it belongs to.
TEST_F(StudioE2E, TheSolveReportsAreTheViewersNamingTheirArm) {
    const std::string keys = "ctrl+Up ctrl+Up ctrl+Up ctrl+Prior ctrl+Left Up Up";
    ViewerProcess viewer(builtBinary("tolvane"));
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    viewer.key(keys);
    viewer.key("at");
    ASSERT_TRUE(viewer.waitForOutput("CCD Algorithm", 120, 2));
    ASSERT_TRUE(viewer.waitForOutput("              : Z=(", 60, 2));
    viewer.key("Escape");
    ASSERT_EQ(viewer.waitForExit(), 0);
    const std::string expected = viewer.output();
    const size_t second = expected.find("CCD Algorithm", 1);
    ASSERT_NE(second, std::string::npos);

    start();
    const size_t before = studio().output().size(); // the start's angle lines
    studio().key(keys);
    studio().key("at");
    ASSERT_TRUE(studio().waitForOutput("              : Z=(", 120, 2));
    // Both solves run at once: the one with fewer passes reports first.
    const std::string first = "Arm 1:\n" + expected.substr(0, second);
    const std::string last = "Arm 2:\n" + expected.substr(second);
    const std::string out = studio().output().substr(before);
    EXPECT_TRUE(out == first + last || out == last + first) << out;
}

// The report of arm `arm` printed at or after `from` in `out`: its "Arm N:" line through the
// report's last line; empty when there is none.
std::string reportOf(const std::string& out, size_t from, int arm) {
    const size_t at = out.find("Arm " + std::to_string(arm) + ":\n", from);
    const size_t last = out.find("              : Z=(", at);
    const size_t end = out.find('\n', last);
    return at == std::string::npos || end == std::string::npos ? "" : out.substr(at, end + 1 - at);
}

// "Solve both" runs both arms' animated solves together: both arms move before either ends, and
// each report comes out whole, the one Solve instantly prints for the same arm and target.
TEST_F(StudioE2E, SolveBothRunsBothArmsAtOnceEachReportWhole) {
    constexpr int kSolveInstantlyX = 116, kArm2ButtonsY = kArm1ButtonsY + kArm2JointY - kArm1JointY;
    start();
    {
        std::FILE* f = std::fopen((studio().workDir() + "/tolvane-pose.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("tolvane-studio pose 1\narm1 angles 0 0 0 0 0 0 0\narm1 target 300 0 50\n"
                   "arm2 angles 0 0 0 0 0 0 0\narm2 target 0 -300 50\nhand 0 0 0\n",
                   f);
        std::fclose(f);
    }
    studio().key("ctrl+o");
    ASSERT_TRUE(studio().waitForOutput("Pose loaded from tolvane-pose.txt"));
    const size_t before = studio().output().size();
    studio().key("at");
    // Out of reach, each solve runs all 201 passes: both arms move while neither has ended.
    ASSERT_TRUE(waitFor([&] {
        const std::vector<float> a = lastAngles(studio());
        const std::vector<float> still(7);
        return a.size() == 14 && std::vector<float>(a.begin(), a.begin() + 7) != still &&
               std::vector<float>(a.begin() + 7, a.end()) != still;
    })) << "the arms did not move together";
    EXPECT_EQ(studio().output().find("CCD Algorithm", before), std::string::npos)
        << "a solve had ended before the other arm moved";
    ASSERT_TRUE(studio().waitForOutput("              : Z=(", 60, 2)) << studio().output();
    const std::string together = studio().output();

    // The same solves one at a time, without animation, from the same pose.
    studio().key("ctrl+o");
    ASSERT_TRUE(studio().waitForOutput("Pose loaded from tolvane-pose.txt", 60, 2));
    const size_t alone = studio().output().size();
    studio().moveTo(kSolveInstantlyX, kArm1ButtonsY);
    ASSERT_TRUE(studio().waitUntilDrawn());
    runCommand("xdotool click 1");
    ASSERT_TRUE(studio().waitForOutput("              : Z=(", 60, 3));
    studio().moveTo(kSolveInstantlyX, kArm2ButtonsY);
    ASSERT_TRUE(studio().waitUntilDrawn());
    runCommand("xdotool click 1");
    ASSERT_TRUE(studio().waitForOutput("              : Z=(", 60, 4));
    const std::string out = studio().output();
    for (int arm = 1; arm <= 2; ++arm) {
        const std::string report = reportOf(out, alone, arm);
        ASSERT_NE(report.find("CCD Algorithm - Solved in 201 iterations"), std::string::npos)
            << out;
        EXPECT_EQ(reportOf(together, before, arm), report) << "arm " << arm;
    }
}

TEST_F(StudioE2E, ASolveOffTheTargetLeavesTheWindowAnsweringAndStopEndsIt) {
    start();
    // Arm 1's target far out of reach, through a pose file.
    {
        std::FILE* f = std::fopen((studio().workDir() + "/tolvane-pose.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("tolvane-studio pose 1\narm1 angles 0 0 0 0 0 0 0\narm1 target 300 0 50\n"
                   "arm2 angles 0 0 0 0 0 0 0\narm2 target 42 0 50\nhand 0 0 0\n",
                   f);
        std::fclose(f);
    }
    studio().key("ctrl+o");
    ASSERT_TRUE(studio().waitForOutput("Pose loaded from tolvane-pose.txt"));

    studio().moveTo(kArm1SolveX, kArm1ButtonsY);
    runCommand("xdotool click 1");
    // The solve runs pass by pass (201 passes, 40 ms each): meanwhile arm 2's slider moves.
    ASSERT_TRUE(waitFor([&] {
        const std::vector<float> a = lastAngles(studio());
        return a.size() == 14 &&
               std::vector<float>(a.begin(), a.begin() + 7) != std::vector<float>(7);
    })) << "arm 1 never moved";
    drag(studio(), kSliderCentre, kArm2JointY, kSliderCentre + 40, kArm2JointY);
    ASSERT_TRUE(waitFor([&] {
        const std::vector<float> a = lastAngles(studio());
        return a.size() == 14 && a[7] > 20.0f;
    })) << "arm 2's slider did not move during the solve";
    EXPECT_EQ(studio().output().find("CCD Algorithm"), std::string::npos)
        << "the solve had ended already";

    studio().moveTo(kArm1StopX, kArm1ButtonsY);
    runCommand("xdotool click 1");
    ASSERT_TRUE(studio().waitForOutput("Arm 1: solve stopped after "));
    ASSERT_TRUE(studio().waitUntilDrawn());
    const std::vector<float> stopped = lastAngles(studio());
    ASSERT_TRUE(studio().waitUntilDrawn());
    EXPECT_EQ(lastAngles(studio()), stopped) << "arm 1 moved on after Stop";
    EXPECT_EQ(studio().output().find("CCD Algorithm"), std::string::npos);
}

TEST_F(StudioE2E, ATargetDraggedInTheViewMovesByThePointersDistanceAtItsDepth) {
    start();
    // Front view: the eye 206.16 cm in +x from (0, 50, 50), looking along -x with z up and +y
    // to the right; target 1 at (42, 0, 50) stands 164.16 cm deep, where a pixel of the
    // 610-pixel-high view with its 65 degree field spans 2 * 164.16 * tan(32.5) / 610 cm.
    studio().key("f");
    ASSERT_TRUE(studio().waitUntilDrawn());
    const double pixel = 2 * 164.155 * std::tan(32.5 * M_PI / 180) / kViewHeight;
    const int x = int(std::lround(kViewLeft + kViewWidth / 2 - 50 / pixel));
    const int y = kViewHeight / 2;

    drag(studio(), x, y, x + 100, y);
    ASSERT_TRUE(studio().waitForOutput("Target 1 dragged to"));
    std::vector<double> t = lastDraggedTarget(studio().output());
    EXPECT_NEAR(t[0], 42.0, 0.05);
    EXPECT_NEAR(t[1], 100 * pixel, 0.4);
    EXPECT_NEAR(t[2], 50.0, 0.4);

    // Shift: along the view direction, towards the eye as the pointer goes down.
    const int x2 = x + 100;
    runCommand("xdotool keydown shift");
    drag(studio(), x2, y, x2, y + 50);
    runCommand("xdotool keyup shift");
    ASSERT_TRUE(studio().waitForOutput("Target 1 dragged to", 60, 2));
    t = lastDraggedTarget(studio().output());
    EXPECT_NEAR(t[0], 42.0 + 50 * pixel, 0.4);
    EXPECT_NEAR(t[1], 100 * pixel, 0.4);
    EXPECT_NEAR(t[2], 50.0, 0.4);
}

// Pixels of the 3-D view (below the overlay, above the hint line) that are not background.
int scenePixels(const WindowImage& image) {
    int n = 0;
    for (int y = 100; y < kViewHeight - 30; ++y) {
        for (int x = kViewLeft; x < kViewLeft + kViewWidth; ++x) {
            const unsigned p = image.pixel(x, y);
            n += (p >> 16) > 60 || ((p >> 8) & 0xff) > 60 ? 1 : 0;
        }
    }
    return n;
}

TEST_F(StudioE2E, TheWheelZoomsInAndOut) {
    start();
    studio().moveTo(kViewLeft + kViewWidth / 2, kViewHeight / 2);
    const int before = scenePixels(captureWindow(studio().window()));
    runCommand("xdotool click 4 click 4 click 4");
    const WindowImage closer = captureUntil(studio().window(), [&](const WindowImage& now) {
        return scenePixels(now) > before * 3 / 2;
    });
    EXPECT_GT(scenePixels(closer), before * 3 / 2);
    runCommand("xdotool click 5 click 5 click 5 click 5 click 5 click 5");
    const WindowImage farther = captureUntil(studio().window(), [&](const WindowImage& now) {
        return scenePixels(now) < before * 2 / 3;
    });
    EXPECT_LT(scenePixels(farther), before * 2 / 3);
}

TEST_F(StudioE2E, F1ShowsTheHelpAndEscapeClosesIt) {
    start();
    const PixelRect middle{500, 250, 780, 550};
    const WindowImage before = captureWindow(studio().window());
    studio().key("F1");
    const WindowImage shown = captureUntil(studio().window(), [&](const WindowImage& now) {
        return changedPixels(before, now, middle) > 20000;
    });
    EXPECT_GT(changedPixels(before, shown, middle), 20000);
    studio().key("Escape");
    const WindowImage closed = captureUntil(studio().window(), [&](const WindowImage& now) {
        return changedPixels(before, now, middle) < 500;
    });
    EXPECT_LT(changedPixels(before, closed, middle), 500) << "the help stayed";
    studio().key("question");
    EXPECT_GT(changedPixels(before,
                            captureUntil(studio().window(),
                                         [&](const WindowImage& now) {
                                             return changedPixels(before, now, middle) > 20000;
                                         }),
                            middle),
              20000)
        << "? did not open the help";
}

TEST_F(StudioE2E, CtrlQShutsTheDevicesDownThroughTheExitPath) {
    start({"--styluses", "scripted", "--call-log", "calls.txt"});
    studio().key("ctrl+q");
    EXPECT_EQ(studio().waitForExit(), 0) << studio().errorOutput();
    expectShutdownOnceAtTheEnd(readLines(studio().workDir() + "/calls.txt"));
}

TEST_F(StudioE2E, APoseSavedThenLoadedGivesTheSameAngles) {
    start();
    studio().type("1111357-q!!%%");
    ASSERT_TRUE(studio().waitUntilDrawn());
    const std::vector<float> saved = lastAngles(studio());
    ASSERT_EQ(saved.size(), 14u);
    studio().key("ctrl+s");
    ASSERT_TRUE(studio().waitForOutput("Pose saved to tolvane-pose.txt"));
    EXPECT_EQ(readLines(studio().workDir() + "/tolvane-pose.txt").front(), "tolvane-studio pose 1");

    studio().type("2222wwQQ");
    ASSERT_TRUE(studio().waitUntilDrawn());
    ASSERT_NE(lastAngles(studio()), saved);
    studio().key("ctrl+o");
    ASSERT_TRUE(studio().waitForOutput("Pose loaded from tolvane-pose.txt"));
    ASSERT_TRUE(studio().waitUntilDrawn());
    EXPECT_EQ(lastAngles(studio()), saved);
}

TEST_F(StudioE2E, CopyAllPutsTheLogOnTheClipboardForOtherPrograms) {
    start();
    studio().key("period"); // the transform printout, into the log
    ASSERT_TRUE(studio().waitForOutput("Graphic Upper arm:(xyz) "));
    ASSERT_TRUE(studio().waitUntilDrawn());
    studio().moveTo(kCopyAllX, kCopyAllY);
    runCommand("xdotool click 1");
    ASSERT_TRUE(studio().waitUntilDrawn());
    // Everything printed up to the click: the start's and the printout's lines.
    const std::string out = studio().output();
    const std::string pasted = clipboardContent();
    EXPECT_FALSE(pasted.empty());
    EXPECT_EQ(out.compare(0, pasted.size(), pasted), 0) << pasted;
    EXPECT_NE(pasted.find("Get Open GL Transform\n"), std::string::npos) << pasted;
}

TEST_F(StudioE2E, IdleItDrawsNoFrameForASecond) {
    start();
    EXPECT_TRUE(quietForASecond()) << framesDrawn() << " frames and counting";
}

} // namespace
