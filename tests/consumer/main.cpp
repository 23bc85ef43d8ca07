// SPDX-License-Identifier: Apache-2.0
// Bends arm 1's shoulder (S2) by 90 degrees and prints where the hand's end point is (cm, arm base
// frame): the arm then lies along x, 31.5 cm up.
#include <cstdio>

#include "kinematics/forward_kinematics.hpp"

int main() {
    tolvane::kinematics.ccdAngles[tolvane::S2] = 90;
    tolvane::computeForwardKinematics();
    const tolvane::Vec4f& hand = tolvane::kinematics.handBase;
    std::printf("hand at %.1f %.1f %.1f cm\n", hand.x, hand.y, hand.z);
}
