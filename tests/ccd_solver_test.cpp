// SPDX-License-Identifier: Apache-2.0
// The CCD solver: pass counting and its two exits, the stretched and skipped cases, the report, the
// animated redraws, and that no target, however placed, leaves a non-finite angle.
#include "kinematics/ccd_solver.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/arm_solves.hpp"
#include "app/scene_state.hpp"
#include "kinematics/forward_kinematics.hpp"
#include "tests/support/text_file.hpp"

namespace tolvane {
namespace {

constexpr double kRadToDegree = 57.295780490442965;

// The sign of a value that prints as zero is rounding noise; both spellings read as zero.
std::string withoutNegativeZeros(const std::string& s) {
    static const std::regex negativeZero("-(0\\.0+)(?![0-9])");
    return std::regex_replace(s, negativeZero, " $1");
}

// The seven angles, to compare whole.
std::vector<float> anglesOf(const JointAngles& a) {
    return std::vector<float>(a.v, a.v + 7);
}

// Passes counted by each report in `output`, in order.
std::vector<int> reportedPasses(const std::string& output) {
    std::vector<int> passes;
    for (const std::string& line : test::textLines(output)) {
        int n = -1;
        float error = 0;
        if (std::sscanf(line.c_str(), "CCD Algorithm - Solved in %d iterations (Error %f)", &n,
                        &error) == 2) {
            passes.push_back(n);
        }
    }
    return passes;
}

// Records every redraw and pause of an animated solve.
struct HookLog {
    int redraws = 0;
    int pauses = 0;
    int pauseMs = 0;
    bool pauseFollowedRedraw = true;
    std::vector<JointAngles> armAtRedraw;
    std::vector<JointAngles> ccdAtRedraw;
    std::vector<int> inProgressAtRedraw;
};
HookLog hookLog;

void countingRedraw() {
    ++hookLog.redraws;
    hookLog.armAtRedraw.push_back(scene.arm1Angles);
    hookLog.ccdAtRedraw.push_back(kinematics.ccdAngles);
    hookLog.inProgressAtRedraw.push_back(animatedSolveInProgress());
}

void countingPause(int ms) {
    ++hookLog.pauses;
    hookLog.pauseMs = ms;
    if (hookLog.pauses != hookLog.redraws) {
        hookLog.pauseFollowedRedraw = false;
    }
}

class CcdSolverTest : public testing::Test {
  protected:
    void SetUp() override {
        resetSceneState();
        resetKinematicsState();
        setSolverHooks({});
        hookLog = HookLog{};
    }
    void TearDown() override {
        setSolverHooks({});
        resetSceneState();
        resetKinematicsState();
    }

    // Solves arm 1 for `target` and returns what it printed.
    static std::string solve(Vec3f target, int animate = 1, int arm = 1) {
        (arm == 2 ? scene.arm2Target : scene.arm1Target) = target;
        testing::internal::CaptureStdout();
        solveArm(arm, animate);
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }

