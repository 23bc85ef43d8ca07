// SPDX-License-Identifier: Apache-2.0
// Where the studio's keys go, end to end with real X events: after a click on a panel (a gap
// between its rows, its title, the log) the view's keys jog nothing until a click in the view;
// one click into a number field takes typing; Undo and Redo walk every kind of edit back and
// forth to the exact numbers.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/studio_test.hpp"
#include "tests/support/text_file.hpp"
#include "tests/support/viewer_process.hpp"
#include "tests/support/wait_until.hpp"

using namespace tolvane::test;

namespace {

// The panel's layout in the studio's 1680 x 800 window (pixels from the top left).
constexpr int kSliderX = 166, kFieldX = 340;          // the joints' sliders and number fields
constexpr int kArm1S1Y = 100, kRow = 23;              // arm 1's S1 row; 23 pixels a row
constexpr int kPartX[3] = {52, 148, 243};             // the three fields of a target or hand row
constexpr int kArm1TargetY = 295, kArm2TargetY = 599; // each arm's target row
constexpr int kHandY = 691;                           // the hand orientation's row
constexpr int kArm1SolveInstantlyX = 115, kArm1ButtonsY = 318;
constexpr int kResetX = 121, kArm1SecondButtonsY = 341; // arm 1's Reset
constexpr int kLoadX = 200, kArm2SecondButtonsY = 645;  // arm 2's Load ri10vod.txt
constexpr int kUndoX = 97, kRedoX = 148, kTopButtonsY = 36;
constexpr int kViewX = 500, kViewY = 100;       // an empty point of the 3-D view
constexpr int kTarget1X = 720, kTarget1Y = 304; // target 1's ball in the home view

const char* const kWithheld = " not taken: the panels have the keyboard since the click on them";

class StudioKeysE2E : public StudioTest {
  protected:
    // Both arms' angles as the last drawn frame wrote them (the angle file's last line without
    // its frame number).
    std::string drawnAngles() {
        const std::vector<std::string> lines = readLines(studio().workDir() + "/angles.txt");
        return lines.empty() ? "" : lines.back().substr(lines.back().find(' ') + 1);
    }
    // A click at window pixel (x, y).
    void clickAt(int x, int y) {
        studio().moveTo(x, y);
        runCommand("xdotool click 1");
    }
    // The whole edited state as the pose file holds it (angles, targets, hand), saved with
    // Ctrl+S once every event sent is handled.
    std::string savedPose() {
        EXPECT_TRUE(studio().waitUntilDrawn());
        ++saves_;
        studio().key("ctrl+s");
        EXPECT_TRUE(studio().waitForOutput("Pose saved to tolvane-pose.txt", 60, saves_));
        return fileText(studio().workDir() + "/tolvane-pose.txt");
    }
    int saves_ = 0;
};

// A click on a panel that takes no field, on the log's title and into the log's text: the keys
// typed next jog neither arm (each one the panels have says so in the log; the log's text takes
// the others and types nothing); a click in the view gives the view its keys back.
TEST_F(StudioKeysE2E, KeysAfterAClickOnAPanelOrTheLogJogNothing) {
    start();
    const std::string upright = drawnAngles();
    ASSERT_FALSE(upright.empty());
    const struct {
        const char* where;
        int x, y;
        bool field; // a field takes the keys
    } clicks[] = {
        {"the gap between arm 1's S1 and S2 sliders", kSliderX, kArm1S1Y + 11, false},
        {"the left panel's title", 100, 8, false},
        {"the right panel's title", 1500, 8, false},
        {"the log's title", 900, 619, false},
        {"the log's text", 900, 720, true},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.where);
        const size_t withheld = count(studio().output(), kWithheld);
        const size_t ones = count(studio().output(), "Key 1" + std::string(kWithheld));
        clickAt(c.x, c.y);
        studio().type("1111");
        studio().type("30");
        studio().key("Up");
        clickAt(kViewX, kViewY);
        ASSERT_TRUE(studio().waitUntilDrawn());
        EXPECT_EQ(drawnAngles(), upright);
        EXPECT_EQ(count(studio().output(), kWithheld), withheld + (c.field ? 0 : 7))
            << studio().output();
        EXPECT_EQ(count(studio().output(), "Key 1" + std::string(kWithheld)),
                  ones + (c.field ? 0 : 4));
    }
    // The view's keys once it is clicked: "1" turns arm 1's S1 by 2 degrees.
    studio().type("1");
    ASSERT_TRUE(studio().waitUntilDrawn());
    EXPECT_EQ(drawnAngles().substr(0, 2), "2 ") << drawnAngles();
}

