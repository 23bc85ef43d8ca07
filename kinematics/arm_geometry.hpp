// SPDX-License-Identifier: Apache-2.0
// The arms' fixed geometry, held once: the four link lengths, the points of the upright pose and
// where each arm stands in the world.
// Frames and units: lengths and points in cm, joint angles in degrees. The world frame has z up;
// each arm's base frame is the world frame moved to the arm's base, with the same axes (z up along
// S1's axis), and an arm's angles, target, chain frames and points are in its own base frame.
// Arm 1 stands at the world's origin, arm 2 at (0, 100, 0).
#pragma once

#include "kinematics/matrix4f.hpp"

namespace tolvane {

// One arm's fixed geometry.
struct ArmModel {
    float lengths[4] = {}; // L0..L3: base to shoulder, upper arm, lower arm, hand, cm
    Vec3f base;            // the origin of the arm's base frame in the world frame, cm
};

// The link lengths of both arms, L0..L3, cm.
inline constexpr float kLinkLengths[4] = {31.5f, 45.0f, 50.0f, 8.0f};
// Arm 1: at the world's origin.
inline constexpr ArmModel kArm1Model{
    {kLinkLengths[0], kLinkLengths[1], kLinkLengths[2], kLinkLengths[3]}, {0.0f, 0.0f, 0.0f}};
// Arm 2: beside arm 1, 100 cm along the world's y axis.
inline constexpr ArmModel kArm2Model{
    {kLinkLengths[0], kLinkLengths[1], kLinkLengths[2], kLinkLengths[3]}, {0.0f, 100.0f, 0.0f}};

// The model of arm 1 or 2 (any other number is arm 1).
constexpr const ArmModel& armModel(int arm) {
    return arm == 2 ? kArm2Model : kArm1Model;
}

// The model with other link lengths L0..L3 (cm), standing where `model` stands.
inline ArmModel withLengths(const ArmModel& model, const float lengths[4]) {
    ArmModel m = model;
    for (int i = 0; i < 4; ++i) {
        m.lengths[i] = lengths[i];
    }
    return m;
}

// The points of the upright pose (every angle 0), in the arm's base frame: each lies on the z
// axis, at the sum of the link lengths below it.
constexpr Vec3f uprightShoulder(const ArmModel& m) {
    return Vec3f{0.0f, 0.0f, m.lengths[0]};
}
// The elbow of the upright pose, base frame, cm.
constexpr Vec3f uprightElbow(const ArmModel& m) {
    return Vec3f{0.0f, 0.0f, m.lengths[0] + m.lengths[1]};
}
// The wrist centre of the upright pose, base frame, cm.
constexpr Vec3f uprightWristCentre(const ArmModel& m) {
    return Vec3f{0.0f, 0.0f, m.lengths[0] + m.lengths[1] + m.lengths[2]};
}
// The hand's end point of the upright pose, base frame, cm.
constexpr Vec3f uprightEndPoint(const ArmModel& m) {
    return Vec3f{0.0f, 0.0f, m.lengths[0] + m.lengths[1] + m.lengths[2] + m.lengths[3]};
}

} // namespace tolvane
