// SPDX-License-Identifier: Apache-2.0
// Keyboard, special-key and mouse input through the plain handlers the GLUT callbacks call.
#include <GL/glut.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/arm_solves.hpp"
#include "app/input.hpp"
#include "app/scene_state.hpp"
#include "kinematics/ccd_solver.hpp"
#include "kinematics/forward_kinematics.hpp"
#include "tests/support/work_dir.hpp"

using namespace tolvane;

namespace {

// Calls the input handlers directly, without opening a window, and checks what they leave in the
// global scene. The fixture resets the scene, the kinematics and the input state before each test,
// since all three are shared and would carry angles or a held button over. Tests that loop over a
// table reset again per row where a row expects to start from the defaults. The solver's redraw
// hook adds to this counter, so a count of zero after an input means that no animated solve
// redrew.
int redraws = 0;
void countRedraw() {
    ++redraws;
}
// Replaces the wait of an animated solve, so that the '@' test runs at full speed; the argument is
// ignored.
void noPause(int) {}

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetSceneState();
        resetKinematicsState();
        resetInputState();
        redraws = 0;
        SolverHooks hooks;
        hooks.redraw = countRedraw;
        hooks.pause = noPause;
        setSolverHooks(hooks);
    }
    // Installs default-constructed hooks, so that a solve run after this test no longer counts
    // into redraws.
    void TearDown() override { setSolverHooks({}); }
};

// Compares exactly: a joint that was never moved must hold zero itself, not a value close to it. A
// failure names the joint and the loop goes on, so one run shows all the joints that moved.
void expectAllZero(const JointAngles& a, const char* what) {
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(a[j], 0.0f) << what << " joint " << j;
    }
}

// Compares with a freshly built SceneState where the default may be other than zero, so a changed
// default needs no edit here. Just the fields listed are compared; a new field that input can
// change has to be added by hand.
void expectSceneUntouched() {
    const SceneState start;
    expectAllZero(scene.arm1Angles, "arm 1");
    expectAllZero(scene.arm2Angles, "arm 2");
    EXPECT_EQ(scene.viewDirection, start.viewDirection);
    EXPECT_EQ(scene.printTransformsRequest, 0);
    EXPECT_EQ(scene.arm1Target.x, start.arm1Target.x);
    EXPECT_EQ(scene.arm1Target.y, start.arm1Target.y);
    EXPECT_EQ(scene.arm1Target.z, start.arm1Target.z);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scene.handOrientation[i], 0.0f);
    }
    EXPECT_EQ(scene.cameraAzimuth, start.cameraAzimuth);
    EXPECT_EQ(scene.cameraElevation, start.cameraElevation);
    EXPECT_EQ(scene.cameraDistance, start.cameraDistance);
}

// One key press and its effect: arm is 1 or 2, joint indexes JointAngles, and change is in
// degrees.
struct JogCase {
    char key;
    int arm;
    int joint;
    float change;
};

// Arm 2 uses the shifted characters of arm 1's keys on a layout with '"' on Shift+2, such as the
// British one. The exception is 'E' for S2, because '#' is the angle printout.
TEST_F(InputTest, EachJogKeyTurnsOneJointOfOneArmByTwoDegrees) {
    const JogCase cases[] = {
        {'1', 1, S1, 2},  {'2', 1, S1, -2}, {'3', 1, S2, 2},  {'4', 1, S2, -2}, {'5', 1, S3, 2},
        {'6', 1, S3, -2}, {'7', 1, E1, 2},  {'8', 1, E1, -2}, {'9', 1, E2, 2},  {'0', 1, E2, -2},
        {'-', 1, W1, 2},  {'=', 1, W1, -2}, {'q', 1, W2, 2},  {'w', 1, W2, -2}, {'!', 2, S1, 2},
        {'"', 2, S1, -2}, {'E', 2, S2, 2},  {'$', 2, S2, -2}, {'%', 2, S3, 2},  {'^', 2, S3, -2},
        {'&', 2, E1, 2},  {'*', 2, E1, -2}, {'(', 2, E2, 2},  {')', 2, E2, -2}, {'_', 2, W1, 2},
        {'+', 2, W1, -2}, {'Q', 2, W2, 2},  {'W', 2, W2, -2},
    };
    for (const JogCase& c : cases) {
        SCOPED_TRACE(std::string("key ") + c.key);
        // Puts all angles back to zero, so the angle after the press equals the change of this row
        // alone and exact comparison holds.
        resetSceneState();
        handleKey(static_cast<unsigned char>(c.key), 0);
        const JointAngles& moved = c.arm == 1 ? scene.arm1Angles : scene.arm2Angles;
        const JointAngles& other = c.arm == 1 ? scene.arm2Angles : scene.arm1Angles;
        for (int j = 0; j < 7; ++j) {
            EXPECT_EQ(moved[j], j == c.joint ? c.change : 0.0f) << "joint " << j;
        }
        expectAllZero(other, "other arm");
        EXPECT_EQ(redraws, 0); // jogging never solves
    }
}

