// SPDX-License-Identifier: Apache-2.0
// The studio's solve driver: every solve of an arm, whether Solve, Step or a tracking solve,
// becomes that arm's latest, and the status shown is that solve's.
#include <gtest/gtest.h>

#include <GL/glut.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/arm_solves.hpp"
#include "app/input.hpp"
#include "app/scene_state.hpp"
#include "kinematics/ccd_solver.hpp"
#include "kinematics/forward_kinematics.hpp"
#include "studio/solve_driver.hpp"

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
    // A session with no solve yet: the scene as at start-up and a new driver over it.
    void fresh() {
        resetSceneState();
        resetKinematicsState();
        scene.arm2Target = kNear2;
        driver = std::make_unique<SolveDriver>(scene);
    }
    void TearDown() override { testing::internal::GetCapturedStdout(); }
    std::unique_ptr<SolveDriver> driver;
};

// What the kinematics alone make of arm 1's solve toward its target from the start pose.
CcdOutcome expectedOfArm1() {
    return solveCcdPasses(sceneArmModel(1), scene.arm1Target);
}

// The earlier solves an arm's status may hold before a tracking solve replaces it.
enum class Earlier { Solve, Step, LiveTracking };

void runEarlier(SolveDriver& driver, Earlier e) {
    switch (e) {
    case Earlier::Solve:
        driver.solveInstantly(1);
        break;
    case Earlier::Step:
        driver.stepOnce(1);
        break;
    case Earlier::LiveTracking:
        scene.interactiveTracking = 1;
        driver.followTargets();
        scene.interactiveTracking = 0;
        break;
    }
}

TEST_F(SolveDriverTest, ATrackingSolveThatMissesReplacesTheEarlierStatus) {
    for (bool continuous : {false, true}) {
        for (Earlier e : {Earlier::Solve, Earlier::Step, Earlier::LiveTracking}) {
            fresh();
            scene.arm1Target = kNear;
            SolveDriver& d = *driver;
            runEarlier(d, e);
            const SolveState before = d.status(1).state;
            ASSERT_TRUE(before == SolveState::Reached || before == SolveState::Held) << int(e);
            scene.arm1Target = kFar;
            if (continuous) {
                // What a frame's continuous tracking runs once the styluses are read.
                scene.hapticsActive = 1;
                scene.continuousTracking = 1;
                solveArm(1, 0);
                solveArm(2, 0);
                d.noteTrackedSolves();
            } else {
                scene.interactiveTracking = 1;
                d.followTargets();
            }
            const CcdOutcome expected = expectedOfArm1();
            ASSERT_FALSE(expected.reached);
            const SolveStatus& now = d.status(1);
            EXPECT_EQ(now.state, SolveState::NotReached) << continuous << int(e);
            EXPECT_EQ(now.passes, expected.passes);
            EXPECT_EQ(now.error, expected.error);
            EXPECT_EQ(d.statusText(1).rfind("not reached: 201 passes, error ", 0), 0u)
                << d.statusText(1);
            // Arm 2 was tracked too, toward a target it reaches.
            EXPECT_EQ(d.status(2).state, SolveState::Reached) << continuous << int(e);
        }
    }
}

TEST_F(SolveDriverTest, LiveTrackingPosesTheArmAsTheViewersTrackingDoes) {
    scene.arm1Target = kFar;
    scene.interactiveTracking = 1;
    driver->followTargets();
    const JointAngles driven = scene.arm1Angles;
    const int drivenPasses = driver->status(1).passes;
    fresh();
    scene.arm1Target = kFar;
    solveArm(1, 0);
    EXPECT_EQ(std::memcmp(&driven, &scene.arm1Angles, sizeof driven), 0);
    EXPECT_EQ(drivenPasses, lastSolvePasses());
}

