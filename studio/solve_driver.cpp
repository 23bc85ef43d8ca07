// SPDX-License-Identifier: Apache-2.0
// Solves of the studio, driven pass by pass through the kinematics' solver.
#include "studio/solve_driver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/scene_state.hpp"
#include "kinematics/ccd_solver.hpp"
#include "kinematics/forward_kinematics.hpp"

namespace tolvane::studio {

namespace {

constexpr int kDefaultPassMilliseconds = 250; // the viewer's pause between animated passes

struct ArmSolve {
    SolveStatus status;
    bool queued = false; // starts when the other arm's solve ends
};

ArmSolve solves[2];
int pace = kDefaultPassMilliseconds;

ArmSolve& of(int arm) {
    return solves[arm == 2 ? 1 : 0];
}

// Wrist centre to target after a solve of `arm`, cm, formed as the solver forms its error.
double finalError(int arm) {
    const Vec3f& t = arm == 2 ? scene.arm2Target : scene.arm1Target;
    const Vec4f& w = kinematics.wristBase;
    const float dx = t.x - w.x, dy = t.y - w.y, dz = t.z - w.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void announce(int arm) {
    std::printf("Arm %d:\n", arm);
}

// The end of a solve: the status from its passes and error, then the queued solve, if any.
void ended(int arm, int passes, double error) {
    SolveStatus& s = of(arm).status;
    s.passes = passes;
    s.error = error;
    s.state = error < 0.1 ? SolveState::Reached : SolveState::NotReached;
    const int other = arm == 2 ? 1 : 2;
    if (of(other).queued) {
        of(other).queued = false;
        startSolve(other);
    }
}

} // namespace

void solveInstantly(int arm) {
    stopSolve(arm);
    KinematicsState& k = kinematics;
    const int animate = k.animateSolve;
    k.animateSolve = 0; // the report, without a redraw and a pause between passes
    announce(arm);
    solveArm(arm, 1);
    k.animateSolve = animate;
    ended(arm, lastSolvePasses(), finalError(arm));
}

void startSolve(int arm) {
    solveInstantly(arm);
}

void startBothSolves() {
    stopAllSolves();
    of(2).queued = true;
    startSolve(1);
}

bool stopSolve(int arm) {
    ArmSolve& s = of(arm);
    const bool ran = s.status.state == SolveState::Running || s.queued;
    s.queued = false;
    if (s.status.state == SolveState::Running) {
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
    return false;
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
    }
    return text;
}

int passMilliseconds() {
    return pace;
}

void setPassMilliseconds(int ms) {
    pace = std::clamp(ms, 0, 1000);
}

void followTargets() {
    if (scene.interactiveTracking && !solveRunning(0)) {
        solveArm(1, 0);
        solveArm(2, 0);
    }
}

void resetSolves() {
    solves[0] = ArmSolve{};
    solves[1] = ArmSolve{};
    pace = kDefaultPassMilliseconds;
}

} // namespace tolvane::studio
