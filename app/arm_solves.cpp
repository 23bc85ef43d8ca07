// SPDX-License-Identifier: Apache-2.0
// The scene's solves: scene in, kinematics, results and report out.
#include "app/arm_solves.hpp"

#include <cstdio>

namespace tolvane {

namespace {

constexpr int kAnimationPauseMs = 250;

// What the solves keep between calls: the hooks the viewer installed and the latest passes.
struct SolveRecord {
    SolverHooks hooks;
    int animatedDepth = 0;  // animated solves currently on the call stack
    int lastPasses = 0;     // counted passes of the most recent solve
    int lastPassesRun = 0;  // passes the most recent solve ran (a repeating cycle is counted)
    SolveOutcome latest[2]; // each arm's most recent whole solve
    long wholeSolves = 0;   // whole solves of either arm so far
};

SolveRecord& solveRecord() {
    static SolveRecord record;
    return record;
}

int armOf(int arm) {
    return arm == 2 ? 2 : 1;
}

const Vec3f& targetOf(int arm) {
    return arm == 2 ? scene.arm2Target : scene.arm1Target;
}

JointAngles& anglesOf(int arm) {
    return arm == 2 ? scene.arm2Angles : scene.arm1Angles;
}

// The chain into the scene's ccd frames and the working record's points.
void storeChain(const ChainFrames& f) {
    scene.ccdUpperArmFrame = f.upperArm;
    scene.ccdLowerArmFrame = f.lowerArm;
    scene.ccdWristFrame = f.wrist;
    scene.ccdHandFrame = f.hand;
    kinematics.upperArmBase = f.shoulder;
    kinematics.lowerArmBase = f.elbow;
    kinematics.wristBase = f.wristCentre;
    kinematics.handBase = f.endPoint;
}

// A wrist step's results into the scene and the working record.
void storeWrist(int arm, const WristStep& w) {
    kinematics.ccdAngles = w.angles;
    storeChain(w.chain);
    if (!w.set) {
        return;
    }
    (arm == 2 ? kinematics.arm2HandGoal : kinematics.arm1HandGoal) = w.handGoal;
    scene.handDirectionTip.x = w.tip.x;
    scene.handDirectionTip.y = w.tip.y;
    scene.handDirectionTip.z = w.tip.z;
    JointAngles& armAngles = anglesOf(arm);
    armAngles[E2] = w.angles[E2];
    armAngles[W1] = w.angles[W1];
    armAngles[W2] = w.angles[W2];
}

void printPoint(const char* label, const Vec4f& p) {
    std::printf("%s(%6.2f  %6.2f %6.2f)\n", label, p.x, p.y, p.z);
}

// The console report of a finished solve.
void printReport(const ArmSolve& r) {
    const JointAngles& q = r.wrist.angles;
    const ChainFrames& f = r.wrist.chain;
    const Matrix4f& h = f.hand;
    std::printf("CCD Algorithm - Solved in %d iterations (Error %7.3f)\n", r.passes, r.error);
    std::printf("TARGET:(xyz)         (%6.2f  %6.2f %6.2f)\n", r.target.x, r.target.y, r.target.z);
    std::printf("CCD Positions\n");
    printPoint("Hand      base:(xyz) ", f.endPoint);
    printPoint("Wrist     base:(xyz) ", f.wristCentre);
    printPoint("Lower arm base:(xyz) ", f.elbow);
    printPoint("Upper arm base:(xyz) ", f.shoulder);
    std::printf(
        "CCD Angles\n[S1=%5.1f S2=%5.1f S3=%5.1f] [E1=%5.1f E2=%5.1f] [W1=%5.1f W2=%5.1f]\n", q[S1],
        q[S2], q[S3], q[E1], q[E2], q[W1], q[W2]);
    std::printf("CCD EndPoint Transform\n");
    for (int r4 = 0; r4 < 4; ++r4) {
        std::printf("%6.2f %6.2f %6.2f %6.2f\n", h[4 * r4], h[4 * r4 + 1], h[4 * r4 + 2],
                    h[4 * r4 + 3]);
    }
    // The columns of the rotation block: the hand's axes in base coordinates.
    std::printf("Hand Axes     : X=(%6.2f %6.2f %6.2f)\n", h[0], h[4], h[8]);
    std::printf("              : Y=(%6.2f %6.2f %6.2f)\n", h[1], h[5], h[9]);
    std::printf("              : Z=(%6.2f %6.2f %6.2f)\n", h[2], h[6], h[10]);
    const SolverHooks& hooks = solveRecord().hooks;
    const bool turned =
        hooks.stylusTurnsHand == nullptr || hooks.stylusTurnsHand(1) || hooks.stylusTurnsHand(2);
    if (scene.hapticsActive >= 1 && turned) {
        const Vec3d& d1 = scene.device1Position;
        const Vec3d& d2 = scene.device2Position;
        std::printf("Phantom Position 1 (%6.2f  %6.2f %6.2f)\n", d1.x, d1.y, d1.z);
        std::printf("Phantom          2 (%6.2f  %6.2f %6.2f)\n", d2.x, d2.y, d2.z);
    }
}

// In the report's place when a solve is refused: why, and the target as the report gives it.
void printRefusal(const char* reason, const Vec3f& target) {
    std::printf("CCD Algorithm - Not solved: %s\n", reason);
    std::printf("TARGET:(xyz)         (%6.2f  %6.2f %6.2f)\n", target.x, target.y, target.z);
}

// A finished solve into the scene, and its report when asked.
// Notes a refused solve as the arm's most recent.
void storeRefusal(int arm, const char* refusal) {
    SolveOutcome& latest = solveRecord().latest[armOf(arm) - 1];
    latest = SolveOutcome{};
    latest.refused = refusal;
    latest.serial = ++solveRecord().wholeSolves;
}

void store(int arm, const ArmSolve& r, int report) {
    SolveRecord& rec = solveRecord();
    rec.lastPasses = r.passes;
    rec.lastPassesRun = r.passesRun;
    rec.latest[armOf(arm) - 1] =
        SolveOutcome{nullptr, r.passes, r.error, r.reached, ++rec.wholeSolves};
    // The arm takes the whole pose; E2, W1, W2 are 0 where the wrist step could not set them.
    anglesOf(arm) = r.wrist.angles;
    storeWrist(arm, r.wrist);
    if (report != 0) {
        printReport(r);
    }
}

// Shows a solve in progress for drawing: its pose into ccdAngles and the solver's frames, its
// S1..E1 into the arm's angles.
void showPose(const CcdStepper& st) {
    const JointAngles q = st.poseAngles();
    kinematics.ccdAngles = q;
    storeChain(poseChain(st));
    JointAngles& armAngles = anglesOf(st.arm);
    for (int j = S1; j <= E1; ++j) {
        armAngles[j] = q[j];
    }
}

// One animated frame: a redraw, then the wait between passes.
void showFrame() {
    const SolverHooks& hooks = solveRecord().hooks;
    if (hooks.redraw != nullptr) {
        hooks.redraw();
    }
    if (hooks.pause != nullptr) {
        hooks.pause(kAnimationPauseMs);
    }
}

} // namespace

ArmModel sceneArmModel(int arm) {
    return withLengths(armModel(arm), scene.linkLengths);
}

HandInputs sceneHandInputs(int arm) {
    HandInputs hand;
    for (int i = 0; i < 3; ++i) {
        hand.orientation[i] = scene.handOrientation[i];
    }
    const SolverHooks& hooks = solveRecord().hooks;
    if (scene.hapticsActive != 0 &&
        (hooks.stylusTurnsHand == nullptr || hooks.stylusTurnsHand(armOf(arm)))) {
        hand.stylusRotation = arm == 2 ? scene.device2Rotation : scene.device1Rotation;
    }
    return hand;
}

void setSolverHooks(const SolverHooks& hooks) {
    solveRecord().hooks = hooks;
}

int animatedSolveInProgress() {
    return solveRecord().animatedDepth > 0 ? 1 : 0;
}

int lastSolvePasses() {
    return solveRecord().lastPasses;
}

int lastSolvePassesRun() {
    return solveRecord().lastPassesRun;
}

SolveOutcome lastSolveOutcome(int arm) {
    return solveRecord().latest[armOf(arm) - 1];
}

void beginSolve(CcdStepper& stepper, int arm) {
    beginSolve(stepper, sceneArmModel(arm), targetOf(arm), scene.handOrientation);
    stepper.arm = armOf(arm);
    if (stepper.refused() == nullptr) {
        showPose(stepper);
    }
}

bool stepSolve(CcdStepper& stepper) {
    if (stepper.ended()) {
        return true;
    }
    const bool ended = stepPass(stepper);
    showPose(stepper);
    return ended;
}

void finishSolve(CcdStepper& stepper, int report) {
    const ArmSolve r = endSolve(stepper, sceneHandInputs(stepper.arm));
    if (r.refused != nullptr) {
        storeRefusal(stepper.arm, r.refused);
        if (report != 0) {
            printRefusal(r.refused, r.target);
        }
        return;
    }
    store(stepper.arm, r, report);
}

void solveArm(int arm, int animate) {
    arm = armOf(arm);
    const char* refusal = solveInputError(targetOf(arm), scene.handOrientation);
    if (refusal != nullptr) {
        storeRefusal(arm, refusal);
        if (animate != 0) {
            printRefusal(refusal, targetOf(arm));
        }
        return;
    }
    SolveRecord& rec = solveRecord();
    if (animate != 0) {
        ++rec.animatedDepth; // counted until the report is out, so nested frames start no solves
    }
    if (animate != 0 && kinematics.animateSolve != 0) {
        // Every pass is run and shown: the start pose, then each counted pass (a pass that
        // reaches the target by its elbow step is not counted, and the end shows it).
        CcdStepper stepper;
        beginSolve(stepper, arm);
        showFrame();
        while (!stepper.ended()) {
            const int counted = stepper.passes();
            stepSolve(stepper);
            if (stepper.passes() != counted) {
                showFrame();
            }
        }
        finishSolve(stepper, 1);
    } else {
        store(arm, solveArm(sceneArmModel(arm), targetOf(arm), sceneHandInputs(arm)), animate);
    }
    if (animate != 0) {
        --rec.animatedDepth;
    }
}

void solveWrist(int arm) {
    arm = armOf(arm);
    storeWrist(arm, solveWrist(sceneArmModel(arm), kinematics.ccdAngles, kinematics.wristBase,
                               sceneHandInputs(arm)));
}

void computeForwardKinematics() {
    storeChain(forwardKinematics(sceneArmModel(1), kinematics.ccdAngles));
}

void checkEulerRoundTrip() {
    const Matrix4f* goals[2] = {&kinematics.arm1HandGoal, &kinematics.arm2HandGoal};
    for (int arm = 1; arm <= 2; ++arm) {
        const Matrix4f& goal = *goals[arm - 1];
        const EulerRoundTrip check = eulerRoundTrip(goal);
        if (!check.differs) {
            continue;
        }
        const Matrix4f& rebuilt = check.rebuilt;
        std::printf("Matrix %d differs\n", arm);
        for (int r = 0; r < 3; ++r) {
            std::printf("%6.2f %6.2f %6.2f  |  %6.2f %6.2f %6.2f\n", goal[4 * r], goal[4 * r + 1],
                        goal[4 * r + 2], rebuilt[4 * r], rebuilt[4 * r + 1], rebuilt[4 * r + 2]);
        }
    }
}

SliceSetup horizontalSlice(int arm, const Vec3f& point, float size, int grid) {
    return horizontalSlice(sceneArmModel(arm), arm, point, size, grid);
}

SliceSetup verticalSlice(int arm, const Vec3f& point, float size, int grid) {
    return verticalSlice(sceneArmModel(arm), arm, point, size, grid);
}

SliceSetup facingSlice(int arm, const Vec3f& point, float rightX, float rightY, float size,
                       int grid) {
    return facingSlice(sceneArmModel(arm), arm, point, rightX, rightY, size, grid);
}

} // namespace tolvane