    static double wristDistanceTo(const Vec3f& t) {
        const Vec4f& w = kinematics.wristBase;
        return std::sqrt(double(w.x - t.x) * (w.x - t.x) + double(w.y - t.y) * (w.y - t.y) +
                         double(w.z - t.z) * (w.z - t.z));
    }
};

TEST_F(CcdSolverTest, UprightTargetEndsBeforeTheFirstStepAndReportsInFull) {
    const std::string out = solve({0, 0, 126.5f});
    const JointAngles& q = kinematics.ccdAngles;
    for (int j : {S1, S2, S3, E1}) {
        EXPECT_EQ(q[j], 0.0f);
    }
    // The upright arm with the hand aimed along +x: W1 = 90, and W2 = +-180 turns the hand's x
    // axis up. The hand frame is then Ry(90) Rz(180) at the wrist, the end point 8 cm along +x.
    ASSERT_NEAR(std::fabs(q[W2]), 180.0f, 1e-3f);
    const std::string w2 = q[W2] > 0 ? "180.0" : "-180.0";
    const std::vector<std::string> expected = {
        "CCD Algorithm - Solved in 0 iterations (Error   0.000)",
        "TARGET:(xyz)         (  0.00    0.00 126.50)",
        "CCD Positions",
        "Hand      base:(xyz) (  8.00    0.00 126.50)",
        "Wrist     base:(xyz) (  0.00    0.00 126.50)",
        "Lower arm base:(xyz) (  0.00    0.00  76.50)",
        "Upper arm base:(xyz) (  0.00    0.00  31.50)",
        "CCD Angles",
        "[S1=  0.0 S2=  0.0 S3=  0.0] [E1=  0.0 E2=  0.0] [W1= 90.0 W2=" + w2 + "]",
        "CCD EndPoint Transform",
        "  0.00   0.00   1.00   8.00",
        "  0.00  -1.00   0.00   0.00",
        "  1.00   0.00   0.00 126.50",
        "  0.00   0.00   0.00   1.00",
        "Hand Axes     : X=(  0.00   0.00   1.00)",
        "              : Y=(  0.00  -1.00   0.00)",
        "              : Z=(  1.00   0.00   0.00)",
    };
    const std::vector<std::string> got = test::textLines(out);
    ASSERT_EQ(got.size(), expected.size()) << out;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(withoutNegativeZeros(got[i]), expected[i]) << "line " << i;
    }
    EXPECT_EQ(out.back(), '\n');
}

TEST_F(CcdSolverTest, PhantomLinesFollowOnlyWhileHapticsAreActive) {
    scene.hapticsActive = 1;
    for (int i : {0, 5, 10, 15}) {
        scene.device1Rotation[i] = 1;
        scene.device2Rotation[i] = 1;
    }
    scene.device1Position = Vec3d{1.5, -2.25, 300};
    scene.device2Position = Vec3d{-7, 0, 12.345};
    const std::vector<std::string> got = test::textLines(solve({0, 0, 126.5f}));
    ASSERT_EQ(got.size(), 19u);
    EXPECT_EQ(got[17], "Phantom Position 1 (  1.50   -2.25 300.00)");
    EXPECT_EQ(got[18], "Phantom          2 ( -7.00    0.00  12.35)");
}

TEST_F(CcdSolverTest, FarTargetStretchesTheArmAndRunsToThePassLimit) {
    const std::vector<std::string> got = test::textLines(solve({200, 0, 31.5f}));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], "CCD Algorithm - Solved in 201 iterations (Error 105.000)");
    EXPECT_EQ(lastSolvePasses(), 201);
    const JointAngles& q = kinematics.ccdAngles;
    EXPECT_NEAR(q[S2], 90.0f, 0.05f);
    EXPECT_NEAR(q[E1], 0.0f, 0.05f);
    EXPECT_NEAR(kinematics.wristBase.x, 95.0f, 0.01f);
    EXPECT_NEAR(kinematics.wristBase.y, 0.0f, 0.01f);
    EXPECT_NEAR(kinematics.wristBase.z, 31.5f, 0.05f);
}

TEST_F(CcdSolverTest, EveryFiniteTargetReportsAFiniteError) {
    // Beyond about 1.8e19 cm the squares of the distance overflow in float; the report still
    // gives the distance of the wrist centre, up to targets at the ends of the float range.
    const float big = std::numeric_limits<float>::max();
    for (const Vec3f& target : {Vec3f{3e19f, 0, 0}, Vec3f{-1e30f, 2e30f, 0}, Vec3f{0, 0, -big},
                                Vec3f{big, big, big}, Vec3f{-big, big, -big}}) {
        SCOPED_TRACE(testing::Message() << target.x << " " << target.y << " " << target.z);
        const std::vector<std::string> got = test::textLines(solve(target));
        ASSERT_FALSE(got.empty());
        int passes = 0;
        double error = 0;
        ASSERT_EQ(std::sscanf(got[0].c_str(), "CCD Algorithm - Solved in %d iterations (Error %lf)",
                              &passes, &error),
                  2)
            << got[0];
        EXPECT_EQ(got[0].find("inf"), std::string::npos) << got[0];
        EXPECT_TRUE(std::isfinite(error)) << got[0];
        EXPECT_NEAR(error, wristDistanceTo(target), 1e-6 * wristDistanceTo(target));
    }
}

