// SPDX-License-Identifier: Apache-2.0
// The pass-by-pass CCD solve: run to its end it leaves exactly what solveArm leaves, a stop after
// k passes leaves the pose the animated solve shows for pass k, and the aims it records are the
// directions each step turned the arm along, in the arm's base frame.
#include "kinematics/ccd_solver.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/arm_solves.hpp"
#include "app/scene_state.hpp"
#include "kinematics/forward_kinematics.hpp"

namespace tolvane {
namespace {

// Everything a solve leaves behind, for a bitwise comparison.
struct SolveResult {
    int passes = 0;
    JointAngles ccd, arm1, arm2;
    Matrix4f frames[4];
    Vec4f points[4];
    Vec4f tip;
    Matrix4f goals[2];
};

SolveResult capture() {
    SolveResult r;
    r.passes = lastSolvePasses();
    r.ccd = kinematics.ccdAngles;
    r.arm1 = scene.arm1Angles;
    r.arm2 = scene.arm2Angles;
    r.frames[0] = scene.ccdUpperArmFrame;
    r.frames[1] = scene.ccdLowerArmFrame;
    r.frames[2] = scene.ccdWristFrame;
    r.frames[3] = scene.ccdHandFrame;
    r.points[0] = kinematics.upperArmBase;
    r.points[1] = kinematics.lowerArmBase;
    r.points[2] = kinematics.wristBase;
    r.points[3] = kinematics.handBase;
    r.tip = scene.handDirectionTip;
    r.goals[0] = kinematics.arm1HandGoal;
    r.goals[1] = kinematics.arm2HandGoal;
    return r;
}

bool sameBits(const SolveResult& a, const SolveResult& b) {
    // Every member is a run of ints and floats with no padding, so the bytes are the values.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Redraws of the viewer's animated solve: arm 1's angles as each one showed them.
std::vector<JointAngles> shownPoses;
void recordRedraw() {
    shownPoses.push_back(scene.arm1Angles);
}

class CcdStepperTest : public testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        resetSceneState();
        resetKinematicsState();
        setSolverHooks({});
        shownPoses.clear();
    }
};

TEST_F(CcdStepperTest, SteppedToItsEndASolveLeavesWhatSolveArmLeavesForRandomTargets) {
    std::mt19937 rng(2604);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int reached = 0, atLimit = 0, mismatches = 0;
    std::string first;
    for (int i = 0; i < 10000; ++i) {
        // Wrist centres of random poses (reachable) and points around the workspace (some far
        // out), for both arms, with hand orientations.
        Vec3f target;
        if (i % 3 != 2) {
            resetKinematicsState();
            for (int j : {S1, S2, S3, E1}) {
                kinematics.ccdAngles[j] = angle(rng);
            }
            computeForwardKinematics();
            target = Vec3f{kinematics.wristBase.x, kinematics.wristBase.y, kinematics.wristBase.z};
        } else {
            target = Vec3f{130 * unit(rng), 130 * unit(rng), 31.5f + 130 * unit(rng)};
        }
        const int arm = i % 4 == 3 ? 2 : 1;
        const float hand[3] = {180 * unit(rng), 90 * unit(rng), 180 * unit(rng)};
        auto prepare = [&] {
            resetSceneState();
            resetKinematicsState();
            (arm == 2 ? scene.arm2Target : scene.arm1Target) = target;
            for (int h = 0; h < 3; ++h) {
                scene.handOrientation[h] = hand[h];
            }
        };
        prepare();
        solveArm(arm, 0);
        const SolveResult direct = capture();

        prepare();
        CcdStepper stepper;
        beginSolve(stepper, arm);
        int steps = 0;
        while (!stepSolve(stepper)) {
            ASSERT_LE(++steps, 201) << "the stepper runs past the pass limit";
        }
        finishSolve(stepper, 0);
        const SolveResult stepped = capture();

        EXPECT_EQ(stepper.passes(), direct.passes);
        const Vec4f& w = direct.points[2];
        const double error = std::sqrt(double(w.x - target.x) * (w.x - target.x) +
                                       double(w.y - target.y) * (w.y - target.y) +
                                       double(w.z - target.z) * (w.z - target.z));
        EXPECT_NEAR(stepper.error(), error, 1e-5 * (1 + error));
        EXPECT_EQ(stepper.reached(), stepper.error() < 0.1f);
        reached += stepper.reached() ? 1 : 0;
        atLimit += stepper.passes() == 201 ? 1 : 0;
        if (!sameBits(direct, stepped) && mismatches++ == 0) {
            first = "target " + std::to_string(target.x) + " " + std::to_string(target.y) + " " +
                    std::to_string(target.z) + " arm " + std::to_string(arm);
        }
    }
    EXPECT_EQ(mismatches, 0) << "first: " << first;
    // The targets cover both ends: reached, and run to the pass limit.
    EXPECT_GT(reached, 5000);
    EXPECT_GT(atLimit, 500);
}

TEST_F(CcdStepperTest, AStopAfterKPassesLeavesThePoseOfPassK) {
    struct Case {
        Vec3f target;
        int passes; // of the whole solve
    };
    const Case cases[] = {
        {{42, 0, 50}, 2},       // reached after a few passes
        {{30, 0, 116.5f}, 0},   // reached by the first elbow step, which is not counted
        {{200, 0, 31.5f}, 201}, // out of reach: to the pass limit
        {{-30, 50, 80}, -1},    // reached after more passes (count not pinned here)
        {{0, 0, 126.5f}, 0},    // the start pose is on the target: nothing to step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.x << " " << c.target.y << " " << c.target.z);
        // The viewer's animated solve: one redraw for the start pose and for every counted pass.
        reset();
        scene.arm1Target = c.target;
        scene.arm1Angles = JointAngles{{5, 6, 7, 8, 11, 22, 33}};
        setSolverHooks({recordRedraw, nullptr});
        testing::internal::CaptureStdout();
        solveArm(1, 1);
        testing::internal::GetCapturedStdout();
        setSolverHooks({});
        const int total = lastSolvePasses();
        if (c.passes >= 0) {
            EXPECT_EQ(total, c.passes);
        }
        ASSERT_EQ(shownPoses.size(), size_t(total) + 1);

        for (int k : {0, 1, total / 2, total - 1, total}) {
            if (k < 0 || k > total) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "stopped after " << k << " passes");
            reset();
            scene.arm1Target = c.target;
            scene.arm1Angles = JointAngles{{5, 6, 7, 8, 11, 22, 33}};
            CcdStepper stepper;
            beginSolve(stepper, 1);
            for (int step = 0; step < k; ++step) {
                ASSERT_FALSE(stepper.ended());
                stepSolve(stepper);
            }
            EXPECT_EQ(stepper.passes(), k);
            // The arm shows pass k while its wrist joints keep their values.
            const JointAngles& shown = shownPoses[size_t(k)];
            for (int j : {S1, S2, S3, E1}) {
                EXPECT_TRUE(sameBits(scene.arm1Angles[j], shown[j])) << "joint " << j;
                EXPECT_TRUE(sameBits(stepper.angle(j), shown[j])) << "joint " << j;
            }
            EXPECT_EQ(scene.arm1Angles[E2], 11.0f);
            EXPECT_EQ(scene.arm1Angles[W2], 33.0f);
            // Its wrist centre and error are those of that pose, by the forward kinematics.
            resetKinematicsState();
            for (int j : {S1, S2, S3, E1}) {
                kinematics.ccdAngles[j] = shown[j];
            }
            computeForwardKinematics();
            const Vec4f w = kinematics.wristBase;
            EXPECT_TRUE(sameBits(stepper.wristCentre().x, w.x));
            EXPECT_TRUE(sameBits(stepper.wristCentre().y, w.y));
            EXPECT_TRUE(sameBits(stepper.wristCentre().z, w.z));
            const double error = std::hypot(double(w.x - c.target.x), double(w.y - c.target.y),
                                            double(w.z - c.target.z));
            EXPECT_NEAR(stepper.error(), error, 1e-4);

            // Finishing there keeps that pose, sets the wrist for it and reports pass k.
            testing::internal::CaptureStdout();
            finishSolve(stepper, 1);
            std::fflush(stdout);
            const std::string report = testing::internal::GetCapturedStdout();
            EXPECT_TRUE(stepper.ended());
            EXPECT_TRUE(stepSolve(stepper)); // an ended solve steps no further
            EXPECT_EQ(stepper.passes(), k);
            for (int j : {S1, S2, S3, E1}) {
                EXPECT_TRUE(sameBits(scene.arm1Angles[j], shown[j])) << "joint " << j;
            }
            for (int j = 0; j < 7; ++j) {
                EXPECT_TRUE(sameBits(scene.arm1Angles[j], kinematics.ccdAngles[j])) << j;
            }
            EXPECT_TRUE(sameBits(kinematics.wristBase.x, w.x));
            EXPECT_TRUE(sameBits(kinematics.wristBase.z, w.z));
            char line[96];
            std::snprintf(line, sizeof line,
                          "CCD Algorithm - Solved in %d iterations (Error %7.3f)", k,
                          stepper.error());
            EXPECT_EQ(report.substr(0, report.find('\n')), line);
        }
    }
}

