// Cyclic coordinate descent over two joint pairs: the elbow pair (S3, E1) aims the lower arm at
// the target, then the shoulder pair (S1, S2) turns the upper arm by the rotation that carries the
// wrist centre's direction onto the target's, both seen from the shoulder. Each solve starts from
// the upright pose; the wrist step sets E2, W1, W2 afterwards.
#include "kinematics/ccd_solver.hpp"

#include <cmath>
#include <cstdio>

#include "app/scene_state.hpp"
#include "kinematics/forward_kinematics.hpp"
#include "kinematics/wrist_solver.hpp"

namespace tolvane {

namespace {

SolverHooks solverHooks;
int animatedDepth = 0; // animated solves currently on the call stack
int lastPasses = 0;    // counted passes of the most recent solve

constexpr float kReachTolerance = 0.1f; // cm: the wrist centre counts as on the target below this
constexpr int kPassLimit = 200;         // the loop stops once more passes than this are counted
constexpr float kPerpendicularCos = 0.0001f; // shoulder step skipped when |cos| is at most this
constexpr int kAnimationPauseMs = 250;

Vec4f difference(const Vec4f& p, const Vec4f& q) {
    return Vec4f{p.x - q.x, p.y - q.y, p.z - q.z, 1.0f};
}

float dot3(const Vec4f& a, const Vec4f& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec4f cross3(const Vec4f& a, const Vec4f& b) {
    return Vec4f{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 1.0f};
}

float distance3(const Vec4f& p, const Vec4f& q) {
    const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The sine that belongs to cosine c of an angle in [0, 180] degrees. When a and b are nearly
// parallel, rounding can push |c| a little above 1; the angle there is zero (or 180), so its sine
// is 0 rather than the square root of a negative number.
float sineFromCosine(float c) {
    const float s2 = 1.0f - c * c;
    return s2 > 0.0f ? std::sqrt(s2) : 0.0f;
}

void copyUpperJoints(JointAngles& dst, const JointAngles& src) {
    dst[S1] = src[S1];
    dst[S2] = src[S2];
    dst[S3] = src[S3];
    dst[E1] = src[E1];
}

void printPoint(const char* label, const Vec4f& p) {
    std::printf("%s(%6.2f  %6.2f %6.2f)\n", label, p.x, p.y, p.z);
}

void printReport(int passes, float error, const Vec3f& target) {
    const KinematicsState& k = kinematics;
    const JointAngles& q = k.ccdAngles;
    const Matrix4f& h = scene.ccdHandFrame;
    std::printf("CCD Algorithm - Solved in %d iterations (Error %7.3f)\n", passes, error);
    std::printf("TARGET:(xyz)         (%6.2f  %6.2f %6.2f)\n", target.x, target.y, target.z);
    std::printf("CCD Positions\n");
    printPoint("Hand      base:(xyz) ", k.handBase);
    printPoint("Wrist     base:(xyz) ", k.wristBase);
    printPoint("Lower arm base:(xyz) ", k.lowerArmBase);
    printPoint("Upper arm base:(xyz) ", k.upperArmBase);
    std::printf(
        "CCD Angles\n[S1=%5.1f S2=%5.1f S3=%5.1f] [E1=%5.1f E2=%5.1f] [W1=%5.1f W2=%5.1f]\n", q[S1],
        q[S2], q[S3], q[E1], q[E2], q[W1], q[W2]);
    std::printf("CCD EndPoint Transform\n");
    for (int r = 0; r < 4; ++r) {
        std::printf("%6.2f %6.2f %6.2f %6.2f\n", h[4 * r], h[4 * r + 1], h[4 * r + 2],
                    h[4 * r + 3]);
    }
    // The columns of the rotation block: the hand's axes in base coordinates.
    std::printf("Hand Axes     : X=(%6.2f %6.2f %6.2f)\n", h[0], h[4], h[8]);
    std::printf("              : Y=(%6.2f %6.2f %6.2f)\n", h[1], h[5], h[9]);
    std::printf("              : Z=(%6.2f %6.2f %6.2f)\n", h[2], h[6], h[10]);
    if (scene.hapticsActive >= 1) {
        const Vec3d& d1 = scene.device1Position;
        const Vec3d& d2 = scene.device2Position;
        std::printf("Phantom Position 1 (%6.2f  %6.2f %6.2f)\n", d1.x, d1.y, d1.z);
        std::printf("Phantom          2 (%6.2f  %6.2f %6.2f)\n", d2.x, d2.y, d2.z);
    }
}

// One animated frame: show the working S1..E1 on the arm, redraw, then wait.
void showPass(JointAngles& armAngles) {
    copyUpperJoints(armAngles, kinematics.ccdAngles);
    if (solverHooks.redraw != nullptr) {
        solverHooks.redraw();
    }
    if (solverHooks.pause != nullptr) {
        solverHooks.pause(kAnimationPauseMs);
    }
}

// Runs the CCD passes from the upright pose; returns the passes counted, `error` the last distance.
int runPasses(const Vec3f& targetXyz, JointAngles& armAngles, bool animating, float& error) {
    KinematicsState& k = kinematics;
    const Vec4f target{targetXyz.x, targetXyz.y, targetXyz.z, 1.0f};
    int passes = 0;
    for (;;) {
        computeForwardKinematics();
        if (animating) {
            showPass(armAngles);
        }
        error = distance3(target, k.wristBase);
        if (error < kReachTolerance || passes > kPassLimit) {
            return passes;
        }

        // Elbow step: point the lower arm from the elbow straight at the target.
        const AimAngles elbow =
            aimInFrame(scene.ccdUpperArmFrame, difference(target, k.lowerArmBase));
        k.ccdAngles[S3] = elbow.twist;
        k.ccdAngles[E1] = elbow.bend;
        computeForwardKinematics();
        error = distance3(target, k.wristBase);
        if (error < kReachTolerance) {
            return passes; // reached by the elbow step: this pass is not counted
        }

        // Shoulder step: the rotation carrying direction a (to the wrist) onto b (to the target).
        Vec4f a = difference(k.wristBase, k.upperArmBase);
        Vec4f b = difference(target, k.upperArmBase);
        normalize3(a);
        normalize3(b);
        const float c = dot3(a, b);
        if (std::fabs(c) <= kPerpendicularCos) {
            ++passes; // nearly perpendicular: the pass ends without turning the shoulder
            continue;
        }
        Vec4f axis = cross3(a, b);
        normalize3(axis);
        Vec4f upperArm = difference(k.lowerArmBase, k.upperArmBase);
        rotateAboutAxis(upperArm, axis, c, sineFromCosine(c));
        // The shoulder pair turns in the arm's base frame, which is the identity, so the turned
        // upper arm is aimed as it is.
        const AimAngles shoulder = aimAngles(upperArm);
        k.ccdAngles[S1] = shoulder.twist;
        k.ccdAngles[S2] = shoulder.bend;
        ++passes;
    }
}

} // namespace

void setSolverHooks(const SolverHooks& hooks) {
    solverHooks = hooks;
}

int animatedSolveInProgress() {
    return animatedDepth > 0 ? 1 : 0;
}

int lastSolvePasses() {
    return lastPasses;
}

AimAngles aimAngles(const Vec4f& d) {
    const double x = d.x, y = d.y, z = d.z;
    AimAngles aim;
    aim.twist = static_cast<float>(std::atan2(y, x) * kRadToDeg);
    aim.bend = static_cast<float>(90.0 - std::atan2(z, std::sqrt(x * x + y * y)) * kRadToDeg);
    return aim;
}

AimAngles aimInFrame(const Matrix4f& frame, const Vec4f& d) {
    Matrix4f inverse;
    invertRotation(frame, inverse);
    Vec4f local;
    transformPoint(local, inverse, Vec4f{d.x, d.y, d.z, 0.0f});
    return aimAngles(local);
}

void solveArm(int arm, int animate) {
    KinematicsState& k = kinematics;
    for (int j = 0; j < 7; ++j) {
        k.ccdAngles[j] = 0.0f;
    }
    const Vec3f target = arm == 2 ? scene.arm2Target : scene.arm1Target;
    JointAngles& armAngles = arm == 2 ? scene.arm2Angles : scene.arm1Angles;

    if (animate != 0) {
        ++animatedDepth; // counted until the report is out, so nested frames start no solves
    }
    float error = 0.0f;
    const int passes = runPasses(target, armAngles, animate != 0 && k.animateSolve != 0, error);
    lastPasses = passes;

    copyUpperJoints(armAngles, k.ccdAngles);
    armAngles[E2] = 0.0f;
    armAngles[W1] = 0.0f;
    armAngles[W2] = 0.0f;
    solveWrist(arm);

    if (animate != 0) {
        printReport(passes, error, target);
        --animatedDepth;
    }
}

} // namespace tolvane
