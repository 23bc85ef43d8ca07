// SPDX-License-Identifier: Apache-2.0
// Closed-form wrist step: E2, W1, W2 from the hand orientation or a stylus rotation.
#pragma once

#include "kinematics/forward_kinematics.hpp"

namespace tolvane {

// Distance from the wrist centre to the hand direction's tip along the approach, cm.
constexpr float kHandTipDistance = 15.0f;

// What the hand is asked to do: the keyboard's hand orientation (azimuth, elevation, roll,
// degrees; the roll is added to W2 in either case) and, while a stylus steers the hand, its
// rotation (16 doubles, row-major, no translation) or nullptr.
struct HandInputs {
    float orientation[3] = {0.0f, 0.0f, 0.0f};
    const double* stylusRotation = nullptr;
};

// What the wrist step found.
struct WristStep {
    bool set = false;   // false: the orientation is not finite, and nothing below but `chain` holds
    JointAngles angles; // the pose given, with E2, W1, W2 set (as given when not set)
    Matrix4f handGoal;  // the hand's goal orientation (rotation only)
    Vec3f tip;          // the wrist centre given + kHandTipDistance along the approach, cm
    ChainFrames chain;  // the chain of `angles`
};

// The wrist step for pose q of the arm `model`: S1..E1 of q are kept (its E2, W1, W2 are not
// read when the step runs), E2 and W1 aim the approach, W2 the roll; the tip is measured from
// `wristCentre` (base frame, cm).
WristStep solveWrist(const ArmModel& model, const JointAngles& q, const Vec4f& wristCentre,
                     const HandInputs& hand);

} // namespace tolvane