// Five steps of 2 give 10 and one step back gives 8. A hundred presses of 'w' then reach -200,
// which shows that an angle is neither clamped nor wrapped at -180.
TEST_F(InputTest, JogStepsAccumulateWithoutLimit) {
    for (int i = 0; i < 5; ++i) {
        handleKey('1', 0);
    }
    EXPECT_EQ(scene.arm1Angles[S1], 10.0f);
    handleKey('2', 0);
    EXPECT_EQ(scene.arm1Angles[S1], 8.0f);
    for (int i = 0; i < 100; ++i) {
        handleKey('w', 0);
    }
    EXPECT_EQ(scene.arm1Angles[W2], -200.0f);
}

TEST_F(InputTest, KeysOutsideTheTablesAreIgnored) {
    // Lower-case e, the other case of every letter key, Shift+3 on a layout where it is not '#'.
    for (unsigned char key : {'e', 'Y', 'Z', 'X', 'G', 'a', '\xa3', '\t', ' ', '\r', '\0', '~'}) {
        // Traced as a number because several of these characters cannot be printed. '\xa3' arrives
        // in the handler as 163, through the conversion to unsigned char.
        SCOPED_TRACE(int(key));
        handleKey(key, 0);
        expectSceneUntouched();
    }
}

// The codes do not follow the alphabet: y is 0, z is 1 and x is 2. Coming back to x and y later in
// the list shows that a key sets its direction whatever was chosen before.
TEST_F(InputTest, ViewKeysPickTheUpAxis) {
    const struct {
        char key;
        int direction;
    } cases[] = {{'y', 0}, {'x', 2}, {'z', 1}, {'x', 2}, {'y', 0}};
    for (const auto& c : cases) {
        handleKey(static_cast<unsigned char>(c.key), 0);
        EXPECT_EQ(scene.viewDirection, c.direction) << c.key;
    }
}

TEST_F(InputTest, HashPrintsArm1AnglesInOneLine) {
    // Chosen for the format of one decimal in a width of five: 1.26 rounds up to 1.3, 123.45f is
    // stored slightly below 123.45 and so prints 123.4, and -0.04 keeps its sign as -0.0.
    const float angles[7] = {1.26f, -30, 0, 123.45f, -0.04f, 7, 360};
    for (int j = 0; j < 7; ++j) {
        scene.arm1Angles[j] = angles[j];
    }
    scene.arm2Angles[S1] = 99; // arm 2 is not printed
    testing::internal::CaptureStdout();
    handleKey('#', 0);
    // Hands over what stdio still buffers before the captured text is read.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Angles: [S1=  1.3 S2=-30.0 S3=  0.0] [E1=123.4 E2= -0.0] [W1=  7.0 W2=360.0]\n");
}

TEST_F(InputTest, DotRequestsTheTransformPrintoutOnly) {
    handleKey('.', 0);
    EXPECT_EQ(scene.printTransformsRequest, 1);
    handleKey('.', 0);
    EXPECT_EQ(scene.printTransformsRequest, 1);
    // The shared check below expects no pending request, so it is cleared here; what remains to be
    // shown is that '.' changed nothing else.
    scene.printTransformsRequest = 0;
    expectSceneUntouched();
}

