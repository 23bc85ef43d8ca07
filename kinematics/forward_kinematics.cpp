// SPDX-License-Identifier: Apache-2.0
// Forward kinematics of the seven-joint chain and the Euler round-trip check of a hand goal.
#include "kinematics/forward_kinematics.hpp"

#include <cmath>
#include <cstring>

#include "kinematics/angle_trig.hpp"
#include "kinematics/chain_steps.hpp"
#include "kinematics/euler.hpp"

namespace tolvane {

using namespace chain;

namespace {

Row loadRow(const Matrix4f& m, int r) {
    Row v;
    std::memcpy(&v, &m[4 * r], sizeof v);
    return v;
}

// Row r of f a, f's bottom row being (0, 0, 0, 1): the sums of matrixMultiply. a's bottom row
// (0, 0, 0, 1) contributes f's last element to column 3 only, and zeros elsewhere.
Row productRow(Row f, const Segment& a) {
    return ((Row{} + f[0] * a.r0) + f[1] * a.r1) + f[2] * a.r2 + Row{0.0f, 0.0f, 0.0f, f[3]};
}

// out = f a; out may be f.
void chainProduct(Matrix4f& out, const Matrix4f& f, const Segment& a) {
    const Row r0 = productRow(loadRow(f, 0), a), r1 = productRow(loadRow(f, 1), a);
    const Row r2 = productRow(loadRow(f, 2), a);
    storeRows(out, r0, r1, r2);
}

// The origin of a frame: its translation column, as a point.
Vec4f origin(const Matrix4f& f) {
    return Vec4f{f[3], f[7], f[11], 1.0f};
}

} // namespace

ChainTrig chainTrig(const JointAngles& q) {
    ChainTrig trig;
    for (int j = 0; j < 6; j += 2) { // S1 S2, S3 E1, E2 W1: two at a time
        cosSinDegrees(&q.v[j], &trig.c[j], &trig.s[j]);
    }
    updateChainTrig(trig, q, W2);
    return trig;
}

void updateChainTrig(ChainTrig& trig, const JointAngles& q, int joint) {
    cosSinDegrees(q[joint], trig.c[joint], trig.s[joint]);
}

ChainFrames forwardKinematics(const ArmModel& model, const ChainTrig& t) {
    const float* len = model.lengths;
    const Segment a1 = segment(t.c[S1], t.s[S1], len[0], t.c[S2], t.s[S2]);
    const Segment a2 = segment(t.c[S3], t.s[S3], len[1], t.c[E1], t.s[E1]);
    const Segment a3 = segment(t.c[E2], t.s[E2], len[2], t.c[W1], t.s[W1]);
    const Segment a4 = segment(t.c[W2], t.s[W2], len[3], 1.0f, 0.0f); // the hand: no bend

    ChainFrames f;
    storeRows(f.upperArm, a1.r0, a1.r1, a1.r2);
    chainProduct(f.lowerArm, f.upperArm, a2);
    chainProduct(f.wrist, f.lowerArm, a3);
    chainProduct(f.hand, f.wrist, a4);

    f.shoulder = origin(f.upperArm);
    f.elbow = origin(f.lowerArm);
    f.wristCentre = origin(f.wrist);
    f.endPoint = origin(f.hand);
    return f;
}

ChainFrames forwardKinematics(const ArmModel& model, const JointAngles& q) {
    return forwardKinematics(model, chainTrig(q));
}

WristChain chainToWristCentre(const ArmModel& model, const ChainTrig& t) {
    const UpperArm upper = upperArmOf(t.c[S1], t.s[S1], t.c[S2], t.s[S2], model.lengths);
    WristChain w;
    w.upperArm = upper.frame;
    w.shoulder = upper.shoulder;
    w.elbow = upper.elbow;
    w.wristCentre =
        wristCentreOf(upper.frame, upper.elbow, t.c[S3], t.s[S3], t.c[E1], t.s[E1], model.lengths);
    return w;
}

EulerRoundTrip eulerRoundTrip(const Matrix4f& goal) {
    EulerRoundTrip out;
    EulerAngles e = eulerFromMatrix(goal, kEulerZYZr);
    e.w = static_cast<float>(kEulerZYZr);
    eulerToMatrix(e, out.rebuilt);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (std::fabs(goal[4 * r + c] - out.rebuilt[4 * r + c]) > 0.01f) {
                out.differs = true;
            }
        }
    }
    return out;
}

} // namespace tolvane
