// SPDX-License-Identifier: Apache-2.0
// Solves of the studio, driven pass by pass through the kinematics' solver.
#include "studio/solve_driver.hpp"

#include <algorithm>
#include <cstdio>

#include "app/arm_solves.hpp"
#include "app/scene_state.hpp"
#include "studio/solver_view.hpp"

namespace tolvane::studio {

namespace {

constexpr int kDefaultPassMilliseconds = 250; // the viewer's pause between animated passes

struct ArmSolve {
    CcdStepper stepper;
    SolveStatus status;
    bool queued = false; // starts when the other arm's solve ends
};

ArmSolve solves[2];
int pace = kDefaultPassMilliseconds;

ArmSolve& of(int arm) {
    return solves[arm == 2 ? 1 : 0];
}

// Continuous tracking with styluses solves both arms every frame: a solve paced over many frames
// would be overtaken by it, so the studio's solves then run at once.
bool trackingSolvesEveryFrame() {
    return scene.continuousTracking != 0 && scene.hapticsActive > 0;
}

const JointAngles& anglesOf(int arm) {
    return arm == 2 ? scene.arm2Angles : scene.arm1Angles;
}

const Vec3f& targetOf(int arm) {
    return arm == 2 ? scene.arm2Target : scene.arm1Target;
}

// Begins and steps the arm's stepper, keeping its passes for the solver view; a refused solve
// has no passes, and the view keeps the last solve's as history.
void begin(ArmSolve& s, int arm) {
    beginSolve(s.stepper, arm);
    if (s.stepper.refused() == nullptr) {
        traceBegin(s.stepper, anglesOf(arm));
    }
}

bool step(ArmSolve& s) {
    const bool ended = stepSolve(s.stepper);
    if (s.stepper.refused() == nullptr) {
        traceStep(s.stepper, anglesOf(s.stepper.arm));
    }
    return ended;
}

void follow(ArmSolve& s) {
    s.status.passes = s.stepper.passes();
    s.status.error = s.stepper.error();
}

// The state an ended stepper leaves its solve in.
SolveState endState(const CcdStepper& stepper) {
    return stepper.refused() != nullptr ? SolveState::Refused
           : stepper.reached()          ? SolveState::Reached
                                        : SolveState::NotReached;
}

// A tracking solve's end: it replaces whatever the arm's latest solve was.
void settleTracking(ArmSolve& s) {
    s.queued = false;
    follow(s);
    s.status.state = endState(s.stepper);
}

// The end of a solve: the wrist step and the report, preceded by the arm's line; then the solve
// queued after it, if any.
void finish(int arm) {
    ArmSolve& s = of(arm);
    std::printf("Arm %d:\n", arm);
    finishSolve(s.stepper, 1);
    follow(s);
    s.status.state = endState(s.stepper);
    const int other = arm == 2 ? 1 : 2;
    if (of(other).queued) {
        of(other).queued = false;
        startSolve(other);
    }
}

} // namespace

void solveInstantly(int arm) {
    ArmSolve& s = of(arm);
    s.queued = false;
    begin(s, arm);
    while (!step(s)) {
        // each call is one pass, as the viewer's animated solve runs them
    }
    finish(arm);
}

void startSolve(int arm) {
    if (trackingSolvesEveryFrame()) {
        solveInstantly(arm);
        return;
    }
    ArmSolve& s = of(arm);
    s.queued = false;
    begin(s, arm); // the start pose is shown by the next frame
    follow(s);
    s.status.state = SolveState::Running;
    if (s.stepper.ended()) {
        finish(arm); // the start pose reaches the target already
    }
}

void startBothSolves() {
    stopAllSolves();
    if (trackingSolvesEveryFrame()) {
        solveInstantly(1);
        solveInstantly(2);
        return;
    }
    of(2).queued = true;
    startSolve(1);
}

bool stopSolve(int arm) {
    ArmSolve& s = of(arm);
    const bool ran = s.status.state == SolveState::Running || s.queued;
    s.queued = false;
    if (s.status.state == SolveState::Running) {
        // Not stepped further: the arm stays where the last pass put it.
        s.status.state = SolveState::Stopped;
        std::printf("Arm %d: solve stopped after %d passes, error %.3f cm\n", arm, s.status.passes,
                    s.status.error);
    }
    return ran;
}

bool stopAllSolves() {
    const bool first = stopSolve(1);
    const bool second = stopSolve(2);
    return first || second;
}

bool solveRunning(int arm) {
    if (arm == 0) {
        return solveRunning(1) || solveRunning(2);
    }
    return of(arm).status.state == SolveState::Running;
}

bool stepSolves() {
    bool ran = false;
    for (int arm = 1; arm <= 2; ++arm) {
        ArmSolve& s = of(arm);
        if (s.status.state != SolveState::Running) {
            continue;
        }
        ran = true;
        const bool ended = step(s);
        follow(s);
        if (ended) {
            finish(arm);
        }
    }
    return ran;
}

void stepOnce(int arm) {
    ArmSolve& s = of(arm);
    s.queued = false;
    const bool inProgress = s.status.state == SolveState::Running ||
                            (s.status.state == SolveState::Stopped && !s.stepper.ended());
    if (!inProgress) {
        begin(s, arm);
        follow(s);
        if (s.stepper.ended()) {
            finish(arm); // the start pose reaches the target already
            return;
        }
    }
    s.status.state = SolveState::Stopped; // held after this pass until the next Step or Solve
    const bool ended = step(s);
    follow(s);
    if (ended) {
        finish(arm);
    }
}

const SolveStatus& solveStatus(int arm) {
    return of(arm).status;
}

std::string statusText(int arm) {
    const SolveStatus& s = of(arm).status;
    char text[128];
    switch (s.state) {
    case SolveState::None:
        return "";
    case SolveState::Running:
        std::snprintf(text, sizeof text, "solving: pass %d, error %.3f cm", s.passes, s.error);
        break;
    case SolveState::Reached:
        std::snprintf(text, sizeof text, "reached in %d passes, error %.3f cm", s.passes, s.error);
        break;
    case SolveState::NotReached:
        std::snprintf(text, sizeof text, "not reached: %d passes, error %.3f cm", s.passes,
                      s.error);
        break;
    case SolveState::Stopped:
        std::snprintf(text, sizeof text, "stopped after %d passes, error %.3f cm", s.passes,
                      s.error);
        break;
    case SolveState::Refused:
        std::snprintf(text, sizeof text, "not solved: %s", of(arm).stepper.refused());
        break;
    }
    return text;
}

int passMilliseconds() {
    return pace;
}

void setPassMilliseconds(int ms) {
    pace = std::clamp(ms, 0, 1000);
}

void trackArm(int arm) {
    // The viewer's solve without animation, run as the studio's passes are: its poses, passes
    // and angles are the same; no report and no trace in the solver view.
    ArmSolve& s = of(arm);
    beginSolve(s.stepper, arm);
    while (!stepSolve(s.stepper)) {
    }
    finishSolve(s.stepper, 0);
    settleTracking(s);
}

void followTargets() {
    if (scene.interactiveTracking && !solveRunning(0)) {
        trackArm(1);
        trackArm(2);
    }
}

void noteTrackedSolves() {
    if (scene.hapticsActive <= 0 || scene.continuousTracking == 0 || animatedSolveInProgress()) {
        return; // the frame's tracking solved nothing
    }
    // The frame's tracking solved both arms; what each solve came to replaces the arm's status.
    for (int arm = 1; arm <= 2; ++arm) {
        ArmSolve& s = of(arm);
        const SolveOutcome o = lastSolveOutcome(arm);
        s.queued = false;
        if (o.refused != nullptr) {
            // The status names the refusal from the stepper, which a refused begin sets alone.
            beginSolve(s.stepper, sceneArmModel(arm), targetOf(arm), scene.handOrientation);
            s.stepper.arm = arm;
            s.status = SolveStatus{SolveState::Refused, 0, 0.0};
            continue;
        }
        s.status = SolveStatus{o.reached ? SolveState::Reached : SolveState::NotReached, o.passes,
                               o.error};
    }
}

void resetSolves() {
    solves[0] = ArmSolve{};
    solves[1] = ArmSolve{};
    pace = kDefaultPassMilliseconds;
}

} // namespace tolvane::studio
