// Cyclic coordinate descent solver: drives an arm's wrist centre to its target (arm base frame,
// cm).
#pragma once

namespace tolvane {

// How an animated solve reaches the frame loop: the app installs them; unset members do nothing.
struct SolverHooks {
    void (*redraw)() = nullptr;      // draws one whole frame of the scene
    void (*pause)(int ms) = nullptr; // waits `ms` milliseconds between animated passes
};

// Installs the redraw and pause used by animated solves (pass {} to remove them).
void setSolverHooks(const SolverHooks& hooks);

// 1 while an animated solve of either arm is running (nested frames then start no solves).
int animatedSolveInProgress();

// Counted passes of the most recent solve of either arm (0 to 201).
int lastSolvePasses();

// Solves arm 1 or 2 (S1..E1 by CCD, then the wrist); animate = 1 redraws each pass and reports.
void solveArm(int arm, int animate);

} // namespace tolvane
