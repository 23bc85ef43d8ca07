// SPDX-License-Identifier: Apache-2.0
// Fuzz target of the CCD solver and the wrist step: a short sequence of solves of either arm,
// animated or not, toward finite targets of every kind (huge, tiny, on the z axis, at the
// shoulder, far away), with any finite hand orientation, and with haptics on or off and any
// finite stylus "rotation" (proper rotations, the mirrored second device's, and matrices that
// are no rotation at all). Every solve must end within 201 passes and leave only finite angles,
// frames, goals and a finite hand direction tip, having run no more passes than it counts.
#include <fuzzer/FuzzedDataProvider.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/arm_solves.hpp"
#include "app/scene_state.hpp"
#include "kinematics/ccd_solver.hpp"
#include "kinematics/forward_kinematics.hpp"

using namespace tolvane;

namespace {

[[noreturn]] void fail(const char* what, int index) {
    std::fprintf(stderr, "solver fuzz: %s (%d)\n", what, index);
    std::abort();
}

// Any finite float, drawn from ranges that matter to the maths.
float anyFloat(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 6)) {
    case 0:
        return in.ConsumeFloatingPointInRange(-300.0f, 300.0f);
    case 1: { // any finite bit pattern
        float f = in.ConsumeFloatingPoint<float>();
        return std::isfinite(f) ? f : FLT_MAX;
    }
    case 2:
        return in.ConsumeBool() ? FLT_MAX : -FLT_MAX;
    case 3: // tiny and subnormal
        return in.ConsumeFloatingPointInRange(-1e-30f, 1e-30f);
    case 4:
        return in.ConsumeBool() ? 0.0f : -0.0f;
    case 5: // whole degrees and round lengths
        return float(in.ConsumeIntegralInRange(-720, 720));
    default:
        return in.ConsumeFloatingPointInRange(-1e30f, 1e30f);
    }
}

// A target of one of the telling kinds, arm base frame, cm.
Vec3f anyTarget(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 6)) {
    case 0:
        return {anyFloat(in), anyFloat(in), anyFloat(in)};
    case 1: // on the z axis, through the shoulder
        return {0.0f, 0.0f, anyFloat(in)};
    case 2: // at the shoulder, or a hair off it
        return {anyFloat(in) * 1e-6f, anyFloat(in) * 1e-6f, 31.5f};
    case 3: // the upright elbow and wrist centre
        return {0.0f, 0.0f, in.ConsumeBool() ? 76.5f : 126.5f};
    case 4: { // far away in some direction
        const float scale = in.ConsumeFloatingPointInRange(1e3f, 1e38f);
        Vec4f d{in.ConsumeFloatingPointInRange(-1.0f, 1.0f),
                in.ConsumeFloatingPointInRange(-1.0f, 1.0f),
                in.ConsumeFloatingPointInRange(-1.0f, 1.0f), 0.0f};
        normalize3(d);
        return {d.x * scale, d.y * scale, d.z * scale};
    }
    case 5: // inside the reach
        return {in.ConsumeFloatingPointInRange(-95.0f, 95.0f),
                in.ConsumeFloatingPointInRange(-95.0f, 95.0f),
                in.ConsumeFloatingPointInRange(-63.5f, 126.5f)};
    default:
        return {float(in.ConsumeIntegralInRange(-200, 200)),
                float(in.ConsumeIntegralInRange(-200, 200)),
                float(in.ConsumeIntegralInRange(-200, 200))};
    }
}

// A rotation about an axis through `radians`, row-major 16 doubles.
void axisRotation(double ax, double ay, double az, double radians, double r[16]) {
    const double n = std::sqrt(ax * ax + ay * ay + az * az);
    if (n < 1e-12) {
        ax = 0, ay = 0, az = 1;
    } else {
        ax /= n, ay /= n, az /= n;
    }
    const double c = std::cos(radians), s = std::sin(radians), t = 1.0 - c;
    const double m[9] = {t * ax * ax + c,      t * ax * ay - s * az, t * ax * az + s * ay,
                         t * ax * ay + s * az, t * ay * ay + c,      t * ay * az - s * ax,
                         t * ax * az - s * ay, t * ay * az + s * ax, t * az * az + c};
    for (int i = 0; i < 16; ++i) {
        r[i] = (i % 5 == 0) ? 1.0 : 0.0;
    }
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            r[4 * row + col] = m[3 * row + col];
        }
    }
}

