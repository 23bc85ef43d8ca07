// SPDX-License-Identifier: Apache-2.0
// The passes of the studio's solves, as the solve driver runs them.
#include "studio/solver_trace.hpp"

namespace tolvane::studio {

namespace {

SolverTrace traces[2];

SolverTrace& of(int arm) {
    return traces[arm == 2 ? 1 : 0];
}

Vec3f xyz(const Vec4f& v) {
    return Vec3f{v.x, v.y, v.z};
}

TracePass passOf(const CcdStepper& stepper, const JointAngles& angles) {
    TracePass p;
    p.angles = angles;
    p.shoulder = xyz(stepper.chain.shoulder);
    p.elbow = xyz(stepper.chain.elbow);
    p.wrist = stepper.wristCentre();
    p.error = stepper.error();
    p.elbowFrom = stepper.elbowAimFrom();
    p.elbowAim = stepper.elbowAim();
    p.shoulderAim = stepper.shoulderAim();
    p.shoulderTurned = stepper.shoulderTurned();
    return p;
}

} // namespace

void traceBegin(const CcdStepper& stepper, const JointAngles& angles) {
    SolverTrace& t = of(stepper.arm);
    t = SolverTrace{};
    t.arm = stepper.arm;
    t.target = stepper.targetPoint();
    TracePass start = passOf(stepper, angles);
    start.elbowAim = Vec3f{};
    start.shoulderAim = Vec3f{};
    start.shoulderTurned = false; // no pass has aimed anything yet
    t.passes.push_back(start);
    t.ended = stepper.ended();
}

void traceStep(const CcdStepper& stepper, const JointAngles& angles) {
    SolverTrace& t = of(stepper.arm);
    if (t.arm != stepper.arm || t.passes.empty()) {
        return; // not begun by traceBegin
    }
    const TracePass p = passOf(stepper, angles);
    const int counted = stepper.passes();
    if (counted >= int(t.passes.size())) {
        t.passes.push_back(p);
    } else if (counted > 0) {
        t.passes[std::size_t(counted)] = p; // ended by the elbow step: no pass counted
    } else {
        t.passes.push_back(p); // the first step reached it uncounted: shown, not plotted
    }
    t.counted = counted;
    t.ended = stepper.ended();
}

const SolverTrace& solverTrace(int arm) {
    return of(arm);
}

std::vector<double> passErrors(int arm) {
    const SolverTrace& t = of(arm);
    std::vector<double> errors;
    for (std::size_t i = 1; i < t.passes.size() && int(i) <= t.counted; ++i) {
        errors.push_back(t.passes[i].error);
    }
    return errors;
}

void clearTraces() {
    traces[0] = SolverTrace{};
    traces[1] = SolverTrace{};
}

} // namespace tolvane::studio
