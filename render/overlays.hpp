// SPDX-License-Identifier: Apache-2.0
// Markers, kinematic chain frames and the transform printout (world frame = arm 1 base, cm).
#pragma once

#include "kinematics/matrix4f.hpp"

namespace tolvane {

// Draws the end-point axes, end proxy, both targets, hand-direction and device markers.
void drawMarkers();
// Draws the world triad and the four chain frames of the arm solved last, through viewMatrix.
void drawCcdFrames();
// Rebuilds arm 1's link frames on the GL stack, stores them row-major, prints them and moves
// endProxy and arm1Target; clears printTransformsRequest; the modelview matrix is left unchanged.
void printGlTransforms(Matrix4f& endPointFrame, Matrix4f& wristFrame, Matrix4f& upperArmFrame,
                       Matrix4f& lowerArmFrame);

} // namespace tolvane
