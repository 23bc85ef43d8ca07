// SPDX-License-Identifier: Apache-2.0
// The studio's solve driver: every solve of an arm, whether Solve, Step or a tracking solve,
// becomes that arm's latest, and the status shown is that solve's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/arm_solves.hpp"
#include "app/scene_state.hpp"
#include "kinematics/ccd_solver.hpp"
#include "studio/solve_driver.hpp"
#include "studio/solver_view.hpp"

namespace tolvane::studio {
namespace {

constexpr Vec3f kNear{42, 0, 50};    // reached in a few passes
constexpr Vec3f kFar{300, 0, 50};    // out of reach: the pass limit
constexpr Vec3f kNear2{-30, 40, 20}; // arm 2, reached

class SolveDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fresh();
        testing::internal::CaptureStdout(); // the reports of the solves
    }
    // A session with no solve yet.
    static void fresh() {
        resetSceneState();
        resetKinematicsState();
        resetSolves();
        clearTraces();
        scene.arm2Target = kNear2;
    }
    void TearDown() override { testing::internal::GetCapturedStdout(); }
};

// What the kinematics alone make of arm 1's solve toward its target from the start pose.
CcdOutcome expectedOfArm1() {
    return solveCcdPasses(sceneArmModel(1), scene.arm1Target);
}

// The earlier solves an arm's status may hold before a tracking solve replaces it.
enum class Earlier { Solve, Step, LiveTracking };

void runEarlier(Earlier e) {
    switch (e) {
    case Earlier::Solve:
        solveInstantly(1);
        break;
    case Earlier::Step:
        stepOnce(1);
        break;
    case Earlier::LiveTracking:
        scene.interactiveTracking = 1;
        followTargets();
        scene.interactiveTracking = 0;
        break;
    }
}

TEST_F(SolveDriverTest, ATrackingSolveThatMissesReplacesTheEarlierStatus) {
    for (bool continuous : {false, true}) {
        for (Earlier e : {Earlier::Solve, Earlier::Step, Earlier::LiveTracking}) {
            fresh();
            scene.arm1Target = kNear;
            runEarlier(e);
            const SolveState before = solveStatus(1).state;
            ASSERT_TRUE(before == SolveState::Reached || before == SolveState::Stopped) << int(e);
            scene.arm1Target = kFar;
            if (continuous) {
                // What a frame's continuous tracking runs once the styluses are read.
                scene.hapticsActive = 1;
                scene.continuousTracking = 1;
                solveArm(1, 0);
                solveArm(2, 0);
                noteTrackedSolves();
            } else {
                scene.interactiveTracking = 1;
                followTargets();
            }
            const CcdOutcome expected = expectedOfArm1();
            ASSERT_FALSE(expected.reached);
            const SolveStatus& now = solveStatus(1);
            EXPECT_EQ(now.state, SolveState::NotReached) << continuous << int(e);
            EXPECT_EQ(now.passes, expected.passes);
            EXPECT_EQ(now.error, expected.error);
            EXPECT_EQ(statusText(1).rfind("not reached: 201 passes, error ", 0), 0u)
                << statusText(1);
            // Arm 2 was tracked too, toward a target it reaches.
            EXPECT_EQ(solveStatus(2).state, SolveState::Reached) << continuous << int(e);
        }
    }
}

TEST_F(SolveDriverTest, LiveTrackingPosesTheArmAsTheViewersTrackingDoes) {
    scene.arm1Target = kFar;
    scene.interactiveTracking = 1;
    followTargets();
    const JointAngles driven = scene.arm1Angles;
    const int drivenPasses = solveStatus(1).passes;
    fresh();
    scene.arm1Target = kFar;
    solveArm(1, 0);
    EXPECT_EQ(std::memcmp(&driven, &scene.arm1Angles, sizeof driven), 0);
    EXPECT_EQ(drivenPasses, lastSolvePasses());
}

TEST_F(SolveDriverTest, TheLatestOfSolveStepAndTrackingIsShown) {
    // A tracking miss, then a Solve that reaches: the Solve is the latest.
    scene.arm1Target = kFar;
    scene.interactiveTracking = 1;
    followTargets();
    ASSERT_EQ(solveStatus(1).state, SolveState::NotReached);
    scene.arm1Target = kNear;
    solveInstantly(1);
    EXPECT_EQ(solveStatus(1).state, SolveState::Reached);
    EXPECT_EQ(solveStatus(1).passes, expectedOfArm1().passes);

    // A Step after it begins a new solve, held after its first pass.
    scene.arm1Target = kFar;
    stepOnce(1);
    EXPECT_EQ(solveStatus(1).state, SolveState::Stopped);
    EXPECT_EQ(statusText(1).rfind("stopped after 1 passes", 0), 0u) << statusText(1);

    // A running animated solve is not overtaken by live tracking; once it ends, tracking is.
    startSolve(1);
    followTargets();
    EXPECT_EQ(solveStatus(1).state, SolveState::Running);
    EXPECT_EQ(solveStatus(1).passes, 0);
    stopAllSolves();
    scene.arm1Target = kNear;
    followTargets();
    EXPECT_EQ(solveStatus(1).state, SolveState::Reached);
}

TEST_F(SolveDriverTest, AFrameThatTrackedNothingLeavesTheStatus) {
    scene.arm1Target = kNear;
    solveInstantly(1);
    scene.arm1Target = kFar;
    const struct { int haptics, continuous; } frames[] = {{0, 1}, {1, 0}, {0, 0}};
    for (const auto& f : frames) {
        scene.hapticsActive = f.haptics;
        scene.continuousTracking = f.continuous;
        noteTrackedSolves();
        EXPECT_EQ(solveStatus(1).state, SolveState::Reached) << f.haptics << f.continuous;
    }
}

} // namespace
} // namespace tolvane::studio
