// SPDX-License-Identifier: Apache-2.0
// Markers, kinematic chain frames and the transform printout (world frame = arm 1 base, cm).
#pragma once

#include "kinematics/matrix4f.hpp"
#include "render/drawn_scene.hpp"

namespace tolvane {

// Arm 1's link frames as the GL matrix stack built them (row-major, arm 1 base frame).
struct LinkFrames {
    Matrix4f upperArm; // after S1, L0, S2
    Matrix4f lowerArm; // then S3, L1, E1
    Matrix4f wrist;    // then E2, L2, W1
    Matrix4f endPoint; // then W2, L3
};

// The origin of a row-major frame: the frame applied to (0, 0, 0, 1).
Vec3f frameOrigin(const Matrix4f& frame);

// The current modelview matrix, row-major.
Matrix4f readModelview();
// Draws the end-point axes, end proxy, both targets, hand-direction and device markers of
// `state`; what stands at a stored world frame is placed through `viewMatrix` (world to eye).
void drawMarkers(const DrawnScene& state, const Matrix4f& viewMatrix);
// Draws the world triad and the four chain frames of the arm solved last, through `viewMatrix`.
void drawCcdFrames(const DrawnScene& state, const Matrix4f& viewMatrix);
// Rebuilds arm 1's link frames of `state` on the GL stack, prints them with the end point and
// wrist centre they place, and returns them; the modelview matrix is left unchanged.
LinkFrames printGlTransforms(const DrawnScene& state);

} // namespace tolvane
