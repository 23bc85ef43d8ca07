// SPDX-License-Identifier: Apache-2.0
// Watching the solver: the "Solver" tab of the insight panel (the arm watched, Solve, Step and
// Stop, the error of every pass on a log scale with the 0.1 cm line, the pass shown) and, in the
// scene, the faint ghosts of the passes before the one shown, fading with age, the path of the
// wrist centre and the two directions the shown pass aimed at.
//
// The trace it draws: the passes of each arm's latest studio solve, which the solve driver keeps
// and fills as its stepper runs (plain data, no GL): the pose of every pass, its chain up to the
// wrist centre, its error and the two directions the pass aimed at. Points and directions are in
// the arm's base frame, lengths in cm, angles in degrees.
#pragma once

#include <string>
#include <vector>

#include "kinematics/ccd_solver.hpp"
#include "kinematics/matrix4f.hpp"

namespace tolvane::studio {

// One pass of a solve (entry 0 of a trace: the start pose, before any pass).
struct TracePass {
    JointAngles angles;          // all seven joints as the pass left the arm, degrees
    Vec3f shoulder;              // the shoulder (cm, arm base frame)
    Vec3f elbow;                 // the elbow after the pass
    Vec3f wrist;                 // the wrist centre after the pass
    double error = 0;            // wrist centre to target after the pass, cm
    Vec3f elbowFrom;             // where the pass's elbow step aimed from: the elbow before it
    Vec3f elbowAim;              // unit direction the elbow step aimed the lower arm along
    Vec3f shoulderAim;           // unit direction of the upper arm after the shoulder step
    bool shoulderTurned = false; // the shoulder step turned the upper arm
};

// The passes of one arm's latest solve.
struct SolverTrace {
    int arm = 0;                   // 1 or 2; 0 before the first solve
    Vec3f target;                  // the target the solve ran toward (cm, arm base frame)
    std::vector<TracePass> passes; // [0] the start pose, then one entry per counted pass
    int counted = 0;               // passes the solve counted so far (the report's count)
    bool ended = false;            // the solve is over (reached or at the pass limit)
};

// Starts `trace` from a stepper just begun (beginSolve) for arm `stepper.arm`, with `angles` the
// arm's joints as beginSolve left them.
void traceBegin(SolverTrace& trace, const CcdStepper& stepper, const JointAngles& angles);
// Adds the pass the stepper has just run (stepSolve). A step that reached the target by its
// elbow step without counting a pass takes the place of the last pass, so that the trace holds
// one entry per counted pass and its last entry is where the solve ended.
void traceStep(SolverTrace& trace, const CcdStepper& stepper, const JointAngles& angles);
// The error of each counted pass of `trace`, pass 1 first (cm): as many values as the passes the
// solve counted, the last one the error the solve ended with.
std::vector<double> passErrors(const SolverTrace& trace);

// --- the view ---

// What the solver view shows; the panel's controls set it.
struct SolverViewSettings {
    int arm = 1;            // the arm watched, 1 or 2
    int ghosts = 8;         // passes drawn as ghosts before the one shown (1 to 50)
    bool showGhosts = true; // the pass shown and its ghosts are drawn
    bool showPath = true;   // the wrist centre's path through the passes
    bool showAims = true;   // the shoulder and elbow aims of the pass shown
    int picked = -1;        // the pass shown, 0 (start pose) on; -1: the latest
};

class SolveDriver;

// The pass the view shows for its arm's trace: the one picked, or the latest; -1 when the arm
// has no trace.
int shownPass(const SolverViewSettings& view, const SolveDriver& solves);
// Shows pass k of the watched arm's trace: the arm takes that pass's pose (its solve, if one
// runs, is stopped first); false when the trace has no pass k.
bool pickPass(SolverViewSettings& view, SolveDriver& solves, int k);
// The values the error plot draws for a trace: log10 of each counted pass's error (cm).
std::vector<float> plotValues(const SolverTrace& trace);

// The watched arm's latest solve as `log` printed it: the report after its "Arm N:" line (or the
// refusal in its place), or the "Arm N: solve stopped ..." line, whichever came last; empty
// when there is none.
std::string latestReport(const std::string& log, int arm);

// The tab's contents (inside an ImGui window); `log`: what the studio printed, for the watched
// arm's latest report.
void drawSolverTab(SolverViewSettings& view, SolveDriver& solves, const std::string& log);
// The ghosts, the path and the aims, in the world frame (the current modelview), with GL state
// left as found.
void drawSolverScene(const SolverViewSettings& view, const SolveDriver& solves);

} // namespace tolvane::studio
