// SPDX-License-Identifier: Apache-2.0
// Closed-form wrist step. E2 and W1 aim the wrist frame's z axis (along which the hand extends)
// at the approach direction X; W2 then rolls the hand so that its x axis points toward the roll
// reference Z, plus the keyboard roll h2. X and Z come from the hand orientation, or, while a
// stylus steers the hand, from its rotation carried into arm coordinates.
#include "kinematics/wrist_solver.hpp"

#include "kinematics/ccd_solver.hpp"
#include "kinematics/euler.hpp"

#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

constexpr double kBendGain = 51.56620244139867;  // 0.9 x radians-to-degrees, goal bend
constexpr double kTwistGain = 45.83662439235437; // 0.8 x radians-to-degrees, goal first twist
constexpr double kRollGain = 28.647890245221483; // 0.5 x radians-to-degrees, goal last twist

// out = Rz(first) Ry(bend) Rz(last), angles in degrees.
void zyzRotation(Matrix4f& out, float first, float bend, float last) {
    Matrix4f rz1, ry, rz2, tmp;
    rotationZ(rz1, first);
    rotationY(ry, bend);
    rotationZ(rz2, last);
    matrixMultiply(tmp, rz1, ry);
    matrixMultiply(out, tmp, rz2);
}

// Device-to-arm axis permutation: a device vector (x, y, z) becomes (-z, -x, y).
Matrix4f devicePermutation() {
    Matrix4f p;
    p[2] = -1.0f;
    p[4] = -1.0f;
    p[9] = 1.0f;
    p[15] = 1.0f;
    return p;
}

// Hand goal and approach/roll directions from the keyboard-held hand orientation (degrees).
void fromHandOrientation(Matrix4f& goal, Vec4f& x, const float h[3]) {
    const double azimuth = h[0] * kDegToRad;
    const double elevation = h[1] * kDegToRad;
    x = Vec4f{static_cast<float>(std::cos(azimuth) * std::cos(elevation)),
              static_cast<float>(std::sin(azimuth) * std::cos(elevation)),
              static_cast<float>(std::sin(elevation)), 1.0f};
    normalize3(x);
    zyzRotation(goal, h[0], 90.0f - h[1], h[2]);
}

// Hand goal and approach/roll directions from a stylus rotation (16 doubles, row-major).
void fromStylus(Matrix4f& goal, Vec4f& x, Vec4f& z, const double rotation[16]) {
    // The elements of a rotation lie in [-1, 1]. A reading beyond that is no rotation, and taken
    // as it is it would overflow the float directions below into infinities and NaN angles, so
    // each element is limited to that range; any rotation passes unchanged.
    Matrix4f d;
    for (int i = 0; i < 16; ++i) {
        d[i] = static_cast<float>(std::clamp(rotation[i], -1.0, 1.0));
    }
    // D = Rx(ex) Ry(ey) Rz(ez); the goal is a scaled re-composition of these stylus angles.
    const EulerAngles e = eulerFromMatrix(d, kEulerXYZr);
    zyzRotation(goal, static_cast<float>(kTwistGain * e.y),
                static_cast<float>(90.0 - kBendGain * e.x), static_cast<float>(-kRollGain * e.z));

    // M = P D P Rz(180): the stylus's -z axis becomes X and its y axis Z, in arm coordinates.
    const Matrix4f p = devicePermutation();
    Matrix4f half, pd, pdp, m;
    rotationZ(half, 180.0f);
    matrixMultiply(pd, p, d);
    matrixMultiply(pdp, pd, p);
    matrixMultiply(m, pdp, half);
    transformPoint(x, m, Vec4f{0.0f, 1.0f, 0.0f, 1.0f});
    transformPoint(z, m, Vec4f{1.0f, 0.0f, 0.0f, 1.0f});
}

} // namespace

WristStep solveWrist(const ArmModel& model, const JointAngles& q, const Vec4f& wristCentre,
                     const HandInputs& hand) {
    WristStep out;
    out.angles = q;
    const float* h = hand.orientation;
    if (!std::isfinite(h[0]) || !std::isfinite(h[1]) || !std::isfinite(h[2])) {
        // Every angle below would be NaN: E2, W1, W2 stay as they are (the solves refuse such an
        // orientation before they start, solveInputError).
        out.chain = forwardKinematics(model, out.angles);
        return out;
    }
    out.set = true;

    Vec4f x{1.0f, 0.0f, 0.0f, 1.0f}; // approach direction of the hand
    Vec4f z{0.0f, 0.0f, 1.0f, 1.0f}; // roll reference for the hand's x axis
    if (hand.stylusRotation != nullptr) {
        fromStylus(out.handGoal, x, z, hand.stylusRotation);
    } else {
        fromHandOrientation(out.handGoal, x, h);
    }

    out.tip.x = wristCentre.x + kHandTipDistance * x.x;
    out.tip.y = wristCentre.y + kHandTipDistance * x.y;
    out.tip.z = wristCentre.z + kHandTipDistance * x.z;

    JointAngles& a = out.angles;
    const AimAngles approach = aimInFrame(forwardKinematics(model, a).lowerArm, x);
    a[E2] = approach.twist;
    a[W1] = approach.bend;

    const AimAngles roll = aimInFrame(forwardKinematics(model, a).wrist, z);
    a[W2] = roll.twist + h[2];

    out.chain = forwardKinematics(model, a);
    return out;
}

} // namespace tolvane
