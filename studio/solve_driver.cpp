// SPDX-License-Identifier: Apache-2.0
// Solves of the studio, driven pass by pass through the kinematics' solver.
#include "studio/solve_driver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kinematics/forward_kinematics.hpp"

namespace tolvane::studio {

namespace {

constexpr double kReachedCm = 0.1; // the solver's "reached": closer than this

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

bool sameHand(const SolveInputs& a, const SolveInputs& b) {
    if (std::memcmp(a.hand, b.hand, sizeof a.hand) != 0 || a.stylus != b.stylus) {
        return false;
    }
    return !a.stylus ||
           std::memcmp(a.stylusRotation, b.stylusRotation, sizeof a.stylusRotation) == 0;
}

// The state an ended stepper leaves its solve in.
SolveState endState(const CcdStepper& stepper) {
    return stepper.refused() != nullptr ? SolveState::Refused
           : stepper.reached()          ? SolveState::Reached
                                        : SolveState::NotReached;
}

} // namespace

const char* changedInput(const SolveInputs& was, const SolveInputs& now) {
    // Compared as stored, bit for bit: any edit, however small, is a change.
    if (std::memcmp(&was.angles, &now.angles, sizeof was.angles) != 0) {
        return "joints";
    }
    if (std::memcmp(&was.target, &now.target, sizeof was.target) != 0) {
        return "target";
    }
    return sameHand(was, now) ? nullptr : "hand";
}

SolveDriver::SolveDriver(SceneState& scene) : scene_(scene), pace_(kDefaultPassMilliseconds) {
    // Solves before the driver was made are not its arms' latest.
    for (int arm = 1; arm <= 2; ++arm) {
        of(arm).seen = lastSolveOutcome(arm).serial;
    }
}

// The arm's inputs as the scene holds them now, with `target` as the solve's target.
SolveInputs SolveDriver::inputsNow(int arm, const Vec3f& target) const {
    SolveInputs in;
    in.angles = anglesOf(scene_, arm);
    in.target = target;
    const HandInputs hand = sceneHandInputs(arm);
    std::memcpy(in.hand, hand.orientation, sizeof in.hand);
    in.stylus = hand.stylusRotation != nullptr;
    if (in.stylus) {
        std::memcpy(in.stylusRotation, hand.stylusRotation, sizeof in.stylusRotation);
    }
    return in;
}

// What the arm's status and trace stand for after a begin, a pass or the end of its solve: the
// joints as the solve left them, the stepper's target (a target moved meanwhile is not the
// solve's), the hand now; app/'s whole solves seen so far.
void SolveDriver::record(ArmSolve& s, int arm) {
    const Vec3f target =
        s.stepper.refused() != nullptr ? targetOf(scene_, arm) : s.stepper.targetPoint();
    s.status.inputs = inputsNow(arm, target);
    s.traced = s.status.inputs;
    s.seen = lastSolveOutcome(arm).serial;
}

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
    record(s, arm);
}

bool SolveDriver::step(ArmSolve& s) {
    const bool ended = stepSolve(s.stepper);
    if (s.stepper.refused() == nullptr) {
        traceStep(s.trace, s.stepper, anglesOf(scene_, s.stepper.arm));
    }
    record(s, s.stepper.arm);
    return ended;
}

// A pass after which the next one's elbow step reaches the target counts no pass of its own:
// the solve ends on that pass, the next run with it, so that what a pass shows is final and a
// solve stepped ends on the step of its last counted pass.
bool SolveDriver::stepCounted(ArmSolve& s) {
    if (step(s)) {
        return true;
    }
    CcdStepper next = s.stepper;
    const int counted = next.passes();
    return stepPass(next) && next.passes() == counted ? step(s) : false;
}

// The end of a solve: the wrist step and the report, preceded by the arm's line.
void SolveDriver::finish(int arm) {
    ArmSolve& s = of(arm);
    std::printf("Arm %d:\n", arm);
    finishSolve(s.stepper, 1);
    follow(s.status, s.stepper);
    s.status.state = endState(s.stepper);
    record(s, arm);
    if (s.stepper.refused() == nullptr && !s.trace.passes.empty()) {
        // The wrist step set E2, W1, W2: the trace's last pass shows the arm as the solve left it.
        s.trace.passes.back().angles = anglesOf(scene_, arm);
    }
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
        const bool ended = stepCounted(s);
        follow(s.status, s.stepper);
        if (ended) {
            finish(arm);
        }
    }
    return ran;
}

