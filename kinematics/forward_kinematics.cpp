// SPDX-License-Identifier: Apache-2.0
// Forward kinematics of the PA10 chain and the Euler round-trip check of the hand goals.
#include "kinematics/forward_kinematics.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/scene_state.hpp"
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

// Prints the mismatch of one goal matrix with its rebuilt form, when there is one.
void reportRoundTrip(int arm, const Matrix4f& goal) {
    Matrix4f rebuilt;
    EulerAngles e = eulerFromMatrix(goal, kEulerZYZr);
    e.w = static_cast<float>(kEulerZYZr);
    eulerToMatrix(e, rebuilt);

    bool differs = false;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (std::fabs(goal[4 * r + c] - rebuilt[4 * r + c]) > 0.01f) {
                differs = true;
            }
        }
    }
    if (!differs) {
        return;
    }
    std::printf("Matrix %d differs\n", arm);
    for (int r = 0; r < 3; ++r) {
        std::printf("%6.2f %6.2f %6.2f  |  %6.2f %6.2f %6.2f\n", goal[4 * r], goal[4 * r + 1],
                    goal[4 * r + 2], rebuilt[4 * r], rebuilt[4 * r + 1], rebuilt[4 * r + 2]);
    }
}

} // namespace

void updateChainTrig(ChainTrig& trig, int joint) {
    cosSinDegrees(kinematics.ccdAngles[joint], trig.c[joint], trig.s[joint]);
}

void computeUpperArm(const ChainTrig& t) {
    const UpperArm upper = upperArmOf(t.c[S1], t.s[S1], t.c[S2], t.s[S2], scene.linkLengths);
    scene.ccdUpperArmFrame = upper.frame;
    kinematics.upperArmBase = upper.shoulder;
    kinematics.lowerArmBase = upper.elbow;
}

void computeWristCentre(const ChainTrig& t) {
    kinematics.wristBase = wristCentreOf(scene.ccdUpperArmFrame, kinematics.lowerArmBase, t.c[S3],
                                         t.s[S3], t.c[E1], t.s[E1], scene.linkLengths);
}

void computeUpToWristCentre(const ChainTrig& t) {
    computeUpperArm(t);
    computeWristCentre(t);
}

void computeForwardKinematics(const ChainTrig& t) {
    const float* len = scene.linkLengths;
    const Segment a1 = segment(t.c[S1], t.s[S1], len[0], t.c[S2], t.s[S2]);
    const Segment a2 = segment(t.c[S3], t.s[S3], len[1], t.c[E1], t.s[E1]);
    const Segment a3 = segment(t.c[E2], t.s[E2], len[2], t.c[W1], t.s[W1]);
    const Segment a4 = segment(t.c[W2], t.s[W2], len[3], 1.0f, 0.0f); // the hand: no bend

    storeRows(scene.ccdUpperArmFrame, a1.r0, a1.r1, a1.r2);
    chainProduct(scene.ccdLowerArmFrame, scene.ccdUpperArmFrame, a2);
    chainProduct(scene.ccdWristFrame, scene.ccdLowerArmFrame, a3);
    chainProduct(scene.ccdHandFrame, scene.ccdWristFrame, a4);

    kinematics.upperArmBase = origin(scene.ccdUpperArmFrame);
    kinematics.lowerArmBase = origin(scene.ccdLowerArmFrame);
    kinematics.wristBase = origin(scene.ccdWristFrame);
    kinematics.handBase = origin(scene.ccdHandFrame);
}

void computeForwardKinematics() {
    ChainTrig trig;
    const float* q = kinematics.ccdAngles.v;
    for (int j = 0; j < 6; j += 2) { // S1 S2, S3 E1, E2 W1: two at a time
        cosSinDegrees(&q[j], &trig.c[j], &trig.s[j]);
    }
    updateChainTrig(trig, W2);
    computeForwardKinematics(trig);
}

void checkEulerRoundTrip() {
    reportRoundTrip(1, kinematics.arm1HandGoal);
    reportRoundTrip(2, kinematics.arm2HandGoal);
}

} // namespace tolvane
