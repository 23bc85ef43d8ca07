// SPDX-License-Identifier: Apache-2.0
// DrawnScene: what one frame draws, copied from the front end's state before the draw, which only
// reads it. World frame: z up, centimetres (arm 1's base frame; arm 2's base stands where its
// model places it, kinematics/arm_geometry.hpp); joint angles in degrees; frames row-major.
#pragma once

#include "kinematics/arm_geometry.hpp"
#include "kinematics/matrix4f.hpp"

namespace tolvane {

// The values of one frame's scene that the drawing reads.
struct DrawnScene {
    // What is drawn, and how.
    bool model = true;          // both arms are drawn
    bool axes = false;          // the world axes are drawn and the arms' links as wire frames
    bool chainFrames = false;   // the kinematic chain frames are drawn
    bool printout = false;      // the transform printout runs in this frame
    bool handTip = false;       // a button of stylus 1 is held: the hand-direction tip is shown
    bool stylusMarkers = false; // haptics are active: each stylus is shown where it aims

    // The arms and their targets.
    JointAngles arm1Angles;    // degrees
    JointAngles arm2Angles;    // degrees
    float linkLengths[4] = {}; // L0..L3 of both arms, cm
    Vec3f arm1Target;          // arm 1's base frame, cm
    Vec3f arm2Target;          // arm 2's base frame, cm
    Vec3f endProxy;            // world frame, cm
    Vec4f handDirectionTip;    // world frame, cm (x, y, z)
    Vec3f stylus1Marker;       // where stylus 1 puts arm 1's target, world, cm
    Vec3f stylus2Marker;       // where stylus 2 puts arm 2's target, world, cm
    Matrix4f endPointFrame;    // arm 1's end-point frame at the last printout
    Matrix4f chain[4];         // the chain frames of the arm solved last: upper
                               // arm, lower arm, wrist, hand (all zero: none yet)
};

} // namespace tolvane