// |v|, and the cosine between two directions.
double length(const Vec3f& v) {
    return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
}
double cosine(const Vec3f& a, const Vec3f& b) {
    return (double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z) / (length(a) * length(b));
}
Vec3f between(const Vec4f& from, const Vec4f& to) {
    return Vec3f{to.x - from.x, to.y - from.y, to.z - from.z};
}

TEST_F(CcdStepperTest, EachPassRecordsTheDirectionsItsTwoStepsAimAtInTheBaseFrame) {
    for (const Vec3f& target : {Vec3f{42, 0, 50}, Vec3f{-30, 50, 80}, Vec3f{0, 1, 124},
                                Vec3f{-60, -70, 20}, Vec3f{200, 0, 31.5f}}) {
        SCOPED_TRACE(testing::Message() << target.x << " " << target.y << " " << target.z);
        reset();
        scene.arm2Target = target;
        CcdStepper stepper;
        beginSolve(stepper, 2);
        EXPECT_EQ(length(stepper.elbowAim()), 0.0); // no step yet
        int turned = 0;
        for (int pass = 0; pass < 12 && !stepper.ended(); ++pass) {
            const Vec4f elbowBefore = kinematics.lowerArmBase; // of the pose the step starts from
            const JointAngles before = scene.arm2Angles;
            stepSolve(stepper);
            // The elbow step aims from the elbow of the pose it started from at the target.
            const Vec3f from = stepper.elbowAimFrom();
            EXPECT_TRUE(sameBits(from.x, elbowBefore.x) && sameBits(from.y, elbowBefore.y) &&
                        sameBits(from.z, elbowBefore.z));
            const Vec3f toTarget{target.x - from.x, target.y - from.y, target.z - from.z};
            EXPECT_NEAR(length(stepper.elbowAim()), 1.0, 1e-6);
            EXPECT_GT(cosine(stepper.elbowAim(), toTarget), 1 - 1e-9);
            // The shoulder aim is where the upper arm points once the pass is shown.
            const Vec3f upperArm = between(kinematics.upperArmBase, kinematics.lowerArmBase);
            EXPECT_NEAR(length(stepper.shoulderAim()), 1.0, 1e-6);
            EXPECT_GT(cosine(stepper.shoulderAim(), upperArm), 1 - 1e-8);
            if (stepper.shoulderTurned()) {
                ++turned;
            } else {
                EXPECT_TRUE(sameBits(before[S1], scene.arm2Angles[S1]) &&
                            sameBits(before[S2], scene.arm2Angles[S2]));
            }
        }
        EXPECT_GT(turned, 0);
    }
}

TEST_F(CcdStepperTest, AStepperNotBegunHasEndedAndStepsNothing) {
    CcdStepper stepper;
    scene.arm1Angles = JointAngles{{1, 2, 3, 4, 5, 6, 7}};
    EXPECT_TRUE(stepper.ended());
    EXPECT_TRUE(stepSolve(stepper));
    EXPECT_EQ(stepper.passes(), 0);
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(scene.arm1Angles[j], float(j + 1));
    }
}

} // namespace
} // namespace tolvane
