// SPDX-License-Identifier: Apache-2.0
// Tolvane Studio against hostile input, end to end with real X events: numbers typed into its
// fields that are too large, not finite or beyond the documented ranges never reach the arms
// (the pose file, the angle file and the solve reports stay finite), and another program that
// asks for the clipboard into a window it destroys cannot end it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/studio_test.hpp"
#include "tests/support/viewer_process.hpp"
#include "tests/support/wait_until.hpp"
#include "tests/support/x_clipboard.hpp"

using namespace tolvane::test;

namespace {

// The panel's layout in the studio's window (pixels from the top left): the three fields of a
// row sit at these x; each arm's target row, the hand orientation's row, arm 1's S1 field and
// each arm's Solve instantly.
constexpr int kPartX[3] = {52, 148, 243};
constexpr int kArm1TargetY = 295, kArm2TargetY = 599, kHandY = 691;
constexpr int kJointFieldX = 340, kArm1S1Y = 100;
constexpr int kSolveInstantlyX = 115, kArm1ButtonsY = 318, kArm2ButtonsY = 622;
constexpr int kCopyAllX = 440, kCopyAllY = 647; // the log's Copy all button
constexpr int kViewX = 500, kViewY = 100;       // a point of the 3-D view

// The numbers of pose-file record `record` ("arm1 target", "hand"); empty when it is missing.
std::vector<double> poseRecord(const std::string& poseFile, const std::string& record) {
    for (const std::string& line : readLines(poseFile)) {
        if (line.rfind(record + " ", 0) == 0) {
            std::istringstream in(line.substr(record.size()));
            std::vector<double> values;
            for (std::string word; in >> word;) {
                values.push_back(std::strtod(word.c_str(), nullptr));
            }
            return values;
        }
    }
    return {};
}

// Whether `text` holds a NaN or an infinity as printf and the pose file spell them.
bool holdsNonFinite(const std::string& text) {
    static const std::regex nonFinite("(^|[^A-Za-z])-?(nan|inf)([^A-Za-z]|$)", std::regex::icase);
    return std::regex_search(text, nonFinite);
}

class StudioInputsE2E : public StudioTest {
  protected:
    // Types `text` into the field at window pixel (x, y) as a user does (a double-click selects
    // its number), ends the edit with Enter and waits until a frame after it is drawn.
    void typeInto(int x, int y, const std::string& text) {
        studio().moveTo(x, y);
        runCommand("xdotool click --repeat 2 1");
        studio().key("ctrl+a");
        studio().type(text);
        studio().key("Return");
        studio().moveTo(kViewX, kViewY);
        ASSERT_TRUE(studio().waitUntilDrawn());
    }

    // Saves the pose file (Ctrl+S in the 3-D view) and returns its path once it is saved.
    std::string savePose() {
        ++saves_;
        studio().key("ctrl+s");
        EXPECT_TRUE(studio().waitForOutput("Pose saved to tolvane-pose.txt", 60, saves_));
        return studio().workDir() + "/tolvane-pose.txt";
    }

