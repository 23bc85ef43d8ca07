// SPDX-License-Identifier: Apache-2.0
// The PA10 arm model and the world axes with arm 1's joint frames (current modelview frame, cm).
#pragma once

#include "kinematics/matrix4f.hpp"
#include "render/drawn_scene.hpp"

namespace tolvane {

// Applies link 0..3 of the PA10 chain to the current GL matrix: its twist joint about z, its
// length along z (cm) and, for links 0 to 2, its bend joint about y (angles in degrees).
void applyChainLink(int link, const JointAngles& angles, const float linkLengths[4]);

// Draws arm 1 (arm == 1) or arm 2 (any other value) of `state` from its joint angles in the
// current frame.
void drawArm(const DrawnScene& state, int arm);
// Draws the world triad and arm 1's shoulder, elbow, wrist and end-point frames of `state` in the
// current frame.
void drawWorldAxes(const DrawnScene& state);

} // namespace tolvane