// A target or hand orientation with an infinity or a NaN: solveArm, a stepper and the passes
// alone all refuse it, the report giving why in its own words; no angle changes, and the next
// finite target solves as ever.
TEST_F(CcdSolverTest, ANonFiniteTargetOrHandIsRefusedAndChangesNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vec3f target;
        float hand[3];
        const char* firstLine;
        const char* targetLine;
    };
    const Case cases[] = {
        {{inf, 0, 50},
         {0, 0, 0},
         "CCD Algorithm - Not solved: the target is not a finite point",
         "TARGET:(xyz)         (   inf    0.00  50.00)"},
        {{42, -inf, 50},
         {0, 0, 0},
         "CCD Algorithm - Not solved: the target is not a finite point",
         "TARGET:(xyz)         ( 42.00    -inf  50.00)"},
        {{42, 0, nan},
         {0, 0, 0},
         "CCD Algorithm - Not solved: the target is not a finite point",
         nullptr},
        {{42, 0, 50},
         {inf, 0, 0},
         "CCD Algorithm - Not solved: the hand orientation is not finite",
         "TARGET:(xyz)         ( 42.00    0.00  50.00)"},
        {{42, 0, 50},
         {0, 0, nan},
         "CCD Algorithm - Not solved: the hand orientation is not finite",
         "TARGET:(xyz)         ( 42.00    0.00  50.00)"},
    };
    const JointAngles before{{10, 20, 30, 40, 50, 60, 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLine);
        for (int animate : {1, 0}) {
            scene.arm1Angles = before;
            kinematics.ccdAngles = before;
            std::copy(c.hand, c.hand + 3, scene.handOrientation);
            const std::vector<std::string> got = test::textLines(solve(c.target, animate));
            if (animate == 1) {
                ASSERT_EQ(got.size(), 2u);
                EXPECT_EQ(got[0], c.firstLine);
                if (c.targetLine != nullptr) {
                    EXPECT_EQ(got[1], c.targetLine);
                }
            } else {
                EXPECT_TRUE(got.empty());
            }
            EXPECT_EQ(anglesOf(scene.arm1Angles), anglesOf(before));
            EXPECT_EQ(anglesOf(kinematics.ccdAngles), anglesOf(before));
        }

        // Pass by pass: ended at once, nothing shown, the same refusal at the finish.
        scene.arm1Angles = before;
        CcdStepper stepper;
        beginSolve(stepper, 1);
        ASSERT_NE(stepper.refused(), nullptr);
        EXPECT_TRUE(stepper.ended());
        EXPECT_TRUE(stepSolve(stepper));
        testing::internal::CaptureStdout();
        finishSolve(stepper, 1);
        EXPECT_EQ(test::textLines(testing::internal::GetCapturedStdout()).at(0), c.firstLine);
        EXPECT_EQ(anglesOf(scene.arm1Angles), anglesOf(before));
        EXPECT_EQ(stepper.passes(), 0);

        std::fill(scene.handOrientation, scene.handOrientation + 3, 0.0f);
    }
    const CcdOutcome far = solveCcdPasses(kArm1Model, Vec3f{0, 0, inf});
    EXPECT_TRUE(far.refused);
    EXPECT_FALSE(far.reached);
    EXPECT_EQ(far.passes, 0);
    EXPECT_FALSE(std::isnan(far.error));
    EXPECT_FALSE(solveCcdPasses(kArm1Model, Vec3f{42, 0, 50}).refused);

    EXPECT_EQ(reportedPasses(solve({42, 0, 50})).size(), 1u);
    EXPECT_LT(wristDistanceTo({42, 0, 50}), 0.1);
}

TEST_F(CcdSolverTest, DefaultTargetIsReachedWithinAFewPasses) {
    const Vec3f target{42, 0, 50};
    const std::vector<int> passes = reportedPasses(solve(target));
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_LE(passes[0], 5);
    EXPECT_LT(wristDistanceTo(target), 0.1); // the wrist solve does not move the wrist centre
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(scene.arm1Angles[j], kinematics.ccdAngles[j]) << "joint " << j;
    }
}