    std::unique_ptr<ViewerProcess> studio_;
    int saves_ = 0;
};

// Every target and hand field, then a joint's field: first a good number (taken exactly), then
// each hostile one. A target or hand field refuses those beyond its range with a line that says
// so and keeps its number; letters are not taken at all, so "inf" and "nan" leave it as it was.
// A joint's field takes an angle beyond its range modulo 360.
TEST_F(StudioInputsE2E, HostileTypedNumbersNeverReachTheArms) {
    start();
    struct Field {
        const char* name; // as the refusal's line names it
        int x, y;
        const char* record; // the pose file's record, and the value's place in it
        int index;
        const char* range; // the refusal's range
    };
    const Field fields[] = {
        {"Target 1 x", kPartX[0], kArm1TargetY, "arm1 target", 0, "-400 to 400 cm"},
        {"Target 1 y", kPartX[1], kArm1TargetY, "arm1 target", 1, "-400 to 400 cm"},
        {"Target 1 z", kPartX[2], kArm1TargetY, "arm1 target", 2, "-400 to 400 cm"},
        {"Target 2 x", kPartX[0], kArm2TargetY, "arm2 target", 0, "-400 to 400 cm"},
        {"Target 2 y", kPartX[1], kArm2TargetY, "arm2 target", 1, "-400 to 400 cm"},
        {"Target 2 z", kPartX[2], kArm2TargetY, "arm2 target", 2, "-400 to 400 cm"},
        {"Hand orientation azimuth", kPartX[0], kHandY, "hand", 0, "-360 to 360 degrees"},
        {"Hand orientation elevation", kPartX[1], kHandY, "hand", 1, "-360 to 360 degrees"},
        {"Hand orientation roll", kPartX[2], kHandY, "hand", 2, "-360 to 360 degrees"},
    };
    struct Hostile {
        const char* typed;
        const char* reason; // the refusal's reason before the range; nullptr: no line at all
    };
    const Hostile hostile[] = {{"1e39", "the number typed is beyond "},
                               {"inf", nullptr},
                               {"nan", nullptr},
                               {"-1e39", "the number typed is beyond "},
                               {"400.0001", "400.0001 is beyond "}};
    int fieldNumber = 0;
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        // A good number of the field's own, so that a field that kept its old value by refusing
        // everything would show.
        const double good = -(1.25 + fieldNumber++);
        typeInto(f.x, f.y, std::to_string(good));
        std::vector<double> values = poseRecord(savePose(), f.record);
        ASSERT_GT(values.size(), size_t(f.index));
        ASSERT_EQ(values[size_t(f.index)], good);
        for (const Hostile& h : hostile) {
            SCOPED_TRACE(h.typed);
            const std::string line =
                h.reason != nullptr ? std::string(f.name) + " not changed: " + h.reason + f.range
                                    : std::string(f.name) + " not changed: ";
            const size_t before = count(studio().output(), line);
            typeInto(f.x, f.y, h.typed);
            const std::string pose = savePose();
            EXPECT_FALSE(holdsNonFinite(fileText(pose))) << fileText(pose);
            values = poseRecord(pose, f.record);
            ASSERT_GT(values.size(), size_t(f.index));
            EXPECT_EQ(values[size_t(f.index)], good);
            EXPECT_EQ(count(studio().output(), line), before + (h.reason != nullptr ? 1 : 0));
        }
    }

    // Pasted as typed: a number copied from one field while it is edited (Ctrl+C), the edit
    // cancelled with Escape (nothing taken, no line), then pasted into another.
    const std::string pasted = "Target 2 y not changed: the number typed is beyond -400 to 400 cm";
    const size_t refusals = count(studio().output(), " not changed: ");
    const size_t pastedBefore = count(studio().output(), pasted);
    // Each step is seen in a frame before the next is sent.
    ASSERT_TRUE(drawnAfter([&] { studio().moveTo(kPartX[0], kArm2TargetY); }));
    ASSERT_TRUE(drawnAfter([&] { runCommand("xdotool click --repeat 2 1"); }));
    ASSERT_TRUE(drawnAfter([&] { studio().key("ctrl+a"); }));
    ASSERT_TRUE(drawnAfter([&] { studio().type("-1e39"); }));
    ASSERT_TRUE(drawnAfter([&] { studio().key("ctrl+a"); }));
    ASSERT_TRUE(drawnAfter([&] { studio().key("ctrl+c"); }));
    ASSERT_TRUE(drawnAfter([&] { studio().key("Escape"); }));
    ASSERT_TRUE(drawnAfter([&] { studio().moveTo(kPartX[1], kArm2TargetY); }));
    ASSERT_TRUE(drawnAfter([&] { runCommand("xdotool click --repeat 2 1"); }));
    ASSERT_TRUE(drawnAfter([&] { studio().key("ctrl+a"); }));
    ASSERT_TRUE(drawnAfter([&] { studio().key("ctrl+v"); }));
    ASSERT_TRUE(drawnAfter([&] { studio().key("Return"); }));
    studio().moveTo(kViewX, kViewY);
    ASSERT_TRUE(studio().waitUntilDrawn());
    const std::string pose = savePose();
    EXPECT_EQ(poseRecord(pose, "arm2 target"), (std::vector<double>{-4.25, -5.25, -6.25}));
    EXPECT_EQ(count(studio().output(), " not changed: "), refusals + 1);
    EXPECT_EQ(count(studio().output(), pasted), pastedBefore + 1);

