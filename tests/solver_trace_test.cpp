// SPDX-License-Identifier: Apache-2.0
// The studio's solver view: the passes the solve driver keeps, the error plot drawn from them,
// Step and the pass shown, against the solver's own report and its stepper.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/scene_state.hpp"
#include "kinematics/ccd_solver.hpp"
#include "kinematics/forward_kinematics.hpp"
#include "studio/solve_driver.hpp"
#include "studio/solver_view.hpp"

namespace tolvane::studio {
namespace {

class SolverTraceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetSceneState();
        resetKinematicsState();
        driver = std::make_unique<SolveDriver>(scene);
        view = SolverViewSettings{};
    }
    std::unique_ptr<SolveDriver> driver; // a new one for each case
    SolverViewSettings view;
};

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The passes and the error of the console report "CCD Algorithm - Solved in N iterations
// (Error E)"; passes -1 when there is none.
void readReport(const std::string& out, int& passes, double& error) {
    passes = -1;
    const size_t at = out.find("CCD Algorithm - Solved in ");
    if (at != std::string::npos) {
        std::sscanf(out.c_str() + at, "CCD Algorithm - Solved in %d iterations (Error %lf)",
                    &passes, &error);
    }
}

// Reached in a few passes, in many, and out of reach (the pass limit), for either arm.
const struct {
    int arm;
    Vec3f target;
} kTargets[] = {{1, {42, 0, 50}}, {2, {-30, 40, 20}}, {1, {10, -60, 90}}, {2, {300, 0, 50}}};

TEST_F(SolverTraceTest, ThePlotHoldsOneValuePerReportedPassEndingAtTheReportsError) {
    for (const auto& c : kTargets) {
        SetUp();
        (c.arm == 2 ? scene.arm2Target : scene.arm1Target) = c.target;
        SolveDriver& d = *driver;
        testing::internal::CaptureStdout();
        d.startSolve(c.arm);
        while (d.solveRunning(c.arm)) {
            d.stepSolves();
        }
        const std::string out = testing::internal::GetCapturedStdout();
        int passes = 0;
        double error = 0;
        readReport(out, passes, error);
        ASSERT_GE(passes, 0) << out;
        const std::vector<double> errors = passErrors(d.trace(c.arm));
        const std::vector<float> plot = plotValues(d.trace(c.arm));
        ASSERT_EQ(int(errors.size()), passes) << c.target.x;
        ASSERT_EQ(plot.size(), errors.size());
        EXPECT_EQ(d.status(c.arm).passes, passes);
        if (passes > 0) {
            EXPECT_EQ(errors.back(), d.status(c.arm).error);
            char printed[32];
            std::snprintf(printed, sizeof printed, "%7.3f", errors.back());
            char reported[32];
            std::snprintf(reported, sizeof reported, "%7.3f", error);
            EXPECT_STREQ(printed, reported);
            EXPECT_FLOAT_EQ(plot.back(), float(std::log10(errors.back())));
        }
        // The trace's last pose is the pose the arm ended in, S1..E1.
        const JointAngles& arm = c.arm == 2 ? scene.arm2Angles : scene.arm1Angles;
        const TracePass& last = d.trace(c.arm).passes.back();
        for (int j = 0; j < 4; ++j) {
            EXPECT_TRUE(sameBits(last.angles[j], arm[j])) << "joint " << j;
        }
    }
}