TEST_F(CcdSolverTest, TargetReachedByTheElbowStepEndsWithoutCountingThatPass) {
    // 50 cm from the upright elbow (0, 0, 76.5): the first elbow step lands the wrist on it.
    const Vec3f target{30, 0, 116.5f};
    const std::vector<int> passes = reportedPasses(solve(target));
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0], 0);
    const JointAngles& q = kinematics.ccdAngles;
    EXPECT_EQ(q[S1], 0.0f);
    EXPECT_EQ(q[S2], 0.0f);
    EXPECT_NEAR(q[E1], 90.0 - std::atan2(40.0, 30.0) * kRadToDegree, 1e-3);
    EXPECT_LT(wristDistanceTo(target), 0.1);
}

TEST_F(CcdSolverTest, PerpendicularShoulderDirectionsSkipEveryPassToTheLimit) {
    // After the first elbow step the directions from the shoulder to the wrist and to this target
    // are perpendicular to within 1e-4, so the shoulder never turns and every pass repeats.
    const Vec3f target{6, 0, 45.34f};
    const std::string out = solve(target);
    ASSERT_EQ(reportedPasses(out), std::vector<int>{201});

    const JointAngles& q = kinematics.ccdAngles;
    EXPECT_EQ(q[S1], 0.0f);
    EXPECT_EQ(q[S2], 0.0f);
    const double dx = 6.0, dz = double(45.34f) - 76.5;
    EXPECT_NEAR(q[E1], 90.0 - std::atan2(dz, dx) * kRadToDegree, 1e-3);
    // The reported error is that pose's: wrist = elbow + 50 along the elbow-target line.
    const double len = std::sqrt(dx * dx + dz * dz);
    const double wx = 50 * dx / len, wz = 76.5 + 50 * dz / len;
    const double error = std::sqrt((wx - 6) * (wx - 6) + (wz - 45.34) * (wz - 45.34));
    char first[80];
    std::snprintf(first, sizeof first, "CCD Algorithm - Solved in 201 iterations (Error %7.3f)",
                  error);
    EXPECT_EQ(test::textLines(out)[0], first);
}

TEST_F(CcdSolverTest, PassesRunLeaveOutOnlyTheCyclesCountedWithoutRunning) {
    struct Case {
        Vec3f target;
        int animate;
        int passes; // counted
        int ran;    // run
    };
    const Case cases[] = {
        {{42, 0, 50}, 0, 2, 2},         // reached: every counted pass is run
        {{200, 0, 31.5f}, 0, 201, 22},  // out of reach: the stretched arm soon repeats its pose
        {{200, 0, 31.5f}, 1, 201, 201}, // animated: every pass is run and shown
        {{0, 1, 124}, 0, 201, 201},     // near the top of the reach: creeps on, never repeats
        {{6, 0, 45.34f}, 0, 201, 2},    // the shoulder never turns: the second pass repeats
    };
    for (const Case& c : cases) {
        resetKinematicsState();
        solve(c.target, c.animate);
        EXPECT_EQ(lastSolvePasses(), c.passes) << c.target.x << " " << c.target.z;
        EXPECT_EQ(lastSolvePassesRun(), c.ran) << c.target.x << " " << c.target.z;
    }
}

TEST_F(CcdSolverTest, ArmTwoUsesItsOwnTargetAndAngles) {
    scene.arm1Target = Vec3f{0, 0, 126.5f};
    for (int j = 0; j < 7; ++j) {
        scene.arm1Angles[j] = 7.0f;
    }
    const Vec3f target{30, 40, 60};
    EXPECT_EQ(solve(target, 0, 2), ""); // not animated: silent
    EXPECT_LT(wristDistanceTo(target), 0.1);
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(scene.arm2Angles[j], kinematics.ccdAngles[j]);
        EXPECT_EQ(scene.arm1Angles[j], 7.0f);
    }
}