// The work directory object must exist before the key is pressed, since the file is looked up by
// its bare name. The file holds two numbers for seven joints, and a short file still sets the
// joints it covers.
TEST_F(InputTest, GReadsTheAngleFileOfTheWorkingDirectory) {
    const test::ScopedWorkDir dir("tolvane-input");
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(dir.writeFile("ri10vod.txt", "5 -6\n"));

    handleKey('g', 0);

    EXPECT_EQ(scene.arm1Angles[S1], 5.0f);
    EXPECT_EQ(scene.arm1Angles[S2], -6.0f);
    expectAllZero(scene.arm2Angles, "arm 2");
}

TEST_F(InputTest, AtSolvesBothArmsAnimatedWithOneReportEach) {
    testing::internal::CaptureStdout();
    handleKey('@', 0);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();

    const std::string head = "CCD Algorithm - Solved in ";
    const size_t first = out.find(head);
    // Stops here when there is no report: npos + 1 wraps to 0, so the search for a second report
    // would start over at the beginning.
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find(head, first + 1), std::string::npos) << "one report per arm";
    EXPECT_GT(redraws, 1); // animated: a redraw after every pass of each arm
    // Both arms leave the upright pose toward the default target (42, 0, 50).
    EXPECT_NE(scene.arm1Angles[S2], 0.0f);
    EXPECT_NE(scene.arm2Angles[S2], 0.0f);
}

// EXPECT_EXIT runs its statement in a child process, so the exit does not end the test program.
// Shift and Alt do not stop Escape from quitting; the Ctrl bit decides.
TEST_F(InputTest, EscapeExitsWithCodeZeroButCharacter27WithCtrlIsIgnored) {
    EXPECT_EXIT(handleKey(27, 0), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(handleKey(27, kModShift | kModAlt), testing::ExitedWithCode(0), "");
    // Ctrl+3 and Ctrl+[ arrive as character 27 with Ctrl held: the viewer carries on.
    for (int modifiers : {kModCtrl, kModCtrl | kModShift, kModCtrl | kModAlt}) {
        // Runs in the test process itself, so an exit here would end the whole program instead of
        // failing one check.
        handleKey(27, modifiers);
        expectSceneUntouched();
    }
}

// An empty {} in the table stands for no change of that vector.
struct SpecialCase {
    int key;
    int modifiers;
    Vec3f target;      // change of arm1Target, cm
    Vec3f orientation; // change of handOrientation, degrees
};

// Shift is decided first: it turns the hand by 0.5 degrees and makes Ctrl irrelevant. Without
// Shift, Ctrl raises the step from 0.1 to 1 cm, and Alt has no effect. So Ctrl+Up moves x from 42
// to 43, while Shift+Ctrl+Up leaves the target alone and sets the second angle to 0.5.
TEST_F(InputTest, SpecialKeysMoveTheTargetOrTheHandOrientation) {
    const int shift = kModShift, ctrl = kModCtrl, alt = kModAlt;
    const SpecialCase cases[] = {
        {GLUT_KEY_LEFT, 0, {0, -0.1f, 0}, {}},
        {GLUT_KEY_RIGHT, 0, {0, 0.1f, 0}, {}},
        {GLUT_KEY_UP, 0, {0.1f, 0, 0}, {}},
        {GLUT_KEY_DOWN, 0, {-0.1f, 0, 0}, {}},
        {GLUT_KEY_PAGE_UP, 0, {0, 0, 0.1f}, {}},
        {GLUT_KEY_PAGE_DOWN, 0, {0, 0, -0.1f}, {}},
        {GLUT_KEY_UP, ctrl, {1, 0, 0}, {}},
        {GLUT_KEY_LEFT, ctrl, {0, -1, 0}, {}},
        {GLUT_KEY_PAGE_DOWN, ctrl, {0, 0, -1}, {}},
        {GLUT_KEY_UP, alt, {0.1f, 0, 0}, {}},
        {GLUT_KEY_UP, ctrl | alt, {1, 0, 0}, {}},
        {GLUT_KEY_LEFT, shift, {}, {-0.5f, 0, 0}},
        {GLUT_KEY_RIGHT, shift, {}, {0.5f, 0, 0}},
        {GLUT_KEY_UP, shift, {}, {0, 0.5f, 0}},
        {GLUT_KEY_DOWN, shift, {}, {0, -0.5f, 0}},
        {GLUT_KEY_PAGE_UP, shift, {}, {0, 0, 0.5f}},
        {GLUT_KEY_PAGE_DOWN, shift, {}, {0, 0, -0.5f}},
        {GLUT_KEY_UP, shift | ctrl, {}, {0, 0.5f, 0}},
        {GLUT_KEY_RIGHT, shift | ctrl | alt, {}, {0.5f, 0, 0}},
        {GLUT_KEY_F1, 0, {}, {}},
        {GLUT_KEY_HOME, shift, {}, {}},
        {GLUT_KEY_INSERT, ctrl, {}, {}},
    };
    for (const SpecialCase& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key) + " modifiers " + std::to_string(c.modifiers));
        resetSceneState();
        handleSpecialKey(c.key, c.modifiers);
        // Neighbouring floats near 42 and 50 lie about 4e-6 apart, so a step of 0.1 cannot land
        // exactly; the tolerance covers that rounding and is still far smaller than a step.
        EXPECT_NEAR(scene.arm1Target.x, 42 + c.target.x, 1e-5);
        EXPECT_NEAR(scene.arm1Target.y, 0 + c.target.y, 1e-5);
        EXPECT_NEAR(scene.arm1Target.z, 50 + c.target.z, 1e-5);
        EXPECT_FLOAT_EQ(scene.handOrientation[0], c.orientation.x);
        EXPECT_FLOAT_EQ(scene.handOrientation[1], c.orientation.y);
        EXPECT_FLOAT_EQ(scene.handOrientation[2], c.orientation.z);
        EXPECT_FLOAT_EQ(scene.arm2Target.x, 42);  // only arm 1's target moves
        expectAllZero(scene.arm1Angles, "arm 1"); // tracking is off: no solve
    }
}