// Step runs one pass a press, the pass the solver's stepper runs, and holds there; picking a
// pass gives the arm that pass's pose.
TEST_F(SolverTraceTest, StepRunsExactlyOnePassAndAPickedPassShowsItsPose) {
    scene.arm1Target = Vec3f{-30, 40, 20};
    CcdStepper reference;
    beginSolve(reference, 1);
    float after[4][4];
    for (int k = 0; k < 4; ++k) {
        ASSERT_FALSE(stepSolve(reference));
        for (int j = 0; j < 4; ++j) {
            after[k][j] = reference.angle(j);
        }
    }
    resetSceneState();
    resetKinematicsState();
    scene.arm1Target = Vec3f{-30, 40, 20};

    SolveDriver& d = *driver;
    for (int k = 1; k <= 4; ++k) {
        d.stepOnce(1);
        EXPECT_EQ(d.status(1).state, SolveState::Held);
        EXPECT_FALSE(d.solveRunning(1)); // held: no timer or frame runs it on
        EXPECT_EQ(d.status(1).passes, k);
        ASSERT_EQ(int(passErrors(d.trace(1)).size()), k);
        ASSERT_EQ(int(d.trace(1).passes.size()), k + 1);
        for (int j = 0; j < 4; ++j) {
            EXPECT_TRUE(sameBits(scene.arm1Angles[j], after[k - 1][j])) << k << " " << j;
        }
    }
    EXPECT_TRUE(d.stepSolves() == false); // nothing runs between steps

    ASSERT_TRUE(pickPass(view, d, 2));
    EXPECT_EQ(shownPass(view, d), 2);
    for (int j = 0; j < 4; ++j) {
        EXPECT_TRUE(sameBits(scene.arm1Angles[j], after[1][j])) << j;
    }
    EXPECT_FALSE(pickPass(view, d, 5));
    EXPECT_FALSE(pickPass(view, d, -1));
    EXPECT_EQ(shownPass(view, d), 2);
}

// Stepped press by press, a solve ends on the press of its last counted pass, with the report:
// as many presses as the report's iterations, each plotted value final once drawn, and no
// "stopped" on the way. Some of these end by an elbow step that counts no pass of its own.
TEST_F(SolverTraceTest, SteppingEndsOnThePassTheReportCountsLast) {
    for (const auto& c : kTargets) {
        SetUp();
        (c.arm == 2 ? scene.arm2Target : scene.arm1Target) = c.target;
        SolveDriver& d = *driver;
        testing::internal::CaptureStdout();
        std::vector<std::vector<double>> seen;
        int presses = 0;
        while (d.status(c.arm).state != SolveState::Reached &&
               d.status(c.arm).state != SolveState::NotReached && presses < 300) {
            d.stepOnce(c.arm);
            ++presses;
            seen.push_back(passErrors(d.trace(c.arm)));
        }
        const std::string out = testing::internal::GetCapturedStdout();
        int passes = 0;
        double error = 0;
        readReport(out, passes, error);
        ASSERT_GE(passes, 1) << out;
        EXPECT_EQ(presses, passes) << "target x " << c.target.x;
        EXPECT_EQ(out.find("stopped"), std::string::npos) << out;
        const std::vector<double>& final = seen.back();
        ASSERT_EQ(int(final.size()), passes);
        for (std::size_t k = 0; k < seen.size(); ++k) {
            ASSERT_EQ(seen[k].size(), k + 1);
            EXPECT_EQ(seen[k].back(), final[k])
                << "pass " << k + 1 << " changed after it was drawn";
        }
    }
}

// A held solve belongs to the pose its last pass left: a jog in between makes the next Step
// begin again from the start pose instead of running the held solve on.
TEST_F(SolverTraceTest, AStepAfterTheArmWasMovedBeginsAgain) {
    scene.arm1Target = Vec3f{-30, 40, 20};
    SolveDriver& d = *driver;
    d.stepOnce(1);
    d.stepOnce(1);
    ASSERT_EQ(d.status(1).passes, 2);
    EXPECT_TRUE(d.traceCurrent(1));
    scene.arm1Angles[S2] += 2; // a jog
    EXPECT_FALSE(d.traceCurrent(1));
    d.stepOnce(1);
    EXPECT_EQ(d.status(1).passes, 1);
    EXPECT_TRUE(d.traceCurrent(1));
    ASSERT_TRUE(pickPass(view, d, 0)); // browsing the trace keeps it current
    EXPECT_TRUE(d.traceCurrent(1));
    EXPECT_FALSE(d.statusCurrent(1)) << "the arm stands at the start pose, not at pass 1";
}