TEST_F(CcdSolverTest, AnimatedSolveShowsEachPassBeforeTheWristIsSet) {
    setSolverHooks({countingRedraw, countingPause});
    scene.arm1Angles = JointAngles{{99, 98, 97, 96, 11, 22, 33}};
    const Vec3f target{42, 0, 50};
    const std::vector<int> passes = reportedPasses(solve(target));
    ASSERT_EQ(passes.size(), 1u);

    // One redraw at the start of every pass, including the one whose test ends the loop.
    EXPECT_EQ(hookLog.redraws, passes[0] + 1);
    EXPECT_EQ(hookLog.pauses, hookLog.redraws);
    EXPECT_TRUE(hookLog.pauseFollowedRedraw);
    EXPECT_EQ(hookLog.pauseMs, 250);
    for (int r = 0; r < hookLog.redraws; ++r) {
        SCOPED_TRACE(testing::Message() << "redraw " << r);
        const JointAngles& arm = hookLog.armAtRedraw[r];
        for (int j : {S1, S2, S3, E1}) {
            EXPECT_EQ(arm[j], hookLog.ccdAtRedraw[r][j]);
            if (r == 0) {
                EXPECT_EQ(arm[j], 0.0f); // every solve starts upright
            }
        }
        EXPECT_EQ(arm[E2], 11.0f);
        EXPECT_EQ(arm[W1], 22.0f);
        EXPECT_EQ(arm[W2], 33.0f);
        EXPECT_EQ(hookLog.inProgressAtRedraw[r], 1);
    }
    EXPECT_EQ(animatedSolveInProgress(), 0);
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(scene.arm1Angles[j], kinematics.ccdAngles[j]);
    }
    EXPECT_LT(wristDistanceTo(target), 0.1);
}

TEST_F(CcdSolverTest, OnlyAnimatedSolvesRedrawAndOnlyAnimateRequestsReport) {
    setSolverHooks({countingRedraw, countingPause});
    EXPECT_EQ(solve({42, 0, 50}, 0), "");
    EXPECT_EQ(hookLog.redraws, 0);
    EXPECT_EQ(hookLog.pauses, 0);

    kinematics.animateSolve = 0;
    EXPECT_EQ(reportedPasses(solve({42, 0, 50}, 1)).size(), 1u);
    EXPECT_EQ(hookLog.redraws, 0);
    EXPECT_EQ(hookLog.pauses, 0);
}

// Moves the target and starts a nested animated solve of arm 2 on the first redraw.
int nestedProbe = -1;
void nestingRedraw() {
    ++hookLog.redraws;
    if (hookLog.redraws == 1) {
        scene.arm1Target = Vec3f{0, 0, 126.5f};
        setSolverHooks({});
        solveArm(2, 1);
        nestedProbe = animatedSolveInProgress();
        setSolverHooks({nestingRedraw, nullptr});
    }
}

TEST_F(CcdSolverTest, RunningSolveKeepsItsTargetAndNestedSolvesKeepTheFlag) {
    setSolverHooks({nestingRedraw, nullptr});
    nestedProbe = -1;
    const Vec3f target{42, 0, 50};
    const std::vector<std::string> got = test::textLines(solve(target));
    EXPECT_EQ(nestedProbe, 1); // the outer solve is still running after the nested one ends
    EXPECT_EQ(animatedSolveInProgress(), 0);
    // Two reports: the nested arm 2 solve, then the outer one for the target copied at its start.
    std::vector<std::string> targets;
    for (const std::string& line : got) {
        if (line.rfind("TARGET:", 0) == 0) {
            targets.push_back(line);
        }
    }
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[1], "TARGET:(xyz)         ( 42.00    0.00  50.00)");
    EXPECT_LT(wristDistanceTo(target), 0.1);
}

TEST_F(CcdSolverTest, NearlyParallelShoulderDirectionsTurnNothingInsteadOfFailing) {
    // Out of reach: as the arm stretches toward it the cosine between the shoulder directions
    // rounds to just above 1; the shoulder must then keep still, not take a NaN angle.
    const Vec3f target{-180, 115, 50};
    solve(target, 0);
    for (int j = 0; j < 7; ++j) {
        EXPECT_TRUE(std::isfinite(kinematics.ccdAngles[j])) << "joint " << j;
        EXPECT_TRUE(std::isfinite(scene.arm1Angles[j])) << "joint " << j;
    }
    // And the arm ends stretched along the line from the shoulder to the target.
    const Vec4f& s = kinematics.upperArmBase;
    const Vec4f& w = kinematics.wristBase;
    const double ax = w.x - s.x, ay = w.y - s.y, az = w.z - s.z;
    const double bx = target.x - s.x, by = target.y - s.y, bz = target.z - s.z;
    const double la = std::sqrt(ax * ax + ay * ay + az * az);
    const double lb = std::sqrt(bx * bx + by * by + bz * bz);
    EXPECT_NEAR(la, 95.0, 0.01);
    EXPECT_GT((ax * bx + ay * by + az * bz) / (la * lb), 0.9999);
}

