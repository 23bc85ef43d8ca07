// SPDX-License-Identifier: Apache-2.0
// Bends arm 1's shoulder (S2) by 90 degrees and prints where the hand's end point is (cm, arm base
// frame): the arm then lies along x, 31.5 cm up. Then solves arm 1 toward (42, 0, 50) and prints
// the passes and whether the wrist centre reached the target.
#include <cstdio>

#include "kinematics/arm_geometry.hpp"
#include "kinematics/ccd_solver.hpp"
#include "kinematics/forward_kinematics.hpp"

int main() {
    using namespace tolvane;
    JointAngles q;
    q[S2] = 90;
    const Vec4f hand = forwardKinematics(kArm1Model, q).endPoint;
    std::printf("hand at %.1f %.1f %.1f cm\n", hand.x, hand.y, hand.z);
    const ArmSolve solve = solveArm(kArm1Model, Vec3f{42, 0, 50}, HandInputs{});
    std::printf("solved in %d passes, %s\n", solve.passes, solve.reached ? "reached" : "missed");
}
