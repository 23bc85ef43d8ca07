// Forward kinematics of the PA10 chain and the Euler round-trip check of the hand goals.
#include "kinematics/forward_kinematics.hpp"

#include <cmath>
#include <cstdio>

#include "app/scene_state.hpp"
#include "kinematics/euler.hpp"

namespace tolvane {

namespace {

// One segment of the chain: Rz(twist) * (T(0, 0, length) * Ry(bend)).
void segment(Matrix4f& out, float twist, float length, float bend) {
    Matrix4f rz, t, ry, tr;
    rotationZ(rz, twist);
    translation(t, 0.0f, 0.0f, length);
    rotationY(ry, bend);
    matrixMultiply(tr, t, ry);
    matrixMultiply(out, rz, tr);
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

void computeForwardKinematics() {
    const JointAngles& q = kinematics.ccdAngles;
    const float* len = scene.linkLengths;

    Matrix4f a1, a2, a3, a4;
    segment(a1, q[S1], len[0], q[S2]);
    segment(a2, q[S3], len[1], q[E1]);
    segment(a3, q[E2], len[2], q[W1]);
    // The hand segment ends the chain without a bend: Rz(W2) * T(0, 0, L3).
    Matrix4f rz, t;
    rotationZ(rz, q[W2]);
    translation(t, 0.0f, 0.0f, len[3]);
    matrixMultiply(a4, rz, t);

    matrixCopy(scene.ccdUpperArmFrame, a1);
    matrixMultiply(scene.ccdLowerArmFrame, scene.ccdUpperArmFrame, a2);
    matrixMultiply(scene.ccdWristFrame, scene.ccdLowerArmFrame, a3);
    matrixMultiply(scene.ccdHandFrame, scene.ccdWristFrame, a4);

    kinematics.upperArmBase = origin(scene.ccdUpperArmFrame);
    kinematics.lowerArmBase = origin(scene.ccdLowerArmFrame);
    kinematics.wristBase = origin(scene.ccdWristFrame);
    kinematics.handBase = origin(scene.ccdHandFrame);
}

void checkEulerRoundTrip() {
    reportRoundTrip(1, kinematics.arm1HandGoal);
    reportRoundTrip(2, kinematics.arm2HandGoal);
}

} // namespace tolvane