TEST_F(InputTest, InteractiveTrackingResolvesBothArmsAfterTheSixKeysOnly) {
    scene.interactiveTracking = 1;
    handleSpecialKey(GLUT_KEY_F1, 0);
    handleSpecialKey(GLUT_KEY_END, kModCtrl);
    expectAllZero(scene.arm1Angles, "arm 1 after F1");
    expectAllZero(scene.arm2Angles, "arm 2 after F1");

    testing::internal::CaptureStdout();
    handleSpecialKey(GLUT_KEY_DOWN, kModCtrl);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // not animated: no report
    EXPECT_EQ(redraws, 0);
    EXPECT_NE(scene.arm1Angles[S2], 0.0f);
    EXPECT_NE(scene.arm2Angles[S2], 0.0f);

    // Arm 1 now aims at the moved target (41, 0, 50), arm 2 at its unchanged (42, 0, 50).
    const float arm1S2 = scene.arm1Angles[S2];
    const float arm1E1 = scene.arm1Angles[E1];
    const float arm2E1 = scene.arm2Angles[E1];
    // The two solutions may agree in one joint, so a difference in either S2 or E1 is enough.
    EXPECT_TRUE(arm1S2 != scene.arm2Angles[S2] || arm1E1 != arm2E1);

    // Shift+arrow turns the hand and re-solves too: the wrist joints follow the orientation.
    const JointAngles before = scene.arm1Angles;
    // Twenty steps of 0.5 add up to a turn of 10 degrees, a clear change for the solver to follow.
    for (int i = 0; i < 20; ++i) {
        handleSpecialKey(GLUT_KEY_UP, kModShift);
    }
    bool wristMoved = false;
    for (int j = E2; j <= W2; ++j) {
        wristMoved = wristMoved || scene.arm1Angles[j] != before[j];
    }
    EXPECT_TRUE(wristMoved);
}

