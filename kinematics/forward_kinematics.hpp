// SPDX-License-Identifier: Apache-2.0
// Forward kinematics of the seven-joint chain and the Euler round-trip check of a hand goal.
// Frames and points are in the arm's base frame (cm, row-major Matrix4f), angles in degrees.
#pragma once

#include "kinematics/arm_geometry.hpp"
#include "kinematics/matrix4f.hpp"

namespace tolvane {

// The chain of one pose: the four cumulative link frames and their origins.
struct ChainFrames {
    Matrix4f upperArm; // after S1, L0, S2
    Matrix4f lowerArm; // then S3, L1, E1
    Matrix4f wrist;    // then E2, L2, W1
    Matrix4f hand;     // then W2, L3
    Vec4f shoulder;    // origin of upperArm, cm
    Vec4f elbow;       // origin of lowerArm, cm
    Vec4f wristCentre; // origin of wrist, cm
    Vec4f endPoint;    // origin of hand, cm
};

// Cosine and sine of each angle of a pose, as the elementary rotations form them, so that a
// caller that turns a few joints only recomputes those.
struct ChainTrig {
    float c[7] = {1, 1, 1, 1, 1, 1, 1}; // cos of S1..W2 (all angles 0 to begin with)
    float s[7] = {};                    // sin of S1..W2
};

// The trig of every angle of q.
ChainTrig chainTrig(const JointAngles& q);
// Recomputes trig's cosine and sine of `joint` from q.
void updateChainTrig(ChainTrig& trig, const JointAngles& q, int joint);

// The chain of pose q (degrees) of the arm `model`.
ChainFrames forwardKinematics(const ArmModel& model, const JointAngles& q);
// The same with the trig of the pose already known.
ChainFrames forwardKinematics(const ArmModel& model, const ChainTrig& trig);

// What the CCD passes read of a chain: the upper arm frame and the points up to the wrist centre,
// bit for bit as forwardKinematics gives them, from S1..E1 alone.
struct WristChain {
    Matrix4f upperArm;
    Vec4f shoulder, elbow, wristCentre; // cm
};

// The chain of the pose whose trig is `trig` up to the wrist centre.
WristChain chainToWristCentre(const ArmModel& model, const ChainTrig& trig);

// A hand goal decomposed into Z-Y-Z angles and rebuilt: the rebuilt rotation, and whether any
// element of the goal's rotation block differs from it by more than 0.01.
struct EulerRoundTrip {
    Matrix4f rebuilt;
    bool differs = false;
};

// Decomposes the rotation block of `goal` into Z-Y-Z angles and rebuilds it.
EulerRoundTrip eulerRoundTrip(const Matrix4f& goal);

} // namespace tolvane