TEST_F(SolveDriverTest, TheLatestOfSolveStepAndTrackingIsShown) {
    SolveDriver& d = *driver;
    // A tracking miss, then a Solve that reaches: the Solve is the latest.
    scene.arm1Target = kFar;
    scene.interactiveTracking = 1;
    d.followTargets();
    ASSERT_EQ(d.status(1).state, SolveState::NotReached);
    scene.arm1Target = kNear;
    d.solveInstantly(1);
    EXPECT_EQ(d.status(1).state, SolveState::Reached);
    EXPECT_EQ(d.status(1).passes, expectedOfArm1().passes);

    // A Step after it begins a new solve, held after its first pass.
    scene.arm1Target = kFar;
    d.stepOnce(1);
    EXPECT_EQ(d.status(1).state, SolveState::Held);
    EXPECT_EQ(d.statusText(1).rfind("stepping: pass 1, error ", 0), 0u) << d.statusText(1);

    // A running animated solve is not overtaken by live tracking; once it ends, tracking is.
    d.startSolve(1);
    d.followTargets();
    EXPECT_EQ(d.status(1).state, SolveState::Running);
    EXPECT_EQ(d.status(1).passes, 0);
    d.stopAllSolves();
    scene.arm1Target = kNear;
    d.followTargets();
    EXPECT_EQ(d.status(1).state, SolveState::Reached);
}

TEST_F(SolveDriverTest, AFrameThatTrackedNothingLeavesTheStatus) {
    scene.arm1Target = kNear;
    driver->solveInstantly(1);
    scene.arm1Target = kFar;
    const struct { int haptics, continuous; } frames[] = {{0, 1}, {1, 0}, {0, 0}};
    for (const auto& f : frames) {
        scene.hapticsActive = f.haptics;
        scene.continuousTracking = f.continuous;
        driver->noteTrackedSolves();
        EXPECT_EQ(driver->status(1).state, SolveState::Reached) << f.haptics << f.continuous;
    }
}

// Every kind of change of what a solve was computed for makes its status out of date at once,
// with the error as the arm stands now; put back, the status is the solve's again.
TEST_F(SolveDriverTest, AnyChangeOfJointsTargetOrHandMakesTheStatusOutOfDate) {
    double rotation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const struct {
        const char* edit;
        const char* named;
        float* value;
        float by;
    } cases[] = {
        {"jog of arm 2's S1", "joints", &scene.arm2Angles[S1], 30},
        {"a wrist joint", "joints", &scene.arm2Angles[W2], 2},
        {"target, the smallest step", "target", &scene.arm2Target.x, 0.1f},
        {"target z", "target", &scene.arm2Target.z, -5},
        {"hand orientation", "hand", &scene.handOrientation[1], 0.5f},
    };
    for (const auto& c : cases) {
        fresh();
        SolveDriver& d = *driver;
        d.solveInstantly(2);
        ASSERT_TRUE(d.reachedNow(2)) << d.statusText(2);
        const std::string solved = d.statusText(2);
        const float was = *c.value;
        *c.value += c.by;
        EXPECT_FALSE(d.statusCurrent(2)) << c.edit;
        EXPECT_FALSE(d.reachedNow(2)) << c.edit;
        char expected[96];
        std::snprintf(expected, sizeof expected, "out of date, %s moved: error now %.3f cm",
                      c.named, d.errorNow(2));
        EXPECT_EQ(d.statusText(2), expected) << c.edit;
        EXPECT_TRUE(d.statusCurrent(1)) << "arm 1 was not solved: nothing of it changed";
        *c.value = was;
        EXPECT_EQ(d.statusText(2), solved) << c.edit;
    }
    // A stylus that turns the hand: its rotation is part of the solve's hand.
    fresh();
    scene.hapticsActive = 1;
    std::memcpy(scene.device2Rotation, rotation, sizeof rotation);
    driver->solveInstantly(2);
    ASSERT_TRUE(driver->statusCurrent(2));
    scene.device2Rotation[1] = 0.5;
    EXPECT_EQ(driver->statusText(2).rfind("out of date, hand moved: ", 0), 0u)
        << driver->statusText(2);
}

