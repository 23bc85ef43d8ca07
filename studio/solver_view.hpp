// SPDX-License-Identifier: Apache-2.0
// Watching the solver: the "Solver" tab of the insight panel (the arm watched, Solve, Step and
// Stop, the error of every pass on a log scale with the 0.1 cm line, the pass shown) and, in the
// scene, the faint ghosts of the passes before the one shown, fading with age, the path of the
// wrist centre and the two directions the shown pass aimed at. Drawn from solver_trace.
#pragma once

#include <vector>

namespace tolvane::studio {

// What the solver view shows; the panel's controls set it.
struct SolverViewSettings {
    int arm = 1;           // the arm watched, 1 or 2
    int ghosts = 8;        // passes drawn as ghosts before the one shown (0 to 50)
    bool showGhosts = true;
    bool showPath = true;  // the wrist centre's path through the passes
    bool showAims = true;  // the shoulder and elbow aims of the pass shown
    int picked = -1;       // the pass shown, 0 (start pose) on; -1: the latest
};

// The view's settings.
SolverViewSettings& solverView();

// The pass the view shows for its arm's trace: the one picked, or the latest; -1 when the arm
// has no trace.
int shownPass();
// Shows pass k of the watched arm's trace: the arm takes that pass's pose (its solve, if one
// runs, is stopped first); false when the trace has no pass k.
bool pickPass(int k);
// The values the error plot draws for arm `arm`: log10 of each counted pass's error (cm).
std::vector<float> plotValues(int arm);

// The tab's contents (inside an ImGui window).
void drawSolverTab();
// The ghosts, the path and the aims, in the world frame (the current modelview), with GL state
// left as found.
void drawSolverScene();

} // namespace tolvane::studio
