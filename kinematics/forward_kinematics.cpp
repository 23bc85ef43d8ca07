// Forward kinematics of the PA10 chain and the Euler round-trip check of the hand goals.
#include "kinematics/forward_kinematics.hpp"

#include <cmath>
#include <cstdio>

#include "app/scene_state.hpp"
#include "kinematics/angle_trig.hpp"
#include "kinematics/euler.hpp"

namespace tolvane {

namespace {

// A segment is a product of elementary rotations and a translation whose fixed zeros and ones are
// known. It is formed here element by element with exactly the sums matrixMultiply forms: the
// same products in the same order, starting from +0, leaving out only the products with a fixed
// zero. A left-out product is a signed zero, and adding a zero to a sum that starts from +0 never
// changes it, so every element keeps its value bit for bit (the signs of zeros included) at a
// small part of the cost of the two full 4 x 4 products.

// One segment Rz(twist) * (T(0, 0, length) * Ry(bend)) from the cosines and sines of its angles.
// The hand segment Rz(W2) * T(0, 0, L3) is the same form with no bend (cos 1, sin +0).
void segment(Matrix4f& a, float ct, float st, float length, float cb, float sb) {
    // T(0, 0, length) * Ry(bend) has rows (cb, 0, +0 + sb, 0), (0, 1, 0, 0),
    // (+0 - sb, 0, cb, +0 + length) and (0, 0, 0, 1).
    const float sbr = 0.0f + sb;
    const float lr = 0.0f + length;
    a[0] = 0.0f + ct * cb;
    a[1] = 0.0f - st;
    a[2] = 0.0f + ct * sbr;
    a[3] = 0.0f;
    a[4] = 0.0f + st * cb;
    a[5] = 0.0f + ct;
    a[6] = 0.0f + st * sbr;
    a[7] = 0.0f;
    a[8] = 0.0f + (0.0f - sb);
    a[9] = 0.0f;
    a[10] = 0.0f + cb;
    a[11] = 0.0f + lr;
    a[12] = 0.0f;
    a[13] = 0.0f;
    a[14] = 0.0f;
    a[15] = 1.0f;
}

// out = f a for two transforms whose bottom rows are (0, 0, 0, 1): matrixMultiply's sums for the
// top three rows, the four columns side by side (the compiler forms them in one vector); the
// bottom row of the product is (0, 0, 0, 1) again.
void chainProduct(Matrix4f& out, const Matrix4f& f, const Matrix4f& a) {
    const Matrix4f b = a; // a local copy: out may not be a, but the compiler cannot know that
    for (int r = 0; r < 3; ++r) {
        const float f0 = f[4 * r], f1 = f[4 * r + 1], f2 = f[4 * r + 2], f3 = f[4 * r + 3];
        for (int c = 0; c < 4; ++c) {
            out[4 * r + c] = 0.0f + f0 * b[c] + f1 * b[4 + c] + f2 * b[8 + c] + f3 * b[12 + c];
        }
    }
    out[12] = 0.0f;
    out[13] = 0.0f;
    out[14] = 0.0f;
    out[15] = 1.0f;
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

void computeUpToWristCentre(const ChainTrig& t) {
    const float* len = scene.linkLengths;
    Matrix4f& upper = scene.ccdUpperArmFrame;
    Matrix4f a2;
    segment(upper, t.c[S1], t.s[S1], len[0], t.c[S2], t.s[S2]);
    segment(a2, t.c[S3], t.s[S3], len[1], t.c[E1], t.s[E1]);
    // Columns 2 and 3 of ccdLowerArmFrame = upper * a2, as chainProduct forms them: the lower
    // arm's axis and the elbow. The wrist centre is the translation column of that frame times
    // A3, which the angles of A3 (E2, W1) do not reach.
    float axis[3], elbow[3];
    for (int r = 0; r < 3; ++r) {
        const float f0 = upper[4 * r], f1 = upper[4 * r + 1], f2 = upper[4 * r + 2];
        const float f3 = upper[4 * r + 3];
        axis[r] = 0.0f + f0 * a2[2] + f1 * a2[6] + f2 * a2[10] + f3 * a2[14];
        elbow[r] = 0.0f + f0 * a2[3] + f1 * a2[7] + f2 * a2[11] + f3 * a2[15];
    }
    const float l2 = 0.0f + (0.0f + len[2]);
    kinematics.upperArmBase = origin(upper);
    kinematics.lowerArmBase = Vec4f{elbow[0], elbow[1], elbow[2], 1.0f};
    kinematics.wristBase = Vec4f{0.0f + axis[0] * l2 + elbow[0], 0.0f + axis[1] * l2 + elbow[1],
                                 0.0f + axis[2] * l2 + elbow[2], 1.0f};
}

void computeForwardKinematics(const ChainTrig& t) {
    const float* len = scene.linkLengths;
    Matrix4f a2, a3, a4;
    segment(scene.ccdUpperArmFrame, t.c[S1], t.s[S1], len[0], t.c[S2], t.s[S2]);
    segment(a2, t.c[S3], t.s[S3], len[1], t.c[E1], t.s[E1]);
    segment(a3, t.c[E2], t.s[E2], len[2], t.c[W1], t.s[W1]);
    segment(a4, t.c[W2], t.s[W2], len[3], 1.0f, 0.0f); // the hand ends the chain without a bend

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
    for (int j = 0; j < 7; ++j) {
        updateChainTrig(trig, j);
    }
    computeForwardKinematics(trig);
}

void checkEulerRoundTrip() {
    reportRoundTrip(1, kinematics.arm1HandGoal);
    reportRoundTrip(2, kinematics.arm2HandGoal);
}

} // namespace tolvane
