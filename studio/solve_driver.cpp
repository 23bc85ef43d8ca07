// SPDX-License-Identifier: Apache-2.0
// Solves of the studio, driven pass by pass through the kinematics' solver.
#include "studio/solve_driver.hpp"

#include <algorithm>
#include <cstdio>

namespace tolvane::studio {

namespace {

const JointAngles& anglesOf(const SceneState& scene, int arm) {
    return arm == 2 ? scene.arm2Angles : scene.arm1Angles;
}

const Vec3f& targetOf(const SceneState& scene, int arm) {
    return arm == 2 ? scene.arm2Target : scene.arm1Target;
}

void follow(SolveStatus& status, const CcdStepper& stepper) {
    status.passes = stepper.passes();
    status.error = stepper.error();
}

// The state an ended stepper leaves its solve in.
SolveState endState(const CcdStepper& stepper) {
    return stepper.refused() != nullptr ? SolveState::Refused
           : stepper.reached()          ? SolveState::Reached
                                        : SolveState::NotReached;
}

} // namespace

SolveDriver::SolveDriver(SceneState& scene) : scene_(scene), pace_(kDefaultPassMilliseconds) {}

// Continuous tracking with styluses solves both arms every frame: a solve paced over many frames
// would be overtaken by it, so the studio's solves then run at once.
bool SolveDriver::trackingSolvesEveryFrame() const {
    return scene_.continuousTracking != 0 && scene_.hapticsActive > 0;
}

// Begins and steps the arm's stepper, keeping its passes for the solver view; a refused solve
// has no passes, and the view keeps the last solve's as history.
void SolveDriver::begin(ArmSolve& s, int arm) {
    beginSolve(s.stepper, arm);
    if (s.stepper.refused() == nullptr) {
        traceBegin(s.trace, s.stepper, anglesOf(scene_, arm));
    }
}

bool SolveDriver::step(ArmSolve& s) {
    const bool ended = stepSolve(s.stepper);
    if (s.stepper.refused() == nullptr) {
        traceStep(s.trace, s.stepper, anglesOf(scene_, s.stepper.arm));
    }
    return ended;
}

// The end of a solve: the wrist step and the report, preceded by the arm's line.
void SolveDriver::finish(int arm) {
    ArmSolve& s = of(arm);
    std::printf("Arm %d:\n", arm);
    finishSolve(s.stepper, 1);
    follow(s.status, s.stepper);
    s.status.state = endState(s.stepper);
}

void SolveDriver::solveInstantly(int arm) {
    ArmSolve& s = of(arm);
    begin(s, arm);
    while (!step(s)) {
        // each call is one pass, as the viewer's animated solve runs them
    }
    finish(arm);
}

void SolveDriver::startSolve(int arm) {
    if (trackingSolvesEveryFrame()) {
        solveInstantly(arm);
        return;
    }
    ArmSolve& s = of(arm);
    begin(s, arm); // the start pose is shown by the next frame
    follow(s.status, s.stepper);
    s.status.state = SolveState::Running;
    if (s.stepper.ended()) {
        finish(arm); // the start pose reaches the target already
    }
}

void SolveDriver::startBothSolves() {
    stopAllSolves();
    if (trackingSolvesEveryFrame()) {
        solveInstantly(1);
        solveInstantly(2);
        return;
    }
    // Each solve reads only its own stepper and the scene's inputs, so their passes interleave
    // without changing either's result: a step runs a pass of each.
    startSolve(1);
    startSolve(2);
}

bool SolveDriver::stopSolve(int arm) {
    ArmSolve& s = of(arm);
    const bool ran = s.status.state == SolveState::Running;
    if (s.status.state == SolveState::Running) {
        // Not stepped further: the arm stays where the last pass put it.
        s.status.state = SolveState::Stopped;
        std::printf("Arm %d: solve stopped after %d passes, error %.3f cm\n", arm, s.status.passes,
                    s.status.error);
    }
    return ran;
}

bool SolveDriver::stopAllSolves() {
    const bool first = stopSolve(1);
    const bool second = stopSolve(2);
    return first || second;
}

bool SolveDriver::solveRunning(int arm) const {
    if (arm == 0) {
        return solveRunning(1) || solveRunning(2);
    }
    return of(arm).status.state == SolveState::Running;
}

bool SolveDriver::stepSolves() {
    bool ran = false;
    for (int arm = 1; arm <= 2; ++arm) {
        ArmSolve& s = of(arm);
        if (s.status.state != SolveState::Running) {
            continue;
        }
        ran = true;
        const bool ended = step(s);
        follow(s.status, s.stepper);
        if (ended) {
            finish(arm);
        }
    }
    return ran;
}

void SolveDriver::stepOnce(int arm) {
    ArmSolve& s = of(arm);
    const bool inProgress = s.status.state == SolveState::Running ||
                            (s.status.state == SolveState::Stopped && !s.stepper.ended());
    if (!inProgress) {
        begin(s, arm);
        follow(s.status, s.stepper);
        if (s.stepper.ended()) {
            finish(arm); // the start pose reaches the target already
            return;
        }
    }
    s.status.state = SolveState::Stopped; // held after this pass until the next Step or Solve
    const bool ended = step(s);
    follow(s.status, s.stepper);
    if (ended) {
        finish(arm);
    }
}

const SolveStatus& SolveDriver::status(int arm) const {
    return of(arm).status;
}

std::string SolveDriver::statusText(int arm) const {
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

const SolverTrace& SolveDriver::trace(int arm) const {
    return of(arm).trace;
}

void SolveDriver::setPassMilliseconds(int ms) {
    pace_ = std::clamp(ms, 0, 1000);
}

void SolveDriver::trackArm(int arm) {
    // The viewer's solve without animation, run as the studio's passes are: its poses, passes
    // and angles are the same; no report and no trace in the solver view.
    ArmSolve& s = of(arm);
    beginSolve(s.stepper, arm);
    while (!stepSolve(s.stepper)) {
    }
    finishSolve(s.stepper, 0);
    // It replaces whatever the arm's latest solve was.
    follow(s.status, s.stepper);
    s.status.state = endState(s.stepper);
}

void SolveDriver::followTargets() {
    if (scene_.interactiveTracking && !solveRunning(0)) {
        trackArm(1);
        trackArm(2);
    }
}

void SolveDriver::noteTrackedSolves() {
    if (scene_.hapticsActive <= 0 || scene_.continuousTracking == 0 || animatedSolveInProgress()) {
        return; // the frame's tracking solved nothing
    }
    // The frame's tracking solved both arms; what each solve came to replaces the arm's status.
    for (int arm = 1; arm <= 2; ++arm) {
        ArmSolve& s = of(arm);
        const SolveOutcome o = lastSolveOutcome(arm);
        if (o.refused != nullptr) {
            // The status names the refusal from the stepper, which a refused begin sets alone.
            beginSolve(s.stepper, sceneArmModel(arm), targetOf(scene_, arm),
                       scene_.handOrientation);
            s.stepper.arm = arm;
            s.status = SolveStatus{SolveState::Refused, 0, 0.0};
            continue;
        }
        s.status = SolveStatus{o.reached ? SolveState::Reached : SolveState::NotReached, o.passes,
                               o.error};
    }
}

} // namespace tolvane::studio