// The Solver tab shows the watched arm's latest report whole, cut from the log at its ends.
TEST(LatestReport, IsTheArmsLastReportOrStopFromTheLog) {
    const std::string report1 = "CCD Algorithm - Solved in 2 iterations (Error   0.060)\n"
                                "TARGET:(xyz)         ( 42.00    0.00  50.00)\n"
                                "              : Z=(  1.00   0.00  -0.00)";
    const std::string phantom = "Phantom Position 1 (  1.95   48.44 -50.04)\n"
                                "Phantom          2 (  5.27   46.31 -49.72)";
    const std::string refusal = "CCD Algorithm - Not solved: the target is not finite\n"
                                "TARGET:(xyz)         (   nan    0.00  50.00)";
    const std::string angles = "Angles: [S1=  0.0 S2=  0.0]\n";
    const struct {
        const char* what;
        std::string log;
        int arm;
        std::string expected;
    } cases[] = {
        {"nothing yet", angles, 1, ""},
        {"a report, then other lines", "Arm 1:\n" + report1 + "\n" + angles, 1, report1},
        {"the other arm's", "Arm 1:\n" + report1 + "\n", 2, ""},
        {"the styluses' lines", "Arm 2:\n" + report1 + "\n" + phantom + "\n" + angles, 2,
         report1 + "\n" + phantom},
        {"a refusal", "Arm 1:\n" + refusal + "\n" + angles, 1, refusal},
        {"a stop after a report",
         "Arm 1:\n" + report1 + "\nArm 1: solve stopped after 3 passes, error 4.000 cm\n", 1,
         "Arm 1: solve stopped after 3 passes, error 4.000 cm"},
        {"a report after a stop",
         "Arm 1: solve stopped after 3 passes, error 4.000 cm\nArm 1:\n" + report1, 1, report1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(latestReport(c.log, c.arm), c.expected) << c.what;
    }
}

// A step on a solve that is over begins a new one from the start pose.
TEST_F(SolverTraceTest, StepAfterTheEndBeginsAgain) {
    testing::internal::CaptureStdout();
    driver->solveInstantly(1);
    const int passes = driver->status(1).passes;
    ASSERT_GT(passes, 1);
    driver->stepOnce(1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(driver->trace(1).counted, 1);
    EXPECT_EQ(driver->status(1).passes, 1);
}

// A target that is not finite: Solve, Solve instantly and Step each refuse it, the arm as it was,
// its status and the log saying why, the last solve's trace kept.
TEST_F(SolverTraceTest, ASolveTowardATargetNotFiniteIsRefusedAndSaysWhy) {
    SolveDriver& d = *driver;
    testing::internal::CaptureStdout();
    d.solveInstantly(1);
    testing::internal::GetCapturedStdout();
    const SolverTrace before = d.trace(1);
    ASSERT_GT(before.passes.size(), 1u);
    const JointAngles solved = scene.arm1Angles;
    for (void (SolveDriver::*run)(int) :
         {&SolveDriver::solveInstantly, &SolveDriver::startSolve, &SolveDriver::stepOnce}) {
        scene.arm1Target = Vec3f{42, INFINITY, 50};
        testing::internal::CaptureStdout();
        (d.*run)(1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(
            out.rfind("Arm 1:\nCCD Algorithm - Not solved: the target is not a finite point\n", 0),
            0u)
            << out;
        EXPECT_EQ(d.statusText(1), "not solved: the target is not a finite point");
        EXPECT_FALSE(d.solveRunning(1));
        for (int j = 0; j < 7; ++j) {
            EXPECT_TRUE(sameBits(scene.arm1Angles[j], solved[j])) << "joint " << j;
        }
        EXPECT_EQ(d.trace(1).passes.size(), before.passes.size());
    }
}

} // namespace
} // namespace tolvane::studio
