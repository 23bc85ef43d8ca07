// SPDX-License-Identifier: Apache-2.0
// SceneState: the one process-wide record through which the subsystems share state.
// World frame: z up, centimetres, joint angles in degrees; the arms stand where their models
// place them (kinematics/arm_geometry.hpp), and each arm's angles and target are in that arm's own
// base frame.
// Header-only (a C++17 inline variable), so every library reads the same instance without
// linking the app; tests restore the start-up values with resetSceneState().
#pragma once

#include "haptics/matrix4d.hpp"
#include "kinematics/arm_geometry.hpp"
#include "kinematics/matrix4f.hpp"
#include "kinematics/wrist_solver.hpp"

namespace tolvane {

// Identity Matrix4f, for the initial values below.
inline Matrix4f sceneIdentity() {
    Matrix4f m;
    matrixIdentity(m);
    return m;
}

struct SceneState {
    // Arms, targets and poses.
    JointAngles arm1Angles;               // arm 1 joint angles, degrees
    JointAngles arm2Angles;               // arm 2 joint angles, degrees
    Vec3f arm1Target{42, 0, 50};          // arm 1 wrist-centre target, cm, arm 1 base frame
    Vec3f arm2Target{42, 0, 50};          // arm 2 wrist-centre target, cm, arm 2 base frame
    float handOrientation[3] = {0, 0, 0}; // hand azimuth, elevation, roll without haptics, degrees
    Vec3f endProxy{20, 0, 0};             // end proxy point, cm, world frame
    JointAngles lastProxyAngles;          // arm 1 pose saved when the end proxy last moved, degrees
    float linkLengths[4] = {kLinkLengths[0], kLinkLengths[1], kLinkLengths[2],
                            kLinkLengths[3]}; // L0..L3 of both arms (arm_geometry.hpp), cm

    // Display settings and requests (flags hold 0 or 1).
    int viewDirection = 1;          // camera up axis: 0 = Y up, 1 = Z up, 2 = X up
    int showModel = 1;              // both arms are drawn
    int showAxes = 0;               // world axes drawn; arm links become wire frames
    int showCcdAxes = 0;            // kinematic chain frames are drawn
    int printTransformsRequest = 0; // one-shot: the next frame runs the transform printout
    int interactiveTracking = 0;    // special keys re-solve both arms after moving the target
    int continuousTracking = 0;     // every frame the device positions become the targets

    // Camera and view.
    double cameraDistance = 200.0; // orbit radius, cm
    double cameraElevation = 0.0;  // orbit angle above the plane normal to the up axis, radians
    double cameraAzimuth = 0.0;    // orbit angle about the up axis, radians
    Matrix4f viewMatrix;           // view transform of the current frame, row-major

    // Arm 1 link frames read back from the GL matrix stack (row-major, arm 1 base frame).
    Matrix4f glUpperArmFrame = sceneIdentity(); // after S1, L0, S2
    Matrix4f glLowerArmFrame = sceneIdentity(); // then S3, L1, E1
    Matrix4f glWristFrame = sceneIdentity();    // then E2, L2, W1
    Matrix4f glEndPointFrame = sceneIdentity(); // then W2, L3

    // Frames of the kinematic chain from forward kinematics (row-major, cumulative from the base
    // of the arm solved last); all zero until the first solve.
    Matrix4f ccdUpperArmFrame; // after S1, L0, S2
    Matrix4f ccdLowerArmFrame; // then S3, L1, E1
    Matrix4f ccdWristFrame;    // then E2, L2, W1
    Matrix4f ccdHandFrame;     // then W2, L3

    // The solved wrist centre + 15 cm along the approach, cm.
    Vec4f handDirectionTip{kHandTipDistance, 0, uprightWristCentre(kArm1Model).z, 1};

    // Haptic state.
    int hapticsActive = 0; // 1 when haptic device 1 started, else 0 (test as > 0)
    Vec3d device1Position; // device 1 position, fitted haptic coordinates
    Vec3d device2Position; // device 2 position (device 1's copy without a second device)
    double device1Rotation[16] =
        {}; // device 1 rotation, row-major (4 * row + column), no translation
    double device2Rotation[16] = {}; // device 2 rotation, row-major
    int device1Button1Down = 0;      // button 1 of device 1 is held
    int device1Button2Down = 0;      // button 2 of device 1 is held
};

// The process-wide scene record.
inline SceneState scene;

// Restores every field of the scene record to its start-up value.
inline void resetSceneState() {
    scene = SceneState{};
}

} // namespace tolvane
