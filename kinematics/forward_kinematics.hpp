// SPDX-License-Identifier: Apache-2.0
// Forward kinematics of the PA10 chain and the per-frame Euler round-trip check of the hand goals.
// All frames and points are in the base frame of the arm solved last (cm, row-major Matrix4f).
#pragma once

#include "kinematics/matrix4f.hpp"

namespace tolvane {

// Working state of the solvers: fixed chain, changing angles, the frames' origins and the goals.
struct KinematicsState {
    JointAngles ccdAngles;                    // solver working angles S1..W2, degrees
    Vec4f upperArmBase{0, 0, 31.5f, 1};       // shoulder: origin of ccdUpperArmFrame, cm
    Vec4f lowerArmBase{0, 0, 76.5f, 1};       // elbow: origin of ccdLowerArmFrame, cm
    Vec4f wristBase{0, 0, 126.5f, 1};         // wrist centre: origin of ccdWristFrame, cm
    Vec4f handBase{0, 0, 134.5f, 1};          // end point: origin of ccdHandFrame, cm
    Matrix4f arm1HandGoal = identityMatrix(); // arm 1 hand goal orientation (rotation only)
    Matrix4f arm2HandGoal = identityMatrix(); // arm 2 hand goal orientation (rotation only)
    int animateSolve = 1; // flag: solves asked to animate redraw and pause after every pass

    static Matrix4f identityMatrix() {
        Matrix4f m;
        matrixIdentity(m);
        return m;
    }
};

// The one working record of subsystem 2; tests restore it with resetKinematicsState().
inline KinematicsState kinematics;

// Restores the working record to its start-up values.
inline void resetKinematicsState() {
    kinematics = KinematicsState{};
}

// Rewrites the four ccd frames of the scene state and the four base points from ccdAngles.
void computeForwardKinematics();

// Cosine and sine of each working angle, as the elementary rotations form them; the solver keeps
// them beside ccdAngles so that a pass only recomputes the joints it turned.
struct ChainTrig {
    float c[7] = {1, 1, 1, 1, 1, 1, 1}; // cos of S1..W2 (all angles 0 to begin with)
    float s[7] = {};                    // sin of S1..W2
};
// Recomputes trig's cosine and sine of `joint` from ccdAngles.
void updateChainTrig(ChainTrig& trig, int joint);
// computeForwardKinematics() with the trig of the current ccdAngles already known.
void computeForwardKinematics(const ChainTrig& trig);
// Only what the CCD passes read: ccdUpperArmFrame and the upper arm, lower arm and wrist base
// points, bit for bit as computeForwardKinematics gives them. The other three frames and
// handBase are left as they were.
void computeUpToWristCentre(const ChainTrig& trig);
// The first half of computeUpToWristCentre: ccdUpperArmFrame, upperArmBase and lowerArmBase,
// which S1 and S2 alone decide.
void computeUpperArm(const ChainTrig& trig);
// The second half: wristBase from ccdUpperArmFrame, lowerArmBase and the trig of S3 and E1.
void computeWristCentre(const ChainTrig& trig);

// Decomposes each hand goal into Z-Y-Z angles, rebuilds it and prints the rows on a mismatch.
void checkEulerRoundTrip();

} // namespace tolvane