// The error an out-of-date status gives is the wrist centre's distance to the target now: after
// "@" and 15 jogs of arm 2's S1, as far as forward kinematics puts it.
TEST_F(SolveDriverTest, AnOutOfDateStatusGivesTheErrorAsTheArmStandsNow) {
    scene.arm2Target = Vec3f{42, 0, 50};
    driver->solveInstantly(1);
    driver->solveInstantly(2);
    ASSERT_TRUE(driver->reachedNow(2));
    EXPECT_LT(driver->errorNow(2), 0.1);
    scene.arm2Angles[S1] += 30;
    const Vec4f w = forwardKinematics(sceneArmModel(2), scene.arm2Angles).wristCentre;
    const double expected = std::sqrt(double(w.x - 42) * (w.x - 42) + double(w.y) * w.y +
                                      double(w.z - 50) * (w.z - 50));
    EXPECT_NEAR(driver->errorNow(2), expected, 1e-4);
    EXPECT_GT(driver->errorNow(2), 20.0);
    EXPECT_NE(driver->statusText(2).find("out of date"), std::string::npos);
}

// The viewer's target keys under live tracking solve through app/ directly: the driver takes
// those solves as each arm's latest, so a target pushed out of reach never reads "reached".
TEST_F(SolveDriverTest, LiveTrackingByTheViewersKeysIsTheStatus) {
    SolveDriver& d = *driver;
    scene.interactiveTracking = 1;
    d.followTargets();
    ASSERT_TRUE(d.reachedNow(1));
    for (int i = 0; i < 100; ++i) {
        handleSpecialKey(GLUT_KEY_UP, kModCtrl);
    }
    EXPECT_FALSE(d.statusCurrent(1)) << "the keys' solves not yet taken";
    d.noteOutsideSolves();
    EXPECT_EQ(d.status(1).state, SolveState::NotReached);
    EXPECT_TRUE(d.statusCurrent(1));
    EXPECT_GE(d.errorNow(1), 40.0);
    EXPECT_EQ(d.statusText(1).rfind("not reached: ", 0), 0u) << d.statusText(1);
    // Taken once: a later change makes it out of date, as any other.
    scene.arm1Angles[S1] += 2;
    d.noteOutsideSolves();
    EXPECT_FALSE(d.statusCurrent(1));
}