// One click into each kind of number field (no double-click, nothing selected by hand), then
// typing and Enter: the field takes the number.
TEST_F(StudioKeysE2E, OneClickIntoANumberFieldThenTypingSetsIt) {
    start();
    const struct {
        const char* field;
        int x, y;
        const char* typed;
        const char* record; // the pose file's line it shows in
    } fields[] = {
        {"arm 1's S2", kFieldX, kArm1S1Y + kRow, "12.5", "arm1 angles 0 12.5 0 0 0 0 0\n"},
        {"target 1 y", kPartX[1], kArm1TargetY, "-33.25", "arm1 target 42 -33.25 50\n"},
        {"target 2 z", kPartX[2], kArm2TargetY, "61.5", "arm2 target 42 0 61.5\n"},
        {"the hand's azimuth", kPartX[0], kHandY, "7.5", "hand 7.5 0 0\n"},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field);
        clickAt(f.x, f.y);
        studio().type(f.typed);
        studio().key("Return");
        const std::string pose = savedPose();
        EXPECT_NE(pose.find(f.record), std::string::npos) << pose;
    }
}

// Each kind of edit, one after another, then undone one step at a time back to the start and
// redone to the end: every step gives back the exact angles, targets and hand orientation.
TEST_F(StudioKeysE2E, UndoAndRedoWalkEveryKindOfEditToTheExactNumbers) {
    start();
    std::ofstream(studio().workDir() + "/ri10vod.txt") << "0 30 0 60 0 45 0\n";
    const struct {
        const char* edit;
        std::function<void()> make;
    } edits[] = {
        {"a jog key", [&] { studio().type("1"); }},
        {"a slider dragged",
         [&] {
             studio().moveTo(kSliderX + 10, kArm1S1Y + kRow);
             studio().mouseDown(1);
             studio().moveTo(kSliderX + 30, kArm1S1Y + kRow);
             studio().moveTo(kSliderX + 50, kArm1S1Y + kRow);
             studio().mouseUp(1);
         }},
        {"a joint typed",
         [&] {
             clickAt(kFieldX, kArm1S1Y + 2 * kRow);
             studio().type("33.5");
             studio().key("Return");
         }},
        {"a target typed",
         [&] {
             clickAt(kPartX[2], kArm2TargetY);
             studio().type("77.25");
             studio().key("Return");
         }},
        {"the hand typed",
         [&] {
             clickAt(kPartX[2], kHandY);
             studio().type("12.5");
             studio().key("Return");
         }},
        {"arm 1 reset", [&] { clickAt(kResetX, kArm1SecondButtonsY); }},
        {"arm 2 loaded from ri10vod.txt", [&] { clickAt(kLoadX, kArm2SecondButtonsY); }},
        {"target 1 dragged in the view",
         [&] {
             studio().moveTo(kTarget1X, kTarget1Y);
             studio().mouseDown(1);
             studio().moveTo(kTarget1X + 20, kTarget1Y + 10);
             studio().moveTo(kTarget1X + 40, kTarget1Y + 20);
             studio().mouseUp(1);
             ASSERT_TRUE(studio().waitForOutput("Target 1 dragged to"));
         }},
        {"arm 1 solved",
         [&] {
             clickAt(kArm1SolveInstantlyX, kArm1ButtonsY);
             ASSERT_TRUE(studio().waitForOutput("CCD Algorithm - Solved in "));
         }},
    };
    std::vector<std::string> states{savedPose()};
    for (const auto& e : edits) {
        SCOPED_TRACE(e.edit);
        e.make();
        states.push_back(savedPose());
        EXPECT_NE(states.back(), states[states.size() - 2]) << "the edit changed nothing";
    }
    for (size_t back = states.size() - 1; back > 0; --back) {
        SCOPED_TRACE(std::string("undo ") + edits[back - 1].edit);
        studio().key("ctrl+z");
        EXPECT_EQ(savedPose(), states[back - 1]);
    }
    const size_t nothing = count(studio().output(), "Nothing to undo");
    studio().key("ctrl+z");
    EXPECT_EQ(savedPose(), states[0]);
    EXPECT_EQ(count(studio().output(), "Nothing to undo"), nothing + 1);
    for (size_t forward = 1; forward < states.size(); ++forward) {
        SCOPED_TRACE(std::string("redo ") + edits[forward - 1].edit);
        studio().key(forward % 2 == 0 ? "ctrl+y" : "ctrl+shift+z");
        EXPECT_EQ(savedPose(), states[forward]);
    }
    // The buttons do the same.
    clickAt(kUndoX, kTopButtonsY);
    EXPECT_EQ(savedPose(), states[states.size() - 2]);
    clickAt(kRedoX, kTopButtonsY);
    EXPECT_EQ(savedPose(), states.back());
}

} // namespace
