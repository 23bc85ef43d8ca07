// SPDX-License-Identifier: Apache-2.0
// Cyclic coordinate descent over two joint pairs: the elbow pair (S3, E1) aims the lower arm at
// the target, then the shoulder pair (S1, S2) turns the upper arm by the rotation that carries the
// wrist centre's direction onto the target's, both seen from the shoulder. Each solve starts from
// the upright pose; the wrist step sets E2, W1, W2 afterwards.
#include "kinematics/ccd_solver.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/scene_state.hpp"
#include "kinematics/angle_trig.hpp"
#include "kinematics/chain_steps.hpp"
#include "kinematics/forward_kinematics.hpp"
#include "kinematics/trig_kernels.hpp"
#include "kinematics/wrist_solver.hpp"

namespace tolvane {

namespace {

SolverHooks solverHooks;
int animatedDepth = 0; // animated solves currently on the call stack
int lastPasses = 0;    // counted passes of the most recent solve
int lastPassesRun = 0; // passes the most recent solve ran (a repeating cycle is counted, not run)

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

// |p - q|, cm. Formed in float; only when the float squares overflow (a distance beyond about
// 1.8e19 cm) is it formed again in double, where no finite float point can overflow it, so every
// distance the float form gives is kept bit for bit and the report never shows "inf".
double distance3(const Vec4f& p, const Vec4f& q) {
    const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!std::isinf(d)) {
        return d;
    }
    return std::hypot(double(p.x) - double(q.x), double(p.y) - double(q.y),
                      double(p.z) - double(q.z));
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

void printReport(int passes, double error, const Vec3f& target) {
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

// S1..E1 of a solve in progress with their cosines and sines, as the elementary rotations form
// them; a pass keeps them in locals and writes them back only when the solve ends or is drawn.
struct PassPose {
    float q[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // degrees: ccdAngles are all zero at the start
    float c[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float s[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    // Aims the joint pair (twist, twist + 1) along direction d.
    __attribute__((always_inline)) void aim(int twist, const Vec4f& d,
                                            const trig::AtanTable& table) {
        const AimTrig a = trig::fastAim(d.x, d.y, d.z, table);
        q[twist] = a.twist;
        q[twist + 1] = a.bend;
        c[twist] = a.cosTwist;
        s[twist] = a.sinTwist;
        c[twist + 1] = a.cosBend;
        s[twist + 1] = a.sinBend;
    }
};

// True when the two sets of S1..E1 hold exactly the same bits.
bool sameBits(const float a[4], const float b[4]) {
    return std::memcmp(a, b, 4 * sizeof(float)) == 0;
}

// Writes the pose into ccdAngles and the chain up to the wrist centre into the shared state.
void writeBack(const PassPose& pose, const chain::UpperArm& upper, const Vec4f& wrist) {
    KinematicsState& k = kinematics;
    std::memcpy(&k.ccdAngles[S1], pose.q, sizeof pose.q);
    scene.ccdUpperArmFrame = upper.frame;
    k.upperArmBase = upper.shoulder;
    k.lowerArmBase = upper.elbow;
    k.wristBase = wrist;
}

// One animated frame: the whole chain of the pose, shown on the arm, redrawn, then a wait.
void showPass(const PassPose& pose, JointAngles& armAngles) {
    ChainTrig trig;
    std::memcpy(trig.c, pose.c, sizeof pose.c);
    std::memcpy(trig.s, pose.s, sizeof pose.s);
    std::memcpy(&kinematics.ccdAngles[S1], pose.q, sizeof pose.q);
    computeForwardKinematics(trig);
    copyUpperJoints(armAngles, kinematics.ccdAngles);
    if (solverHooks.redraw != nullptr) {
        solverHooks.redraw();
    }
    if (solverHooks.pause != nullptr) {
        solverHooks.pause(kAnimationPauseMs);
    }
}

// Runs the CCD passes from the upright pose; returns the passes counted, `error` the last distance
// and `ran` the passes run. The pose and the chain up to the wrist centre live in locals through
// the passes (the link lengths and the target do not change during a solve) and are written back
// once at the end.
int runPasses(const Vec3f& targetXyz, JointAngles& armAngles, bool animating, double& error,
              int& ran) {
    const float len[4] = {scene.linkLengths[0], scene.linkLengths[1], scene.linkLengths[2],
                          scene.linkLengths[3]};
    const trig::AtanTable& table = trig::atanTable();
    const Vec4f target{targetXyz.x, targetXyz.y, targetXyz.z, 1.0f};
    PassPose pose;
    // The shoulder does not move with S1 and S2, so the direction from it to the target is the
    // same in every pass.
    const Vec4f shoulder = chain::upperArmOf(1.0f, 0.0f, 1.0f, 0.0f, len).shoulder;
    Vec4f b = difference(target, shoulder);
    chain::normalize(b);
    int passes = 0, run = 0;
    float before[4] = {}, earlier[4] = {}; // S1..E1 at the start of this pass and the one before
    for (;;) {
        // An animated pass is drawn, so it gets the whole chain; the pass itself reads only the
        // chain up to the wrist centre, which is the same bit for bit.
        if (animating) {
            showPass(pose, armAngles);
        }
        chain::UpperArm upper =
            chain::upperArmOf(pose.c[S1], pose.s[S1], pose.c[S2], pose.s[S2], len);
        Vec4f wrist = chain::wristCentreOf(upper.frame, upper.elbow, pose.c[S3], pose.s[S3],
                                           pose.c[E1], pose.s[E1], len);
        error = distance3(target, wrist);
        if (error < kReachTolerance || passes > kPassLimit) {
            writeBack(pose, upper, wrist);
            ran = run;
            return passes;
        }

        std::memcpy(earlier, before, sizeof before);
        std::memcpy(before, pose.q, sizeof before);

        // Elbow step: point the lower arm from the elbow straight at the target.
        pose.aim(S3, chain::directionIn(upper.frame, difference(target, upper.elbow)), table);
        // S1 and S2 are unchanged: so is the upper arm.
        wrist = chain::wristCentreOf(upper.frame, upper.elbow, pose.c[S3], pose.s[S3], pose.c[E1],
                                     pose.s[E1], len);
        error = distance3(target, wrist);
        if (error < kReachTolerance) {
            writeBack(pose, upper, wrist);
            ran = run;
            return passes; // reached by the elbow step: this pass is not counted
        }

        // Shoulder step: the rotation carrying direction a (to the wrist) onto b (to the target).
        Vec4f a = difference(wrist, upper.shoulder);
        chain::normalize(a);
        const float c = dot3(a, b);
        if (std::fabs(c) > kPerpendicularCos) {
            Vec4f axis = cross3(a, b);
            chain::normalize(axis);
            Vec4f upperArm = difference(upper.elbow, upper.shoulder);
            chain::rotateAbout(upperArm, axis, c, sineFromCosine(c));
            // The shoulder pair turns in the arm's base frame, which is the identity, so the
            // turned upper arm is aimed as it is.
            pose.aim(S1, upperArm, table);
        } // else nearly perpendicular: the pass ends without turning the shoulder
        ++passes;
        ++run;
        // A pass depends only on S1..E1 and the target. A pass that leaves them exactly as they
        // were at its start, or at the start of the pass before, begins a cycle of one or two
        // passes that repeats unchanged to the pass limit: count the whole cycles without
        // running them. An animated solve still shows every pass.
        if (!animating) {
            const int remaining = kPassLimit + 1 - passes;
            if (sameBits(pose.q, before)) {
                passes += remaining;
            } else if (passes >= 2 && sameBits(pose.q, earlier)) {
                passes += remaining - remaining % 2;
            }
        }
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

int lastSolvePassesRun() {
    return lastPassesRun;
}

AimAngles aimAngles(const Vec4f& d) {
    const double x = d.x, y = d.y, z = d.z;
    AimAngles aim;
    aim.twist = atan2Degrees(y, x);
    aim.bend = bendDegrees(z, std::sqrt(x * x + y * y));
    return aim;
}

AimAngles aimInFrame(const Matrix4f& frame, const Vec4f& d) {
    return aimAngles(directionInFrame(frame, d));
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
    double error = 0.0;
    const int passes =
        runPasses(target, armAngles, animate != 0 && k.animateSolve != 0, error, lastPassesRun);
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