// Whether a stylus turns its arm's hand is the hooks' to say: one detached turns nothing, and
// the report gives no stylus lines, so a solve is a fresh session's.
TEST_F(SolveDriverTest, ADetachedStylusTurnsNoHand) {
    // What a solve of arm 2 prints (the case's own capture in place of SetUp's for it).
    auto reportOfArm2 = [&] {
        testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        driver->solveInstantly(2);
        const std::string out = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return out;
    };
    scene.arm2Target = Vec3f{10, -60, 90};
    const std::string freshReport = reportOfArm2();
    const JointAngles freshAngles = scene.arm2Angles;

    fresh();
    scene.arm2Target = Vec3f{10, -60, 90};
    scene.hapticsActive = 1;
    const double tilted[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(scene.device2Rotation, tilted, sizeof tilted);
    std::memcpy(scene.device1Rotation, tilted, sizeof tilted);
    const std::string attached = reportOfArm2();
    EXPECT_NE(attached.find("Phantom Position"), std::string::npos);
    EXPECT_NE(std::memcmp(&scene.arm2Angles, &freshAngles, sizeof freshAngles), 0)
        << "the stylus turned nothing: the case shows no fault";

    setSolverHooks(SolverHooks{nullptr, nullptr, [](int) { return false; }});
    fresh();
    scene.arm2Target = Vec3f{10, -60, 90};
    scene.hapticsActive = 1;
    std::memcpy(scene.device2Rotation, tilted, sizeof tilted);
    const std::string detached = reportOfArm2();
    setSolverHooks({});
    EXPECT_EQ(detached, freshReport);
    EXPECT_EQ(std::memcmp(&scene.arm2Angles, &freshAngles, sizeof freshAngles), 0);
}

// "@" runs both arms' solves at once: each step runs a pass of each, an arm's report comes out
// whole as its own solve ends, and each ends where it would have alone, bit for bit.
TEST_F(SolveDriverTest, BothSolvesRunTogetherAndEachEndsAsItsOwnSolveWould) {
    scene.arm1Target = kFar; // all 201 passes
    driver->solveInstantly(2);
    const std::string alone2 = testing::internal::GetCapturedStdout();
    const JointAngles angles2 = scene.arm2Angles;
    testing::internal::CaptureStdout();
    driver->solveInstantly(1);
    const std::string alone1 = testing::internal::GetCapturedStdout();
    const JointAngles angles1 = scene.arm1Angles;

    fresh();
    scene.arm1Target = kFar;
    testing::internal::CaptureStdout();
    driver->startBothSolves();
    ASSERT_TRUE(driver->solveRunning(1) && driver->solveRunning(2));
    int steps = 0;
    while (driver->solveRunning(2)) {
        ASSERT_TRUE(driver->stepSolves());
        ++steps;
    }
    EXPECT_TRUE(driver->solveRunning(1)) << "arm 1 waited for arm 2, or arm 2 for arm 1";
    EXPECT_EQ(driver->status(1).passes, steps);
    const std::string afterArm2 = testing::internal::GetCapturedStdout();
    EXPECT_EQ(afterArm2, alone2);
    testing::internal::CaptureStdout();
    while (driver->stepSolves()) {
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), alone1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(driver->status(1).state, SolveState::NotReached);
    EXPECT_EQ(driver->status(2).state, SolveState::Reached);
    EXPECT_EQ(std::memcmp(&scene.arm1Angles, &angles1, sizeof angles1), 0);
    EXPECT_EQ(std::memcmp(&scene.arm2Angles, &angles2, sizeof angles2), 0);
}

// Each driver owns its own solves, passes and pace: a second one begins with none of the
// first's, and what either runs leaves the other's as they were.
TEST_F(SolveDriverTest, TwoDriversKeepTheirOwnSolves) {
    SolveDriver& first = *driver;
    scene.arm1Target = kNear;
    first.setPassMilliseconds(0);
    first.solveInstantly(1);
    first.startSolve(2);
    ASSERT_EQ(first.status(1).state, SolveState::Reached);
    const SolverTrace firstTrace = first.trace(1);
    ASSERT_GT(firstTrace.passes.size(), 1u);

    SolveDriver second(scene);
    EXPECT_EQ(second.status(1).state, SolveState::None);
    EXPECT_EQ(second.statusText(1), "");
    EXPECT_TRUE(second.trace(1).passes.empty());
    EXPECT_FALSE(second.solveRunning(0)) << "the first's running solve is not the second's";
    EXPECT_EQ(second.passMilliseconds(), kDefaultPassMilliseconds);

    scene.arm1Target = kFar;
    second.stepOnce(1);
    second.setPassMilliseconds(700);
    EXPECT_EQ(second.status(1).state, SolveState::Held);
    EXPECT_EQ(second.trace(1).passes.size(), 2u);
    EXPECT_EQ(first.status(1).state, SolveState::Reached);
    EXPECT_EQ(first.trace(1).passes.size(), firstTrace.passes.size());
    EXPECT_EQ(first.trace(1).target.x, kNear.x);
    EXPECT_EQ(first.passMilliseconds(), 0);
    EXPECT_FALSE(second.stopAllSolves());
    EXPECT_TRUE(first.solveRunning(2)) << "the second's Stop all is not the first's";
}

} // namespace
} // namespace tolvane::studio
