// Forward kinematics of the PA10 chain and the Euler round-trip check of the hand goals.
#include "kinematics/forward_kinematics.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/scene_state.hpp"
#include "kinematics/angle_trig.hpp"
#include "kinematics/euler.hpp"

namespace tolvane {

namespace {

// A segment is a product of elementary rotations and a translation whose fixed zeros and ones are
// known. Chain products are formed here with exactly the sums matrixMultiply forms: the same
// products in the same order, starting from +0, leaving out only the products with a fixed zero.
// A left-out product is a signed zero (every factor is finite), and adding a zero to a sum that
// starts from +0 never changes it, since such a sum is never -0; so every element keeps its value
// bit for bit (the signs of zeros included) at a small part of the cost of full 4 x 4 products.
// A row of four floats is one vector, so a row of a product is formed in a few vector steps.
using Row = float __attribute__((vector_size(16)));

// The top three rows of a segment; its bottom row is (0, 0, 0, 1).
struct Segment {
    Row r0, r1, r2;
};

// The segment Rz(twist) * (T(0, 0, length) * Ry(bend)) from the cosines and sines of its angles.
// The hand segment Rz(W2) * T(0, 0, L3) is the same form with no bend (cos 1, sin +0).
Segment segment(float ct, float st, float length, float cb, float sb) {
    // T(0, 0, length) * Ry(bend) has rows (cb, 0, +0 + sb, 0), (0, 1, 0, 0),
    // (+0 - sb, 0, cb, +0 + length) and (0, 0, 0, 1).
    const float sbr = 0.0f + sb;
    const float lr = 0.0f + length;
    return Segment{Row{0.0f + ct * cb, 0.0f - st, 0.0f + ct * sbr, 0.0f},
                   Row{0.0f + st * cb, 0.0f + ct, 0.0f + st * sbr, 0.0f},
                   Row{0.0f + (0.0f - sb), 0.0f, 0.0f + cb, 0.0f + lr}};
}

Row loadRow(const Matrix4f& m, int r) {
    Row v;
    std::memcpy(&v, &m[4 * r], sizeof v);
    return v;
}

void storeRows(Matrix4f& m, Row r0, Row r1, Row r2) {
    const Row bottom = {0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(&m[0], &r0, sizeof r0);
    std::memcpy(&m[4], &r1, sizeof r1);
    std::memcpy(&m[8], &r2, sizeof r2);
    std::memcpy(&m[12], &bottom, sizeof bottom);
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
    const float* len = scene.linkLengths;
    const Segment a1 = segment(t.c[S1], t.s[S1], len[0], t.c[S2], t.s[S2]);
    storeRows(scene.ccdUpperArmFrame, a1.r0, a1.r1, a1.r2);
    // The elbow is column 3 of ccdLowerArmFrame = a1 a2 as chainProduct forms it: a2's column 3
    // is (0, 0, +0 + L1, 1), so only the last two products of each sum are not fixed zeros.
    const float reach = 0.0f + (0.0f + len[1]);
    kinematics.upperArmBase = Vec4f{a1.r0[3], a1.r1[3], a1.r2[3], 1.0f};
    kinematics.lowerArmBase =
        Vec4f{(0.0f + a1.r0[2] * reach) + a1.r0[3], (0.0f + a1.r1[2] * reach) + a1.r1[3],
              (0.0f + a1.r2[2] * reach) + a1.r2[3], 1.0f};
}

void computeWristCentre(const ChainTrig& t) {
    const Matrix4f& u = scene.ccdUpperArmFrame;
    const Vec4f& elbow = kinematics.lowerArmBase;
    // Column 2 of ccdLowerArmFrame, the lower arm's axis, from a2's column 2
    // (+0 + cos S3 sin' E1, +0 + sin S3 sin' E1, +0 + cos E1, 0) with sin' E1 = +0 + sin E1; the
    // wrist centre is the elbow plus L2 along it, as the product with A3 forms it.
    const float sinBend = 0.0f + t.s[E1];
    const float a0 = 0.0f + t.c[S3] * sinBend, a1 = 0.0f + t.s[S3] * sinBend;
    const float a2 = 0.0f + t.c[E1];
    const float reach = 0.0f + (0.0f + scene.linkLengths[2]);
    float axis[3];
    for (int r = 0; r < 3; ++r) {
        axis[r] = ((0.0f + u[4 * r] * a0) + u[4 * r + 1] * a1) + u[4 * r + 2] * a2;
    }
    kinematics.wristBase =
        Vec4f{(0.0f + axis[0] * reach) + elbow.x, (0.0f + axis[1] * reach) + elbow.y,
              (0.0f + axis[2] * reach) + elbow.z, 1.0f};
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