// A stylus reading: a proper rotation, one with its diagonal set to ones (what the second arm
// gets without a second device), or sixteen arbitrary finite doubles.
void anyStylusRotation(FuzzedDataProvider& in, double r[16]) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
    case 1:
        axisRotation(in.ConsumeFloatingPointInRange(-1.0, 1.0),
                     in.ConsumeFloatingPointInRange(-1.0, 1.0),
                     in.ConsumeFloatingPointInRange(-1.0, 1.0),
                     in.ConsumeFloatingPointInRange(-7.0, 7.0), r);
        if (in.ConsumeBool()) {
            r[0] = r[5] = r[10] = r[15] = 1.0;
        }
        break;
    case 2:
        for (int i = 0; i < 16; ++i) {
            const double d = in.ConsumeFloatingPoint<double>();
            r[i] = std::isfinite(d) ? d : DBL_MAX;
        }
        break;
    default:
        for (int i = 0; i < 16; ++i) {
            r[i] = double(anyFloat(in));
        }
        break;
    }
}

void requireFinite(const float* values, int count, const char* what) {
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            fail(what, i);
        }
    }
}

void checkAfterSolve() {
    const int passes = lastSolvePasses();
    if (passes < 0 || passes > 201) {
        fail("pass count out of range", passes);
    }
    if (lastSolvePassesRun() < 0 || lastSolvePassesRun() > passes) {
        fail("more passes run than counted", lastSolvePassesRun());
    }
    if (animatedSolveInProgress() != 0) {
        fail("an animated solve is still marked as running", 0);
    }
    requireFinite(scene.arm1Angles.v, 7, "arm 1 angle not finite");
    requireFinite(scene.arm2Angles.v, 7, "arm 2 angle not finite");
    requireFinite(kinematics.ccdAngles.v, 7, "working angle not finite");
    requireFinite(&scene.handDirectionTip.x, 3, "hand direction tip not finite");
    requireFinite(scene.ccdUpperArmFrame.m, 16, "upper arm frame not finite");
    requireFinite(scene.ccdLowerArmFrame.m, 16, "lower arm frame not finite");
    requireFinite(scene.ccdWristFrame.m, 16, "wrist frame not finite");
    requireFinite(scene.ccdHandFrame.m, 16, "hand frame not finite");
    requireFinite(kinematics.arm1HandGoal.m, 16, "arm 1 hand goal not finite");
    requireFinite(kinematics.arm2HandGoal.m, 16, "arm 2 hand goal not finite");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The animated solves print their reports; only a failure's message matters here.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        std::abort();
    }
    setSolverHooks({}); // no redraw, no pause
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    resetSceneState();
    resetKinematicsState();
    for (int j = 0; j < 7; ++j) { // the animated display keeps E2..W2 from before the solve
        scene.arm1Angles[j] = anyFloat(in);
        scene.arm2Angles[j] = anyFloat(in);
    }
    const int solves = in.ConsumeIntegralInRange(1, 4);
    for (int s = 0; s < solves; ++s) {
        scene.arm1Target = anyTarget(in);
        scene.arm2Target = anyTarget(in);
        for (float& h : scene.handOrientation) {
            h = anyFloat(in);
        }
        scene.hapticsActive = in.ConsumeBool() ? 1 : 0;
        anyStylusRotation(in, scene.device1Rotation);
        anyStylusRotation(in, scene.device2Rotation);
        kinematics.animateSolve = in.ConsumeBool() ? 1 : 0;
        const int arm = in.ConsumeBool() ? 2 : 1;
        solveArm(arm, in.ConsumeBool() ? 1 : 0);
        checkAfterSolve();
    }
    return 0;
}
