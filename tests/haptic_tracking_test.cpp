// SPDX-License-Identifier: Apache-2.0
// Continuous tracking through the whole frame: the styluses become both arms' targets and both
// arms are solved toward them, after the reshape has fitted the workspaces.
#include <gtest/gtest.h>

#include <cmath>

#include "app/arm_solves.hpp"
#include "app/frame_loop.hpp"
#include "tests/support/gl_window.hpp"
#include "tests/support/haptic_scene_test.hpp"
#include "tests/support/haptic_sim.hpp"

using namespace tolvane;

namespace {

class HapticTrackingTest : public test::HapticSceneTest {};

void expectTarget(const Vec3f& t, float x, float y, float z) {
    EXPECT_FLOAT_EQ(t.x, x);
    EXPECT_FLOAT_EQ(t.y, y);
    EXPECT_FLOAT_EQ(t.z, z);
}

// Distance from arm `angles`' wrist centre to `target` (arm base frame, cm).
double wristDistance(const JointAngles& angles, const Vec3f& target) {
    kinematics.ccdAngles = angles;
    computeForwardKinematics();
    const Vec4f& w = kinematics.wristBase;
    return std::sqrt((w.x - target.x) * (w.x - target.x) + (w.y - target.y) * (w.y - target.y) +
                     (w.z - target.z) * (w.z - target.z));
}

bool anyJointTurned(const JointAngles& a) {
    for (int i = 0; i < 7; ++i) {
        if (a[i] != 0.0f) {
            return true;
        }
    }
    return false;
}

TEST_F(HapticTrackingTest, OneStylusDrivesBothArms) {
    ASSERT_EQ(test::startWith(true, false), 1);
    devsim::setReportedPosition(kDevice1Name, 1, 2, 3);
    scene.continuousTracking = 1;
    display();
    expectTarget(scene.arm1Target, -3, -1, 2);
    expectTarget(scene.arm2Target, -3, -1, 2);
    EXPECT_TRUE(anyJointTurned(scene.arm1Angles));
    EXPECT_TRUE(anyJointTurned(scene.arm2Angles));
}

TEST_F(HapticTrackingTest, EachStylusDrivesItsOwnArmFromTheFittedWorkspace) {
    ASSERT_EQ(test::startWith(true, true), 1);
    reshape(800, 600); // fits both workspaces
    // Stylus 1 at its workspace centre, stylus 2 28 mm further along its x (3 cm in the box).
    devsim::setStylusPosition(kDevice1Name, 0, 0, 0);
    devsim::setStylusPosition(kDevice2Name, 28, 0, 0);
    scene.continuousTracking = 1;
    display();
    expectTarget(scene.arm1Target, 55, 0, 45);
    expectTarget(scene.arm2Target, 55, -3, 45);
    // Both targets are in reach: the solver brings each wrist centre there.
    EXPECT_LT(wristDistance(scene.arm1Angles, scene.arm1Target), 1.0);
    EXPECT_LT(wristDistance(scene.arm2Angles, scene.arm2Target), 1.0);

    // The arms follow when the styluses move.
    const JointAngles before = scene.arm2Angles;
    devsim::setStylusPosition(kDevice2Name, -28, 28, 0);
    display();
    expectTarget(scene.arm2Target, 55, 3, 48);
    EXPECT_NE(scene.arm2Angles[0], before[0]);
    EXPECT_LT(wristDistance(scene.arm2Angles, scene.arm2Target), 1.0);
}

TEST_F(HapticTrackingTest, TrackingOffLeavesTargetsButStillReadsTheStyluses) {
    ASSERT_EQ(test::startWith(true, false), 1);
    devsim::setReportedPosition(kDevice1Name, 1, 2, 3);
    devsim::pressButton(kDevice1Name, 1);
    display();
    expectTarget(scene.arm1Target, 42, 0, 50);
    EXPECT_EQ(scene.device1Position.z, 3);
    EXPECT_EQ(scene.device2Position.x, 1);
    EXPECT_EQ(scene.device1Button1Down, 1);
}

} // namespace