    // A joint's field takes an angle beyond -180 to 180 as the same angle within it and says so;
    // one too large to be an angle is refused with a word, and letters change nothing.
    const float turned = std::strtof("400.0001", nullptr) - 360.0f; // exact in floats
    const struct {
        const char* typed;
        float expected;
        const char* line; // nullptr: none
    } joint[] = {
        {"400.0001", turned, "Arm 1 S1: 400.0001 taken as 40.00009 degrees"},
        {"1e39", turned, "Arm 1 S1 not changed: the number typed is too large to be an angle"},
        {"inf", turned, nullptr},
        {"-190", 170, "Arm 1 S1: -190 taken as 170 degrees"},
        {"nan", 170, nullptr},
        {"-1e39", 170, "Arm 1 S1 not changed: the number typed is too large to be an angle"},
    };
    for (const auto& j : joint) {
        SCOPED_TRACE(j.typed);
        const size_t lines = j.line != nullptr ? count(studio().output(), j.line) : 0;
        const size_t said = count(studio().output(), "Arm 1 S1");
        typeInto(kJointFieldX, kArm1S1Y, j.typed);
        const std::vector<double> angles = poseRecord(savePose(), "arm1 angles");
        ASSERT_EQ(angles.size(), 7u);
        EXPECT_EQ(float(angles[0]), j.expected) << "the file's shortest float";
        if (j.line != nullptr) {
            EXPECT_EQ(count(studio().output(), j.line), lines + 1) << studio().output();
        }
        EXPECT_EQ(count(studio().output(), "Arm 1 S1"), said + (j.line != nullptr ? 1 : 0));
    }

    // Both arms solved at once toward what the fields hold: finite reports, angles and pose.
    const size_t reports = count(studio().output(), "CCD Algorithm - Solved in ");
    studio().moveTo(kSolveInstantlyX, kArm1ButtonsY);
    runCommand("xdotool click 1");
    studio().moveTo(kSolveInstantlyX, kArm2ButtonsY);
    runCommand("xdotool click 1");
    ASSERT_TRUE(studio().waitForOutput("CCD Algorithm - Solved in ", 60, int(reports) + 2));
    studio().moveTo(kViewX, kViewY);
    ASSERT_TRUE(studio().waitUntilDrawn());
    EXPECT_FALSE(holdsNonFinite(studio().output())) << studio().output();
    EXPECT_FALSE(holdsNonFinite(fileText(savePose())));
    const std::string angles = fileText(studio().workDir() + "/angles.txt");
    EXPECT_FALSE(angles.empty());
    EXPECT_FALSE(holdsNonFinite(angles));
    EXPECT_EQ(studio().output().find("Not solved"), std::string::npos);
}

// A program that asks for the clipboard into a window it destroys before the answer: every
// answer fails on the X server (BadWindow). The studio drops those errors with one line in its
// log, however many come, and goes on answering and drawing.
TEST_F(StudioInputsE2E, AClipboardRequesterWhoseWindowHasGoneCannotEndTheStudio) {
    start();
    studio().moveTo(kCopyAllX, kCopyAllY);
    runCommand("xdotool click 1");
    ASSERT_TRUE(waitFor(clipboardOwned));
    const std::string line = "Clipboard: an answer to another program failed (X error BadWindow";

    ASSERT_TRUE(askClipboardIntoAWindowThatGoes("UTF8_STRING"));
    ASSERT_TRUE(studio().waitForOutput(line)) << studio().errorOutput();
    ASSERT_TRUE(askClipboardIntoAWindowThatGoes("TARGETS"));
    // Answered in the order asked: once this one is, the hostile ones have been dealt with.
    const std::string pasted = clipboardContent();
    EXPECT_FALSE(pasted.empty());
    EXPECT_EQ(studio().output().compare(0, pasted.size(), pasted), 0) << pasted;

    ASSERT_TRUE(studio().waitUntilDrawn());
    EXPECT_EQ(count(studio().output(), "Clipboard: "), 1u) << studio().output();
    studio().key("ctrl+q");
    EXPECT_EQ(studio().waitForExit(), 0) << studio().errorOutput();
}

} // namespace