TEST_F(CcdSolverTest, EverySolveEndsWithinThePassLimitWithFiniteAngles) {
    setSolverHooks({countingRedraw, nullptr});
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> unit(-1, 1);
    std::uniform_real_distribution<float> angle(-180, 180);

    std::vector<Vec3f> targets;
    for (int i = 0; i < 1000; ++i) { // wrist centres of random poses: reachable
        resetKinematicsState();
        for (int j : {S1, S2, S3, E1}) {
            kinematics.ccdAngles[j] = angle(rng);
        }
        computeForwardKinematics();
        targets.push_back({kinematics.wristBase.x, kinematics.wristBase.y, kinematics.wristBase.z});
    }
    for (int i = 0; i < 1000; ++i) { // anywhere in and around the workspace
        targets.push_back({200 * unit(rng), 200 * unit(rng), 200 * unit(rng)});
    }
    for (int i = 0; i <= 60; ++i) { // on the z axis, and a hair off it
        const float z = -150.0f + 5.0f * i;
        targets.push_back({0, 0, z});
        targets.push_back({1e-6f, -1e-6f, z});
    }
    for (float z : {31.5f, 76.5f, 126.5f, -63.5f, 126.5f + 1e-5f}) {
        targets.push_back({0, 0, z});
    }
    for (int i = 0; i < 40; ++i) { // at and next to the shoulder
        const float e = std::pow(10.0f, -1.0f * (i % 8));
        targets.push_back({e * unit(rng), e * unit(rng), 31.5f + e * unit(rng)});
    }
    for (int i = 0; i < 400; ++i) { // far out of reach, up to the largest finite floats
        const float scale = std::pow(10.0f, 3.0f + 35.0f * (unit(rng) + 1) / 2);
        targets.push_back({scale * unit(rng), scale * unit(rng), scale * unit(rng)});
    }
    for (float big : {FLT_MAX, -FLT_MAX}) {
        targets.push_back({big, big, big});
        targets.push_back({big, -big, 0});
        targets.push_back({0, 0, big});
    }

    testing::internal::CaptureStdout();
    int solves = 0;
    int badRedraws = 0;
    std::vector<std::string> nonFinite;
    for (size_t i = 0; i < targets.size(); ++i) {
        resetSceneState();
        resetKinematicsState();
        scene.arm1Target = targets[i];
        // A hand orientation per solve, sometimes huge; every eighth solve reads a stylus instead.
        for (float& h : scene.handOrientation) {
            h = (i % 5 == 0) ? 1e30f * unit(rng) : 720 * unit(rng);
            if (i % 97 == 0) {
                h = unit(rng) < 0 ? -FLT_MAX : FLT_MAX;
            }
        }
        if (i % 8 == 0) {
            scene.hapticsActive = 1;
            Matrix4f a, b, ab;
            rotationZ(a, angle(rng));
            rotationY(b, angle(rng));
            matrixMultiply(ab, a, b);
            for (int k = 0; k < 16; ++k) {
                scene.device1Rotation[k] = (i % 16 == 0) ? 0.0 : ab[k];
            }
        }
        const int before = hookLog.redraws;
        solveArm(1, 1);
        ++solves;
        if (hookLog.redraws - before > 202) {
            ++badRedraws;
        }
        for (int j = 0; j < 7; ++j) {
            if (!std::isfinite(kinematics.ccdAngles[j]) || !std::isfinite(scene.arm1Angles[j])) {
                std::ostringstream msg;
                msg << "target (" << targets[i].x << ", " << targets[i].y << ", " << targets[i].z
                    << ") joint " << j;
                nonFinite.push_back(msg.str());
                break;
            }
        }
    }
    std::fflush(stdout);
    const std::vector<int> passes = reportedPasses(testing::internal::GetCapturedStdout());

    EXPECT_TRUE(nonFinite.empty()) << nonFinite.size() << " solves, first " << nonFinite[0];
    EXPECT_EQ(badRedraws, 0);
    ASSERT_EQ(passes.size(), static_cast<size_t>(solves));
    for (int n : passes) {
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 201);
    }
}

} // namespace
} // namespace tolvane