TEST_F(InputTest, LeftDragOrbitsFineOrCoarseByTheShiftAtThePress) {
    const struct {
        int modifiers;
        double azimuth;
        double elevation;
    } cases[] = {{0, -0.3, 0.2},
                 {kModShift, -3.0, 2.0},
                 {kModShift | kModCtrl, -3.0, 2.0},
                 {kModCtrl | kModAlt, -0.3, 0.2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modifiers);
        resetSceneState();
        resetInputState();
        handleMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 300, 200, c.modifiers);
        mouseMotion(350, 200);
        // Each motion counts from the previous one, not from the press: 50 + 50 px make 100,
        // whereas measuring from the press would add up to 150 px and -0.45.
        mouseMotion(400, 250); // 100 px right and 50 px down in two steps
        EXPECT_NEAR(scene.cameraAzimuth, c.azimuth, 1e-12);
        EXPECT_NEAR(scene.cameraElevation, c.elevation, 1e-12);
        EXPECT_EQ(scene.cameraDistance, 200.0);
        handleMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 400, 250, 0);
        mouseMotion(10, 10);
        EXPECT_NEAR(scene.cameraAzimuth, c.azimuth, 1e-12) << "after release";
    }
}

TEST_F(InputTest, CoarseOrbitFollowsTheLatestButtonEventOfAnyButton) {
    handleMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 0, kModShift);
    mouseMotion(10, 0);
    EXPECT_NEAR(scene.cameraAzimuth, -0.3, 1e-12);
    // The middle button changes nothing but the Shift state it was pressed with.
    handleMouseButton(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 500, 500, 0);
    // Another 10 px at the fine rate add -0.03. The middle press at (500, 500) must not move the
    // drag's last position, or this motion would count as 480 px to the left.
    mouseMotion(20, 0);
    EXPECT_NEAR(scene.cameraAzimuth, -0.33, 1e-12);
    EXPECT_EQ(scene.cameraDistance, 200.0);
}

// Each pixel to the right brings the camera 0.05 cm closer, so 100 px take the distance from 200
// to 195. The distance may go negative.
TEST_F(InputTest, RightDragZoomsHorizontallyWithoutClamp) {
    handleMouseButton(GLUT_RIGHT_BUTTON, GLUT_DOWN, 100, 300, 0);
    mouseMotion(200, 300);
    EXPECT_NEAR(scene.cameraDistance, 195.0, 1e-12);
    mouseMotion(200, 10); // vertical motion: no change
    EXPECT_NEAR(scene.cameraDistance, 195.0, 1e-12);
    mouseMotion(5200, 10); // 5000 px more: 250 cm, past the orbit centre
    EXPECT_NEAR(scene.cameraDistance, -55.0, 1e-9);
    EXPECT_EQ(scene.cameraAzimuth, 0.0);
    EXPECT_EQ(scene.cameraElevation, 0.0);
    handleMouseButton(GLUT_RIGHT_BUTTON, GLUT_UP, 5200, 10, 0);
    mouseMotion(0, 0);
    EXPECT_NEAR(scene.cameraDistance, -55.0, 1e-9);
}

TEST_F(InputTest, BothDragsApplyInOneMotionEvent) {
    handleMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100, 0);
    handleMouseButton(GLUT_RIGHT_BUTTON, GLUT_DOWN, 100, 100, 0);
    // 100 px right and 10 px down from one shared last position: azimuth -0.3, elevation 0.04 and
    // distance 195, so neither drag uses up the movement before the other sees it.
    mouseMotion(200, 110);
    EXPECT_NEAR(scene.cameraAzimuth, -0.3, 1e-12);
    EXPECT_NEAR(scene.cameraElevation, 0.04, 1e-12);
    EXPECT_NEAR(scene.cameraDistance, 195.0, 1e-12);
    // Releasing one leaves the other running.
    handleMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 200, 110, 0);
    mouseMotion(300, 110);
    EXPECT_NEAR(scene.cameraAzimuth, -0.3, 1e-12);
    EXPECT_NEAR(scene.cameraDistance, 190.0, 1e-12);
}

// Two motions are needed, because the first could pass merely by recording a position; the second
// then has a real movement of 400 and 300 px to ignore.
TEST_F(InputTest, MotionWithoutAHeldButtonDoesNothing) {
    mouseMotion(400, 300);
    mouseMotion(0, 0);
    expectSceneUntouched();
}

} // namespace