void SolveDriver::stepOnce(int arm) {
    ArmSolve& s = of(arm);
    // A held or stopped solve goes on only while the arm stands as its last pass left it.
    const bool held =
        (s.status.state == SolveState::Held || s.status.state == SolveState::Stopped) &&
        !s.stepper.ended() &&
        changedInput(s.status.inputs, inputsNow(arm, s.stepper.targetPoint())) == nullptr;
    const bool inProgress = s.status.state == SolveState::Running || held;
    if (!inProgress) {
        begin(s, arm);
        follow(s.status, s.stepper);
        if (s.stepper.ended()) {
            finish(arm); // the start pose reaches the target already
            return;
        }
    }
    s.status.state = SolveState::Held; // until the next Step or Solve
    const bool ended = stepCounted(s);
    follow(s.status, s.stepper);
    if (ended) {
        finish(arm);
    }
}

const SolveStatus& SolveDriver::status(int arm) const {
    return of(arm).status;
}

std::string SolveDriver::statusText(int arm) const {
    const ArmSolve& a = of(arm);
    const SolveStatus& s = a.status;
    char text[128];
    if (s.state != SolveState::None && !statusCurrent(arm)) {
        const char* what = changedInput(s.inputs, inputsNow(arm, targetOf(scene_, arm)));
        std::snprintf(text, sizeof text, "out of date, %s moved: error now %.3f cm",
                      what != nullptr ? what : "joints", errorNow(arm));
        return text;
    }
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
    case SolveState::Held:
        std::snprintf(text, sizeof text, "stepping: pass %d, error %.3f cm", s.passes, s.error);
        break;
    case SolveState::Refused:
        std::snprintf(text, sizeof text, "not solved: %s", a.stepper.refused());
        break;
    }
    return text;
}

bool SolveDriver::statusCurrent(int arm) const {
    const SolveStatus& s = of(arm).status;
    if (s.state == SolveState::None || s.state == SolveState::Running) {
        return true; // nothing to be out of date; a running solve's next pass takes the arm
    }
    if (changedInput(s.inputs, inputsNow(arm, targetOf(scene_, arm))) != nullptr) {
        return false;
    }
    // However the arm came to stand where its solve left it, "reached" holds within 0.1 cm.
    return s.state != SolveState::Reached || errorNow(arm) < kReachedCm;
}

bool SolveDriver::reachedNow(int arm) const {
    return of(arm).status.state == SolveState::Reached && statusCurrent(arm);
}

double SolveDriver::errorNow(int arm) const {
    const Vec4f w = forwardKinematics(sceneArmModel(arm), anglesOf(scene_, arm)).wristCentre;
    const Vec3f& t = targetOf(scene_, arm);
    const double dx = double(w.x) - t.x, dy = double(w.y) - t.y, dz = double(w.z) - t.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool SolveDriver::traceCurrent(int arm) const {
    const ArmSolve& s = of(arm);
    return !s.trace.passes.empty() &&
           changedInput(s.traced, inputsNow(arm, targetOf(scene_, arm))) == nullptr;
}

bool SolveDriver::showTracePass(int arm, int k) {
    ArmSolve& s = of(arm);
    if (k < 0 || k >= int(s.trace.passes.size())) {
        return false;
    }
    stopSolve(arm);
    const bool current = traceCurrent(arm);
    (arm == 2 ? scene_.arm2Angles : scene_.arm1Angles) = s.trace.passes[std::size_t(k)].angles;
    if (current) {
        s.traced.angles = anglesOf(scene_, arm); // browsing its passes keeps the trace current
    }
    return true;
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
    s.status.inputs = inputsNow(arm, targetOf(scene_, arm));
    s.seen = lastSolveOutcome(arm).serial;
}

void SolveDriver::followTargets() {
    if (scene_.interactiveTracking && !solveRunning(0)) {
        trackArm(1);
        trackArm(2);
    }
}

void SolveDriver::noteTrackedSolves() {
    noteOutsideSolves(); // continuous tracking's solves are app/'s, run as the frame began
}

void SolveDriver::noteOutsideSolves() {
    if (animatedSolveInProgress()) {
        return; // a nested frame of the viewer's animated solve: its outcome comes at its end
    }
    for (int arm = 1; arm <= 2; ++arm) {
        ArmSolve& s = of(arm);
        const SolveOutcome o = lastSolveOutcome(arm);
        if (o.serial == s.seen) {
            continue; // no whole solve of this arm ran outside the driver since its last look
        }
        s.seen = o.serial;
        const SolveInputs now = inputsNow(arm, targetOf(scene_, arm));
        if (o.refused != nullptr) {
            // The status names the refusal from the stepper, which a refused begin sets alone.
            beginSolve(s.stepper, sceneArmModel(arm), targetOf(scene_, arm),
                       scene_.handOrientation);
            s.stepper.arm = arm;
            s.status = SolveStatus{SolveState::Refused, 0, 0.0, now};
            continue;
        }
        s.status = SolveStatus{o.reached ? SolveState::Reached : SolveState::NotReached, o.passes,
                               o.error, now};
    }
}

} // namespace tolvane::studio
